/*
 * Converts numbers to and from decimal, hexadecimal and binary text, clock times and raw bytes.
 * The readers are lenient: a character that is not a digit counts as 0 instead of raising an
 * error. Hexadecimal, binary and byte input all run through accumulate, which stops at the largest
 * mantissa instead of wrapping. The writers work on the truncated whole part and have no form for
 * negative numbers.
 */
#include "core/number_utils.h"

#include <algorithm>
#include <limits>

namespace kelvora {

using dravlink::Decimal;

namespace {

using Mantissa = Decimal::Mantissa;
using Unsigned = unsigned __int128;

constexpr Mantissa largest()
{
    // All 128 bits set and shifted right once leave 2^127 - 1.
    return static_cast<Mantissa>(~static_cast<Unsigned>(0) >> 1);
}

// value * base + digit, saturating at the largest mantissa.
Mantissa accumulate(Mantissa value, int base, int digit)
{
    Mantissa next;
    // The builtins report overflow instead of wrapping. Once the limit is reached, the next
    // multiplication overflows again, so the value stays there.
    if (__builtin_mul_overflow(value, base, &next) || __builtin_add_overflow(next, digit, &next))
        return largest();
    return next;
}

// The value of one character by decimal reading: a digit is itself, anything else 0.
int digitValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// Digits of a non-negative whole number in base 2 or 16, without leading zeros.
std::string writeDigits(Mantissa value, int base)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // The loop below would give an empty text for 0.
    if (value == 0)
        return "0";
    std::string text;
    while (value > 0) {
        text += digits[static_cast<int>(value % base)];
        value /= base;
    }
    // Digits come out lowest first: 26 in base 16 gives "A", then "1", and reversed "1A".
    std::reverse(text.begin(), text.end());
    return text;
}

} // namespace

std::string NTRIM(const Decimal &number)
{
    return number.toString();
}

std::string NUMTOSTR(const Decimal &number)
{
    return NTRIM(number);
}

std::string NUMTOSTR(const Decimal &number, int decimals)
{
    // A negative count of decimals is treated as 0.
    return number.toString(std::max(decimals, 0));
}

Decimal STRTONUM(std::string_view text)
{
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return Decimal();
    text.remove_prefix(start);
    const char c = text.front();
    // Decimal::parse would also skip tabs; decimal reading skips only spaces.
    if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')))
        return Decimal();
    return Decimal::parse(text);
}

Decimal STRTOSEC(std::string_view time)
{
    // Fields are taken by position, two characters at 0, 3 and 6, whatever separates them.
    // "01:02:03" gives 3600 + 120 + 3 = 3723, and a missing field counts as 0.
    auto part = [time](size_t from) {
        return from < time.size() ? STRTONUM(time.substr(from, 2)) : Decimal();
    };
    return part(0) * 3600 + part(3) * 60 + part(6);
}

std::string DECTOHEX(const Decimal &number, int bytes)
{
    const Mantissa whole = number.trunc().mantissa();
    // A negative number has no digits and so ends up as zeros alone when a width is given. The
    // width is a minimum: 255 in 2 bytes gives "00FF", but 4096 in 1 byte stays "1000".
    std::string text = whole < 0 ? std::string() : writeDigits(whole, 16);
    const size_t width = bytes > 0 ? static_cast<size_t>(bytes) * 2 : 0;
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

Decimal HEXTODEC(std::string_view hex)
{
    Mantissa value = 0;
    for (char c : hex) {
        // Only upper-case A to F count as hexadecimal letters. Any other character still shifts
        // the value: "1G" gives 16.
        const int digit = (c >= 'A' && c <= 'F') ? c - 'A' + 10 : digitValue(c);
        value = accumulate(value, 16, digit);
    }
    return Decimal::fromMantissa(value, 0);
}

std::string STRTOHEX(std::string_view text, int bytes)
{
    return DECTOHEX(STRTONUM(text), bytes);
}

std::string HEXTOSTR(std::string_view hex)
{
    return NTRIM(HEXTODEC(hex));
}

std::string DECTOBIN(const Decimal &number)
{
    const Mantissa whole = number.trunc().mantissa();
    return whole < 0 ? std::string() : writeDigits(whole, 2);
}

Decimal BINTODEC(std::string_view bits)
{
    // A "digit" above 1 still counts its decimal value: "12" gives 1 x 2 + 2.
    Mantissa value = 0;
    for (char c : bits)
        value = accumulate(value, 2, digitValue(c));
    return Decimal::fromMantissa(value, 0);
}

std::string NUMTOBYTE(const Decimal &number, int bytes)
{
    // Negative numbers are written as 0.
    Mantissa value = std::max<Mantissa>(number.trunc().mantissa(), 0);
    std::string result;
    for (int i = 0; i < bytes; ++i) {
        // The lowest byte comes first: 258 in 2 bytes gives 0x02, 0x01. Higher bytes that do not
        // fit are dropped.
        result += static_cast<char>(static_cast<unsigned char>(value & 0xFF));
        value >>= 8;
    }
    return result;
}

Decimal BYTETONUM(std::string_view bytes)
{
    Mantissa value = 0;
    // Reading from the last byte mirrors NUMTOBYTE: 0x02, 0x01 gives 1 x 256 + 2 = 258. The cast
    // keeps bytes from 0x80 up positive.
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it)
        value = accumulate(value, 256, static_cast<unsigned char>(*it));
    return Decimal::fromMantissa(value, 0);
}

} // namespace kelvora
