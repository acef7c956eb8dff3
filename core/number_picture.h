#pragma once

// Numeric pictures as screens, tickets and reports give them: "9" is a digit position, ","
// a group separator shown only between digits, "." the decimal point.
// "999,999.99" shows 1234.5 as "  1,234.50".

#include "dravlink/decimal.h"

#include <string>
#include <string_view>

namespace kelvora {

struct NumberPicture
{
    int integerDigits = 0; // "9"s before the point
    int decimals = 0;      // "9"s after it
};

NumberPicture numberPicture(std::string_view picture);

// The value through the picture: rounded half away from zero to its
// decimals and right-aligned in its width. A value the picture cannot hold
// is shown without group separators, and when that is still too wide as
// its plain number, wider than the picture: never as a text that would read
// back as another number.
std::string formatNumber(const dravlink::Decimal &value, std::string_view picture);

// The value with "." as point and no separators, with at least minDecimals
// decimals and never fewer than it has: plainNumber(1234.5, 2) is "1234.50".
std::string plainNumber(const dravlink::Decimal &value, int minDecimals);

// A number field's text read back: blanks around it and every "," dropped,
// then the number the text begins with (0 when it begins with none).
dravlink::Decimal readNumber(std::string_view text);

// Why a number field's text is refused, empty when it reads as a number the
// picture holds: only an optional "-", digits, one "." and "," separators,
// and no more integer digits than the picture has places for.
std::string numberEntryError(std::string_view text, std::string_view picture);

} // namespace kelvora
