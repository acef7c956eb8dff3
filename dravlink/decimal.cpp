/*
 * Does exact decimal arithmetic on a 128-bit integer mantissa, the value being mantissa *
 * 10^-scale. The operators align or combine the scales, work on whole numbers and build the result
 * through fromMantissa, which brings the scale into 0 .. MaxScale. Overflow raises no error: the
 * checked builtins detect it and the result becomes the largest mantissa with the proper sign, so
 * callers cannot tell such a result from a computed one.
 */
#include "dravlink/decimal.h"

#include <algorithm>
#include <limits>

namespace dravlink {

namespace {

using M = Decimal::Mantissa;

constexpr M maxMantissa()
{
    // All bits set, shifted right by one, gives 2^127 - 1, the largest signed 128-bit value.
    return static_cast<M>(~static_cast<unsigned __int128>(0) >> 1);
}

// 10^n for n in 0 .. 38.
M pow10(int n)
{
    // Built once, on the first call. 10^38 is the last power of ten that fits a signed 128-bit
    // number, hence 39 entries.
    static const auto table = [] {
        struct T { M v[39]; } t{};
        t.v[0] = 1;
        for (int i = 1; i < 39; ++i)
            t.v[i] = t.v[i - 1] * 10;
        return t;
    }();
    if (n < 0)
        return 1;
    return table.v[std::min(n, 38)];
}

M saturate(bool negative)
{
    return negative ? -maxMantissa() : maxMantissa();
}

// v * 10^n, saturating instead of overflowing.
M scaleUp(M v, int n)
{
    M r;
    if (__builtin_mul_overflow(v, pow10(n), &r))
        return saturate(v < 0);
    return r;
}

// v / d rounded half away from zero; d != 0.
M divRound(M v, M d)
{
    M q = v / d;
    M r = v % d;
    if (r != 0) {
        M absR = r < 0 ? -r : r;
        M absD = d < 0 ? -d : d;
        // Means 2 * absR >= absD, written so that the doubling cannot overflow. The direction
        // comes from the operands because q may be 0 and carry no sign: -1 / 2 has q = 0 and
        // rounds to -1, 7 / 2 rounds to 4.
        if (absR >= absD - absR)
            q += ((v < 0) != (d < 0)) ? -1 : 1;
    }
    return q;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

Decimal Decimal::fromMantissa(Mantissa mantissa, int scale)
{
    Decimal d;
    if (scale < 0) {
        d.m_value = scaleUp(mantissa, -scale);
        d.m_scale = 0;
    } else if (scale > MaxScale) {
        // Surplus decimals are rounded off: mantissa 12345 with scale 22 becomes 123 with scale
        // 20.
        d.m_value = divRound(mantissa, pow10(scale - MaxScale));
        d.m_scale = MaxScale;
    } else {
        d.m_value = mantissa;
        d.m_scale = scale;
    }
    return d;
}

Decimal Decimal::parse(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    M value = 0;
    int scale = 0;
    bool point = false;
    bool roundUp = false;
    bool overflow = false;
    // Digits collect in one whole number while scale counts those after the point: "12.50" gives
    // 1250 and scale 2. A second point ends the reading, so "1.2.3" reads as 1.2.
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        if (point && scale == MaxScale) {
            // Digits beyond the largest scale only decide the rounding.
            if (!roundUp && c >= '5')
                roundUp = true;
            // Only the first digit past the cut decides it.
            while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')
                ++i;
            break;
        }
        M next;
        if (overflow || __builtin_mul_overflow(value, 10, &next)
            || __builtin_add_overflow(next, c - '0', &next)) {
            overflow = true;
            if (point)
                break;
            continue;
        }
        value = next;
        if (point)
            ++scale;
    }
    if (overflow)
        value = maxMantissa();
    else if (roundUp)
        value += 1;
    Decimal d;
    // The sign is applied last. Until here value is a magnitude, so adding 1 for rounding moves
    // away from zero for negative numbers too.
    d.m_value = negative ? -value : value;
    d.m_scale = scale;
    return d;
}

bool Decimal::isNumber(std::string_view text)
{
    size_t i = 0;
    size_t end = text.size();
    while (i < end && isBlank(text[i]))
        ++i;
    while (end > i && isBlank(text[end - 1]))
        --end;
    if (i < end && (text[i] == '-' || text[i] == '+'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < end; ++i) {
        char c = text[i];
        if (c == '.' && !point)
            point = true;
        else if (c >= '0' && c <= '9')
            digits = true;
        else
            return false;
    }
    // Rejects a lone sign or point, while ".5" and "5." pass. parse would read a lone sign as 0,
    // so this is the way to tell it from a real zero.
    return digits;
}

bool Decimal::isInteger() const
{
    return m_value % pow10(m_scale) == 0;
}

Decimal Decimal::round(int decimals) const
{
    if (decimals >= m_scale)
        return withScale(decimals);
    // Drops m_scale - decimals digits. With negative decimals this reaches into the whole part,
    // and the zeros are put back below: 1250 rounded to -2 gives 13, then 1300.
    M v = divRound(m_value, pow10(m_scale - decimals));
    if (decimals < 0)
        return fromMantissa(scaleUp(v, -decimals), 0);
    return fromMantissa(v, decimals);
}

Decimal Decimal::trunc() const
{
    return fromMantissa(m_value / pow10(m_scale), 0);
}

Decimal Decimal::abs() const
{
    return m_value < 0 ? -*this : *this;
}

Decimal Decimal::withScale(int decimals) const
{
    decimals = std::min(decimals, MaxScale);
    if (decimals <= m_scale)
        return *this;
    return fromMantissa(scaleUp(m_value, decimals - m_scale), decimals);
}

Decimal Decimal::normalized() const
{
    Decimal d = *this;
    // Stops at scale 0, so zeros of the whole part stay: 100.00 becomes 100, not 1.
    while (d.m_scale > 0 && d.m_value % 10 == 0) {
        d.m_value /= 10;
        --d.m_scale;
    }
    return d;
}

int64_t Decimal::toInt64() const
{
    M whole = m_value / pow10(m_scale);
    // Compared while still 128 bits wide, because the cast would otherwise drop the high bits.
    if (whole > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (whole < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(whole);
}

double Decimal::toDouble() const
{
    return static_cast<double>(m_value) / static_cast<double>(pow10(m_scale));
}

std::string Decimal::toString() const
{
    bool negative = m_value < 0;
    // The lowest mantissa has no positive counterpart, so 1 is added before negating and again
    // after the change to unsigned.
    unsigned __int128 v = negative ? static_cast<unsigned __int128>(-(m_value + 1)) + 1
                                   : static_cast<unsigned __int128>(m_value);
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    // Digits are still in reverse order here. Padding to m_scale + 1 of them guarantees one before
    // the point: mantissa 5 with scale 2 becomes "005", then "0.05".
    while (static_cast<int>(digits.size()) <= m_scale)
        digits.push_back('0');
    std::reverse(digits.begin(), digits.end());
    if (m_scale > 0)
        digits.insert(digits.size() - m_scale, 1, '.');
    if (negative)
        digits.insert(0, 1, '-');
    return digits;
}

std::string Decimal::toString(int decimals) const
{
    return round(std::max(decimals, 0)).toString();
}

Decimal Decimal::operator-() const
{
    Decimal d = *this;
    // Negating the lowest mantissa would overflow, so it becomes the largest one.
    d.m_value = m_value == -maxMantissa() - 1 ? maxMantissa() : -m_value;
    return d;
}

Decimal operator+(const Decimal &a, const Decimal &b)
{
    // The smaller scale is raised to the larger: 1.5 + 0.25 adds 150 and 25 and gives 1.75.
    int s = std::max(a.m_scale, b.m_scale);
    M x = scaleUp(a.m_value, s - a.m_scale);
    M y = scaleUp(b.m_value, s - b.m_scale);
    M r;
    // A sum overflows only when both operands have the same sign, so the sign of x is enough.
    if (__builtin_add_overflow(x, y, &r))
        r = saturate(x < 0);
    return Decimal::fromMantissa(r, s);
}

Decimal operator-(const Decimal &a, const Decimal &b)
{
    return a + (-b);
}

Decimal operator*(const Decimal &a, const Decimal &b)
{
    M r;
    if (!__builtin_mul_overflow(a.m_value, b.m_value, &r))
        return Decimal::fromMantissa(r, a.m_scale + b.m_scale);
    // Trailing zeros may be all that made the product too large, so it is tried again without
    // them. The result then has the sum of the reduced scales.
    Decimal x = a.normalized();
    Decimal y = b.normalized();
    if (!__builtin_mul_overflow(x.m_value, y.m_value, &r))
        return Decimal::fromMantissa(r, x.m_scale + y.m_scale);
    return Decimal::fromMantissa(saturate((a.m_value < 0) != (b.m_value < 0)), 0);
}

Decimal operator/(const Decimal &a, const Decimal &b)
{
    int keep = std::max(a.m_scale, b.m_scale);
    int target = std::max(keep, Decimal::DivisionScale);
    if (b.m_value == 0)
        return Decimal::fromMantissa(0, keep);
    // a / b = (a.m * 10^(target - a.s + b.s) / b.m) * 10^-target
    M num;
    // When the enlarged numerator does not fit, one decimal of the quotient is given up and the
    // test repeated. If it does not fit even at target 0, the result saturates.
    while (__builtin_mul_overflow(a.m_value, pow10(target - a.m_scale + b.m_scale), &num)) {
        if (target == 0)
            return Decimal::fromMantissa(saturate((a.m_value < 0) != (b.m_value < 0)), 0);
        --target;
        keep = std::min(keep, target);
    }
    Decimal d = Decimal::fromMantissa(divRound(num, b.m_value), target);
    // 10 / 4 arrives as 25000000000 with scale 10 and is trimmed to 2.5. 100.00 / 4 stops at keep
    // = 2 and stays 25.00.
    while (d.m_scale > keep && d.m_value % 10 == 0) {
        d.m_value /= 10;
        --d.m_scale;
    }
    return d;
}

int Decimal::compare(const Decimal &a, const Decimal &b)
{
    // Whole parts first, so that aligning the scales cannot overflow.
    M ia = a.m_value / pow10(a.m_scale);
    M ib = b.m_value / pow10(b.m_scale);
    if (ia != ib)
        return ia < ib ? -1 : 1;
    int s = std::max(a.m_scale, b.m_scale);
    // The remainders keep their sign, so -0.5 and 0.5, whose whole parts are both 0, still differ.
    // Each is smaller than 10^20 after alignment. For 0.90 and 0.9 both sides become 90.
    M fa = (a.m_value % pow10(a.m_scale)) * pow10(s - a.m_scale);
    M fb = (b.m_value % pow10(b.m_scale)) * pow10(s - b.m_scale);
    if (fa != fb)
        return fa < fb ? -1 : 1;
    return 0;
}

} // namespace dravlink
