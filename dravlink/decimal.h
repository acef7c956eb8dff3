#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace dravlink {

// An exact decimal number that carries its scale, like PostgreSQL's numeric:
// "100.00" read from a numeric(15,2) column stays 100.00 with two decimals.
//
// Arithmetic never passes through binary floating point:
//   a + b, a - b   scale max(a.scale, b.scale)
//   a * b          scale a.scale + b.scale (cut back to MaxScale, rounded half away from zero)
//   a / b          computed to max(a.scale, b.scale, DivisionScale) decimals, rounded half away
//                  from zero, then trailing zeros dropped down to max(a.scale, b.scale):
//                  100.00 / 4 = 25.00, 10 / 4 = 2.5, 10 / 3 = 3.3333333333.
//                  Division by zero gives 0 with the scale above; callers that divide by a
//                  count or a size test isZero() first.
// Comparisons are exact across scales: 0.90 == 0.9.
class Decimal
{
public:
    using Mantissa = __int128;

    static constexpr int MaxScale = 20;
    static constexpr int DivisionScale = 10;

    constexpr Decimal() = default;
    // Whole numbers convert implicitly: Decimal(5000) has scale 0.
    constexpr Decimal(int v) : m_value(v) {}
    constexpr Decimal(long v) : m_value(v) {}
    constexpr Decimal(long long v) : m_value(v) {}
    constexpr Decimal(unsigned v) : m_value(v) {}
    constexpr Decimal(unsigned long v) : m_value(v) {}
    constexpr Decimal(unsigned long long v) : m_value(v) {}

    // mantissa * 10^-scale; a scale outside 0 .. MaxScale is clamped.
    static Decimal fromMantissa(Mantissa mantissa, int scale);

    // Reads an optional sign, digits, "." and digits; leading blanks are skipped and reading
    // stops at the first other character. "" and text without digits read as 0.
    // The scale is the number of digits written after the point ("12.50" has scale 2).
    static Decimal parse(std::string_view text);
    // True when the whole text (blanks around it allowed) is such a number with at least one digit.
    static bool isNumber(std::string_view text);

    Mantissa mantissa() const { return m_value; }
    int scale() const { return m_scale; }

    bool isZero() const { return m_value == 0; }
    bool isNegative() const { return m_value < 0; }
    bool isInteger() const;
    int sign() const { return m_value < 0 ? -1 : (m_value > 0 ? 1 : 0); }

    // Rounded half away from zero to `decimals` places (negative rounds to tens, hundreds ...);
    // the result carries exactly max(decimals, 0) decimals.
    Decimal round(int decimals) const;
    // The fractional part dropped (towards zero), scale 0.
    Decimal trunc() const;
    Decimal abs() const;
    // The same value with at least `decimals` decimals (never loses digits).
    Decimal withScale(int decimals) const;
    // The same value with trailing fractional zeros removed.
    Decimal normalized() const;

    // Whole part, towards zero; saturates at the limits of int64.
    int64_t toInt64() const;
    // Only for display or for APIs that need it; never for money arithmetic.
    double toDouble() const;

    // The number with its own scale: "100.00", "5000", "-0.5".
    std::string toString() const;
    // Rounded half away from zero to exactly `decimals` decimals: toString(2) of 2.675 is "2.68".
    std::string toString(int decimals) const;

    Decimal operator-() const;
    Decimal &operator+=(const Decimal &o) { return *this = *this + o; }
    Decimal &operator-=(const Decimal &o) { return *this = *this - o; }
    Decimal &operator*=(const Decimal &o) { return *this = *this * o; }
    Decimal &operator/=(const Decimal &o) { return *this = *this / o; }

    friend Decimal operator+(const Decimal &a, const Decimal &b);
    friend Decimal operator-(const Decimal &a, const Decimal &b);
    friend Decimal operator*(const Decimal &a, const Decimal &b);
    friend Decimal operator/(const Decimal &a, const Decimal &b);

    friend bool operator==(const Decimal &a, const Decimal &b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b)
    {
        int c = compare(a, b);
        return c < 0 ? std::strong_ordering::less
                     : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

    static int compare(const Decimal &a, const Decimal &b);

private:
    Mantissa m_value = 0;
    int m_scale = 0;
};

} // namespace dravlink
