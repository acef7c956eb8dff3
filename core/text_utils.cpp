/*
 * Turns text into quoted, escaped, trimmed, reversed or split forms, without keeping state between
 * calls. The builders return new strings, while the two trimming helpers return views into the
 * caller's characters, which must outlive the result. Splitting into fields passes each piece
 * through one helper that decides between text and number.
 */
#include "core/text_utils.h"

#include "core/number_utils.h"

#include <algorithm>

namespace kelvora {

std::string QUOTEDOUBLE(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

std::string QUOTELITERAL(std::string_view text)
{
    std::string literal;
    literal.reserve(text.size() + 2);
    literal += '\'';
    for (char c : text) {
        if (c == '\'')
            literal += '\'';
        literal += c;
    }
    literal += '\'';
    return literal;
}

std::string URLESCAPE(std::string_view text)
{
    static constexpr std::string_view reserved = "!#$&'()*+,/:;=?@[]";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (reserved.find(c) == std::string_view::npos) {
            escaped += c;
            continue;
        }
        // The unsigned byte gives two table indexes from 0 to 15: '/' is 0x2F, so it becomes %2F.
        const auto byte = static_cast<unsigned char>(c);
        escaped += '%';
        escaped += hex[byte >> 4];
        escaped += hex[byte & 0x0F];
    }
    return escaped;
}

std::string SPACEREMOVE(std::string_view text, int length)
{
    const size_t first = text.find_first_not_of(' ');
    std::string result;
    if (first != std::string_view::npos) {
        const size_t last = text.find_last_not_of(' ');
        text = text.substr(first, last - first + 1);
        result.reserve(text.size());
        // A space is dropped when the last character written is a space, so "  a   b " becomes "a
        // b"; with length 5 it is then padded to "a b  ".
        for (char c : text) {
            if (c == ' ' && !result.empty() && result.back() == ' ')
                continue;
            result += c;
        }
    }
    // A text of spaces only arrives here empty, so length 3 gives three spaces.
    if (length > 0)
        result.resize(static_cast<size_t>(length), ' ');
    return result;
}

std::string SWPSTR(std::string_view text)
{
    return std::string(text.rbegin(), text.rend());
}

std::vector<std::string> FILETOARRAY(std::string_view text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t')
            continue;
        if (c == '\r') {
            lines.push_back(std::move(line));
            line.clear();
            // Only an LF directly after the CR is skipped; a lone LF stays in its line as a
            // character.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        line += c;
    }
    // A last line of a single character is kept too: dropping it would lose data.
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

bool isBlankText(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

namespace {

std::string_view trimSpaces(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

dravlink::Value field(std::string_view text, bool convert)
{
    // The test sees only the first character, so "-5" stays text.
    if (convert && !text.empty() && text.front() >= '0' && text.front() <= '9')
        return dravlink::Value(STRTONUM(text));
    return dravlink::Value(text);
}

} // namespace

dravlink::Array READDEFFROMSTRING(std::string_view text, std::string_view separator,
                                  std::string_view conversion)
{
    const bool convert = isBlankText(conversion) || conversion == "DA";
    dravlink::Array fields;
    std::string_view rest = text;
    while (true) {
        // An empty separator would be found at position 0 and never shorten the rest, so the loop
        // would not end; it counts as not found, and the whole text is one field.
        const size_t p = separator.empty() ? std::string_view::npos : rest.find(separator);
        if (p == std::string_view::npos) {
            fields.push_back(field(rest, convert));
            break;
        }
        fields.push_back(field(trimSpaces(rest.substr(0, p)), convert));
        rest = rest.substr(p + separator.size());
        // With ";", "1; a ;" gives the number 1 and "a", and the empty rest ends the loop; "a;;b"
        // keeps its empty middle field.
        if (isBlankText(rest))
            break;
    }
    return fields;
}

std::string_view trimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

} // namespace kelvora
