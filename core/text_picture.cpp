/*
 * Applies picture functions to typed keys and shown texts; both paths share the CP852 capital
 * conversion, which goes through Unicode and back.
 */
#include "core/text_picture.h"

#include "core/codepage.h"

#include <QChar>

namespace kelvora {

namespace {

bool hasFunction(std::string_view picture, char function)
{
    return picture.find('@') != std::string_view::npos && picture.find(function) != std::string_view::npos;
}

bool isDigit(int key)
{
    return key >= '0' && key <= '9';
}

} // namespace

int cp852Upper(int code)
{
    if (code < 0 || code > 255)
        return code;
    const char32_t upper = QChar::toUpper(cp852ToUnicode(static_cast<unsigned char>(code)));
    const int upperCode = unicodeToCp852(upper);
    // A capital that CP852 cannot hold comes back negative, and the code then stays as it was.
    return upperCode < 0 ? code : upperCode;
}

std::string cp852Upper(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        out += static_cast<char>(cp852Upper(static_cast<unsigned char>(c)));
    return out;
}

int filterPictureKey(std::string_view picture, int key)
{
    if (picture.find('@') == std::string_view::npos)
        return key;
    // Codes below 31 and above 255 skip the N and A tests. Both refusals run before the capital
    // step, so "@N!" turns 'a' into 0 and not into 'A'.
    const bool character = key >= 31 && key <= 255;
    if (hasFunction(picture, 'N') && character && !isDigit(key))
        return 0;
    if (hasFunction(picture, 'A') && character && isDigit(key))
        return 0;
    if (hasFunction(picture, '!'))
        return cp852Upper(key);
    return key;
}

std::string formatTextPicture(std::string_view text, std::string_view picture)
{
    if (hasFunction(picture, '!'))
        return cp852Upper(text);
    return std::string(text);
}

} // namespace kelvora
