/*
 * Formats decimals through "9" pictures and reads or checks the text typed into number fields.
 * formatNumber rounds to the picture's decimals, lets fillInteger place the integer digits from
 * the right, and falls back to a plain number when they do not fit. In the other direction
 * numberEntryError judges a text and readNumber converts it; both strip outer blanks and commas in
 * the same way, so they work on the same characters.
 */
#include "core/number_picture.h"

#include "core/number_utils.h"
#include "core/text_utils.h"

#include <algorithm>

namespace kelvora {

using dravlink::Decimal;

namespace {

// Fills the integer part of the picture from the right; false when digits are left over.
bool fillInteger(std::string_view picture, const std::string &digits, bool negative, std::string &out)
{
    // With "999,999" and the digits 1234, the walk from the right places 4, 3 and 2, keeps the
    // comma because a digit is left, places 1 and blanks the rest: "  1,234".
    out.assign(picture);
    std::size_t left = digits.size();
    std::size_t leftmostDigit = picture.size();
    for (std::size_t pos = picture.size(); pos-- > 0;) {
        const char c = picture[pos];
        if (c == '9') {
            if (left > 0) {
                out[pos] = digits[--left];
                leftmostDigit = pos;
            } else {
                out[pos] = ' ';
            }
        } else if (c == ',') {
            out[pos] = left > 0 ? ',' : ' ';
        } else if (left == 0) {
            out[pos] = ' ';
        }
    }
    if (left > 0)
        return false;
    if (negative) {
        // The minus needs a blank directly before the first digit. -1234 becomes " -1,234", but
        // -123456 fills "999,999" completely and is refused.
        if (leftmostDigit == 0 || out[leftmostDigit - 1] != ' ')
            return false;
        out[leftmostDigit - 1] = '-';
    }
    return true;
}

} // namespace

NumberPicture numberPicture(std::string_view picture)
{
    NumberPicture p;
    // Only the first point divides the picture: "999,999.99" has 6 integer digits and 2 decimals.
    const std::size_t point = picture.find('.');
    for (std::size_t i = 0; i < picture.size(); ++i) {
        if (picture[i] != '9')
            continue;
        if (point == std::string_view::npos || i < point)
            ++p.integerDigits;
        else
            ++p.decimals;
    }
    return p;
}

std::string plainNumber(const Decimal &value, int minDecimals)
{
    // Taking the larger of the two scales means that no existing decimal is cut off.
    return value.toString(std::max(value.scale(), minDecimals));
}

std::string formatNumber(const Decimal &value, std::string_view picture)
{
    if (picture.empty())
        return value.toString();
    const NumberPicture p = numberPicture(picture);
    // Rounding comes first because it can add a digit: 999.996 through "999.99" becomes 1000.00,
    // which no longer fits. The sign is also taken from the rounded value.
    const Decimal rounded = value.round(p.decimals);
    const bool negative = rounded.isNegative();
    const std::string absText = rounded.abs().toString(p.decimals);
    const std::size_t dot = absText.find('.');
    const std::string integer = absText.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? std::string() : absText.substr(dot + 1);

    const std::size_t point = picture.find('.');
    std::string out;
    if (fillInteger(picture.substr(0, point), integer, negative, out)) {
        if (point != std::string_view::npos) {
            out += '.';
            std::size_t next = 0;
            // Each "9" takes the next decimal; other characters behind the point are copied as
            // they are.
            for (const char c : picture.substr(point + 1))
                out += (c == '9' && next < fraction.size()) ? fraction[next++] : c;
        }
        return out;
    }

    // Here the separators give way: -123456 through "999,999" becomes "-123456", as wide as the
    // picture. Shorter results are padded on the left, longer ones stay whole.
    std::string plain = (negative ? "-" : "") + absText;
    if (plain.size() < picture.size())
        plain.insert(0, picture.size() - plain.size(), ' ');
    return plain;
}

Decimal readNumber(std::string_view text)
{
    std::string cleaned(trimBlanks(text));
    cleaned.erase(std::remove(cleaned.begin(), cleaned.end(), ','), cleaned.end());
    return STRTONUM(cleaned);
}

std::string numberEntryError(std::string_view text, std::string_view picture)
{
    std::string cleaned(trimBlanks(text));
    cleaned.erase(std::remove(cleaned.begin(), cleaned.end(), ','), cleaned.end());
    // An empty field is accepted; readNumber reads it as 0.
    if (cleaned.empty())
        return {};
    // A leading minus is skipped here, so a second one fails in the loop. "12-" passes, while
    // "-12-" does not.
    std::size_t i = cleaned[0] == '-' ? 1 : 0;
    int integerDigits = 0;
    int digits = 0;
    bool point = false;
    for (; i < cleaned.size(); ++i) {
        const char c = cleaned[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c == '-' && i + 1 == cleaned.size() && digits > 0 && cleaned[0] != '-') {
            // The key rules let "-" follow a first digit; the number before it counts.
        } else if (c >= '0' && c <= '9') {
            ++digits;
            // Leading zeros take no place.
            if (!point && (integerDigits > 0 || c != '0'))
                ++integerDigits;
        } else {
            return "Neispravan broj: \"" + cleaned + "\" !";
        }
    }
    // This catches texts such as "-" or "." that have no digit at all.
    if (digits == 0)
        return "Neispravan broj: \"" + cleaned + "\" !";
    const NumberPicture p = numberPicture(picture);
    // Without a picture there is no limit. Surplus decimals are not refused here.
    if (!picture.empty() && integerDigits > p.integerDigits)
        return "Broj " + cleaned + " je prevelik za ovo polje !\r\nNajvise " + std::to_string(p.integerDigits)
               + " cifara pre decimalne tacke.";
    return {};
}

} // namespace kelvora
