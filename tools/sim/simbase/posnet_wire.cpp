/*
 * Builds and takes apart PosNet frames as plain strings, keeping no state between calls. packFrame
 * and parseRequest share checkDigits and two mirrored mappings, field kind to end byte and back,
 * so a field keeps its kind through both. Field text is not escaped: one that holds an end byte
 * itself is read back as two fields.
 */
#include "simbase/posnet_wire.h"

namespace kelvora::sim::posnet {

namespace {

constexpr char TextEnd = '\x0A';
constexpr char SmallEnd = '\x1F';
constexpr char NumberEnd = '\x09';

// Must stay the mirror of kindOf; 0 stands for a kind that has no end byte.
char endOf(char kind)
{
    switch (kind) {
    case TextField: return TextEnd;
    case SmallField: return SmallEnd;
    case NumberField: return NumberEnd;
    default: return 0;
    }
}

char kindOf(char end)
{
    switch (end) {
    case TextEnd: return TextField;
    case SmallEnd: return SmallField;
    case NumberEnd: return NumberField;
    default: return 0;
    }
}

} // namespace

// For "LX" (4Ch, 58h) the check byte goes from FFh over B3h to EBh, giving "EB"; no bytes at all
// give "FF".
std::string checkDigits(std::string_view codeAndFields)
{
    unsigned char check = 0xFF;
    for (unsigned char c : codeAndFields)
        check ^= c;
    const char *const hex = "0123456789ABCDEF";
    return std::string{hex[check >> 4], hex[check & 0xF]};
}

std::string packFrame(std::string_view code, const std::vector<Field> &fields)
{
    std::string body(code);
    for (const Field &field : fields) {
        // A field of unknown kind is left out with its text, which without an end byte would run
        // into the next field.
        if (const char end = endOf(field.kind)) {
            body += field.text;
            body += end;
        }
    }
    return std::string(FrameStart) + body + checkDigits(body) + std::string(FrameEnd);
}

// The request is emptied first and filled on the way: after CheckSum it holds the code, after
// Malformed also the fields that were ended.
RequestError parseRequest(std::string_view frame, Request &request)
{
    request = Request();
    // ESC "P", two code characters, two check digits, ESC "\".
    if (frame.size() < 8 || !frame.starts_with(FrameStart) || !frame.ends_with(FrameEnd))
        return RequestError::Incomplete;
    request.code = std::string(frame.substr(2, 2));
    // The eight bytes taken off are start, code, digits and end; a frame of just eight has no
    // fields.
    const std::string_view fields = frame.substr(4, frame.size() - 8);
    const std::string_view digits = frame.substr(frame.size() - 4, 2);
    // The check digits first: a damaged frame is not read further.
    if (digits != checkDigits(frame.substr(2, frame.size() - 6)))
        return RequestError::CheckSum;
    std::string text;
    for (char c : fields) {
        // An end byte closes a field even when no text came before it, so two in a row give an
        // empty field.
        if (const char kind = kindOf(c)) {
            request.fields.push_back(Field{text, kind});
            text.clear();
        } else {
            text += c;
        }
    }
    return text.empty() ? RequestError::None : RequestError::Malformed;
}

// "-12.5" gives -12 and a lone "-" gives 0. Eighteen digits fit a long long, so the value cannot
// overflow; digits after them are ignored.
long long leadingNumber(std::string_view text)
{
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++at;
    long long value = 0;
    // Eighteen digits at most: more cannot be a number of the printer.
    for (size_t n = 0; at < text.size() && text[at] >= '0' && text[at] <= '9' && n < 18; ++at, ++n)
        value = value * 10 + (text[at] - '0');
    return negative ? -value : value;
}

} // namespace kelvora::sim::posnet
