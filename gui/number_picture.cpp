/*
 * Decides whether a number field takes one typed key, given its present text; it changes nothing
 * itself but returns the key to enter, or 0 to refuse it.
 */
#include "gui/number_picture.h"

#include "core/text_utils.h"
#include "gui/keys.h"

#include <algorithm>
#include <string>

namespace kelvora::gui {

int filterNumberKey(int key, std::string_view text, int selectionStart, int selectionEnd,
                    std::string_view picture)
{
    if (selectionStart > selectionEnd)
        std::swap(selectionStart, selectionEnd);
    // Positions beyond the text would make substr throw below.
    selectionStart = std::clamp(selectionStart, 0, static_cast<int>(text.size()));
    selectionEnd = std::clamp(selectionEnd, 0, static_cast<int>(text.size()));
    const std::string_view trimmed = trimBlanks(text);
    const int length = static_cast<int>(trimmed.size());

    if (key <= 31 || key == key::Delete || key > 255)
        return key;

    if (key >= '0' && key <= '9') {
        if (picture.empty())
            return key;
        // The digits are counted in the text as it would stand afterwards, so a full field still
        // lets a digit be replaced. With 3 integer places and no decimals, 7 typed after "123"
        // gives "1237" and is refused; typed over a selected 2 it gives "173" and passes.
        std::string result(text.substr(0, selectionStart));
        result += static_cast<char>(key);
        result += text.substr(selectionEnd);
        int integerDigits = 0;
        int allDigits = 0;
        bool afterPoint = false;
        for (const char c : result) {
            if (c == '.')
                afterPoint = true;
            else if (c >= '0' && c <= '9') {
                ++allDigits;
                if (!afterPoint)
                    ++integerDigits;
            }
        }
        const NumberPicture p = numberPicture(picture);
        if (integerDigits > p.integerDigits || allDigits > p.integerDigits + p.decimals)
            return 0;
        return key;
    }

    if (key == '-') {
        const bool hasMinus = trimmed.find('-') != std::string_view::npos;
        if (selectionEnd - selectionStart == length)
            return key;
        if (selectionStart != selectionEnd)
            return 0;
        if (selectionStart == 0 && !hasMinus)
            return key;
        // A bare cursor with text before it, or a minus already there: after "5" the minus passes,
        // after "55" it is refused.
        if (hasMinus || length > 1)
            return 0;
        return key;
    }

    if (key == '.' || key == ',')
        return trimmed.find('.') != std::string_view::npos ? 0 : '.';

    return 0;
}

} // namespace kelvora::gui
