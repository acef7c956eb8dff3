#pragma once

// Numbers as text and back, radix conversions and little-endian byte strings.
// Numbers are exact decimals: no value passes through binary floating point.

#include "dravlink/decimal.h"

#include <string>
#include <string_view>

namespace kelvora {

// The number with its own scale and no blanks: 42, -7, 100.00 (an amount read from a
// numeric(15,2) column keeps its two decimals), 0.5.
std::string NTRIM(const dravlink::Decimal &number);

// The number rounded half away from zero to exactly `decimals` decimals ("." as the
// point, no blanks): 2.675 with 2 gives 2.68, 7 with 2 gives 7.00, 2.5 with 0 gives 3.
// Without a count of decimals it writes as NTRIM does.
std::string NUMTOSTR(const dravlink::Decimal &number);
std::string NUMTOSTR(const dravlink::Decimal &number, int decimals);

// Decimal reading: leading spaces skipped, an optional sign, digits with at most one
// "." among them, up to the first other character. Text that does not begin so reads 0.
// 12.5kg gives 12.5; x1 and "" give 0.
dravlink::Decimal STRTONUM(std::string_view text);

// Seconds of a time "HH:MM:SS": characters 1-2, 4-5 and 7-8 read as hours, minutes and
// seconds by decimal reading; the separators are not looked at.
dravlink::Decimal STRTOSEC(std::string_view time);

// The whole part in upper-case hexadecimal without leading zeros ("0" for 0); when
// bytes > 0, padded on the left with "0" to 2 x bytes digits (a value that needs more
// digits keeps them all). A negative number gives no digits (only the padding zeros).
std::string DECTOHEX(const dravlink::Decimal &number, int bytes = 0);

// Sum of value x 16^p over the characters, p counted from the right end. "A" to "F"
// are 10 to 15; any other character counts as its decimal reading, so a digit is
// itself and everything else (lower-case a to f included) is 0.
dravlink::Decimal HEXTODEC(std::string_view hex);

// DECTOHEX of the decimal reading of the text.
std::string STRTOHEX(std::string_view text, int bytes = 0);

// NTRIM of HEXTODEC.
std::string HEXTOSTR(std::string_view hex);

// The whole part in binary digits without leading zeros ("0" for 0); a negative
// number gives "".
std::string DECTOBIN(const dravlink::Decimal &number);

// Sum of value x 2^p over the characters, p counted from the right end, each
// character counting as its decimal reading.
dravlink::Decimal BINTODEC(std::string_view bits);

// The whole part as exactly `bytes` bytes, least significant first: (258, 2) gives
// 02h 01h. A negative number gives zero bytes; of a value too large for the count
// the low bytes are kept.
std::string NUMTOBYTE(const dravlink::Decimal &number, int bytes);

// The unsigned little-endian value of the bytes; "" gives 0.
dravlink::Decimal BYTETONUM(std::string_view bytes);

} // namespace kelvora
