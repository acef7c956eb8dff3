/*
 * Checks the basic value types on their own, with no database. Decimal carries a scale along with
 * its number, so the tests compare both the value and the text it prints. Date has an empty state
 * that stands for any text or day number it can't represent. Value wraps these together with text,
 * arrays, blocks and objects, and its tests fix what is shared, what is equal and what a read of
 * the wrong type returns.
 */
#include "dravlink/value.h"

#include <gtest/gtest.h>

using dravlink::Date;
using dravlink::DateOrder;
using dravlink::Decimal;
using dravlink::Value;

namespace {

Decimal D(const char *text)
{
    return Decimal::parse(text);
}

} // namespace

TEST(Decimal, ParseKeepsScaleAndStopsAtOtherCharacters)
{
    struct Case { const char *text; const char *shown; int scale; };
    // Leading spaces and a plus sign are skipped, and parsing ends at the first character that
    // does not fit, so "1.5e+20" is 1.5, not a large number. Text without digits gives 0.
    const Case cases[] = {
        {"100.00", "100.00", 2},
        {"5000", "5000", 0},
        {"-12.50", "-12.50", 2},
        {"  +3.5x", "3.5", 1},
        {"", "0", 0},
        {"abc", "0", 0},
        {".5", "0.5", 1},
        {"7.", "7", 0},
        {"1.5e+20", "1.5", 1},
        {"12.3.4", "12.3", 1},
    };
    for (const Case &c : cases) {
        Decimal d = D(c.text);
        EXPECT_EQ(d.toString(), c.shown) << c.text;
        EXPECT_EQ(d.scale(), c.scale) << c.text;
    }
}

TEST(Decimal, MoneyArithmeticIsExact)
{
    // A sum takes the larger scale of its operands and a product adds them: 2.50 * 1.250 has 2 + 3
    // = 5 decimals, 3.12500.
    EXPECT_EQ(D("19.99") * 100, Decimal(1999));
    EXPECT_EQ((D("19.99") * 100).toString(), "1999.00");
    EXPECT_EQ(D("0.70") + D("0.20"), D("0.90"));
    EXPECT_EQ((D("0.70") + D("0.20")).toString(), "0.90");
    EXPECT_EQ((D("0.1") + D("0.2")).toString(), "0.3");
    EXPECT_EQ((D("1.5") - D("0.25")).toString(), "1.25");
    EXPECT_EQ((D("2.50") * D("1.250")).toString(), "3.12500");
    EXPECT_EQ((Decimal(3) * D("33.33")).toString(), "99.99");
    // Summing many small amounts drifts in binary floating point, not here.
    Decimal sum;
    for (int i = 0; i < 1000; ++i)
        sum += D("0.10");
    EXPECT_EQ(sum.toString(), "100.00");
}

TEST(Decimal, DivisionHasFixedScaleWithoutNeedlessZeros)
{
    // A quotient has at most ten decimals, the last one rounded. Trailing zeros go, but not below
    // the operands' larger scale: 100.00 / 4 stays 25.00, while 10 / 4 is 2.5. Dividing by zero
    // gives 0.
    EXPECT_EQ((D("100.00") / 4).toString(), "25.00");
    EXPECT_EQ((Decimal(10) / 4).toString(), "2.5");
    EXPECT_EQ((Decimal(10) / 3).toString(), "3.3333333333");
    EXPECT_EQ((Decimal(2) / 3).toString(), "0.6666666667");
    EXPECT_EQ((Decimal(-2) / 3).toString(), "-0.6666666667");
    EXPECT_EQ((D("1.000") / 8).toString(), "0.125");
    EXPECT_EQ((Decimal(5) / 0).toString(), "0");
    EXPECT_EQ((Decimal(1) / D("0.5")).toString(), "2.0");
}

TEST(Decimal, RoundsHalfAwayFromZero)
{
    struct Case { const char *text; int decimals; const char *rounded; };
    // Negative decimals round to the left of the point: 1250 at -2 is 12.5 hundreds, which goes up
    // to 1300. Positive ones also pad, so 5 becomes 5.00.
    const Case cases[] = {
        {"2.675", 2, "2.68"},   {"-2.675", 2, "-2.68"}, {"2.665", 2, "2.67"},
        {"2.664", 2, "2.66"},   {"0.5", 0, "1"},        {"-0.5", 0, "-1"},
        {"1.4", 0, "1"},        {"5", 2, "5.00"},       {"1250", -2, "1300"},
        {"-1249", -2, "-1200"}, {"0.005", 2, "0.01"},   {"123.456", 1, "123.5"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(D(c.text).round(c.decimals).toString(), c.rounded) << c.text;
        // toString(decimals) has to round in the same way, but is compared for zero or more
        // decimals only.
        if (c.decimals >= 0) {
            EXPECT_EQ(D(c.text).toString(c.decimals), c.rounded) << c.text;
        }
    }
}

TEST(Decimal, ComparesAcrossScales)
{
    EXPECT_EQ(D("0.90"), D("0.9"));
    EXPECT_EQ(D("-12.50"), D("-12.5"));
    // Scales must be aligned first: the bare digits 9 and 1 would put 0.09 above 0.1.
    EXPECT_LT(D("0.09"), D("0.1"));
    EXPECT_LT(D("-0.5"), D("0.3"));
    EXPECT_LT(D("-1.5"), D("-1.25"));
    EXPECT_GT(D("10"), D("9.99999"));
    EXPECT_EQ(D("0.00"), Decimal());
    EXPECT_TRUE(D("3.000").isInteger());
    EXPECT_FALSE(D("3.001").isInteger());
    // Both conversions cut toward zero; rounding down would give -8.
    EXPECT_EQ(D("-7.9").trunc().toString(), "-7");
    EXPECT_EQ(D("-7.9").toInt64(), -7);
}

TEST(Date, ConvertsToAndFromText)
{
    Date d = Date::fromYmd(2024, 3, 5);
    EXPECT_EQ(d.toString(), "05.03.2024");
    EXPECT_EQ(d.toIso(), "2024-03-05");
    EXPECT_EQ(d.toDtos(), "20240305");
    EXPECT_EQ(d.year(), 2024);
    EXPECT_EQ(d.month(), 3);
    EXPECT_EQ(d.day(), 5);
    EXPECT_EQ(Date::parse("05.03.2024"), d);
    EXPECT_EQ(Date::parse("05/03/2024"), d);        // the server's "sql, dmy"
    EXPECT_EQ(Date::parse("03/05/2024", DateOrder::MDY), d);
    EXPECT_EQ(Date::parse("2024-03-05", DateOrder::YMD), d);
    EXPECT_EQ(Date::fromDtos("20240305"), d);
    // Two-digit years from 91 belong to the 1900s, and 90 already means 2090.
    EXPECT_EQ(Date::parse("01.02.91").year(), 1991);
    EXPECT_EQ(Date::parse("01.02.90").year(), 2090);
    EXPECT_EQ(Date::parse("29.02.2024").day(), 29);
    EXPECT_EQ(Date::fromYmd(2024, 12, 31).addDays(1), Date::fromYmd(2025, 1, 1));
    EXPECT_EQ(Date::fromYmd(2000, 1, 1).dayOfWeek(), 7); // Saturday
}

TEST(Date, EmptyDate)
{
    // Covers blank text, a day the month lacks, a missing part and all zeros.
    for (const char *text : {"", "  .  .    ", "31.02.2024", "12.2024", "00.00.0000"})
        EXPECT_TRUE(Date::parse(text).isEmpty()) << text;
    Date e;
    EXPECT_EQ(e.toString(), "  .  .    ");
    EXPECT_EQ(e.toIso(), "");
    EXPECT_TRUE(e.addDays(3).isEmpty());
    // An empty date sorts before every real one, even the first day of year 1.
    EXPECT_LT(e, Date::fromYmd(1, 1, 1));

    // Days no date can write stay empty, never a wrapped or five-digit year.
    const Date first = Date::fromYmd(1, 1, 1);
    const Date last = Date::fromYmd(9999, 12, 31);
    EXPECT_TRUE(first.addDays(-1).isEmpty());
    EXPECT_TRUE(last.addDays(1).isEmpty());
    EXPECT_EQ(last.addDays(-1).toIso(), "9999-12-30");
    // Adding these extremes to a day number would overflow, so the range has to be checked before
    // the sum.
    EXPECT_TRUE(last.addDays(INT64_MAX).isEmpty());
    EXPECT_TRUE(first.addDays(INT64_MIN).isEmpty());
    EXPECT_TRUE(Date::fromDayNumber(last.dayNumber() + 1).isEmpty());
    EXPECT_TRUE(Date::fromDayNumber(-5).isEmpty());
    EXPECT_EQ(Date::fromDayNumber(first.dayNumber()), first);
}

namespace {

// A minimal object with one member, "naziv"; reading another name gives nil and setting one gives
// false.
class Rec : public dravlink::Object
{
public:
    std::string className() const override { return "TType"; }
    Value get(std::string_view name) override
    {
        return dravlink::sameName(name, "naziv") ? m_naziv : Value();
    }
    bool set(std::string_view name, const Value &v) override
    {
        if (!dravlink::sameName(name, "naziv"))
            return false;
        m_naziv = v;
        return true;
    }

private:
    Value m_naziv;
};

} // namespace

TEST(Value, TypesAndLetters)
{
    auto rec = std::make_shared<Rec>();
    const std::pair<Value, char> cases[] = {
        {Value(), 'U'},
        {Value(true), 'L'},
        {Value(5), 'N'},
        {Value(D("1.25")), 'N'},
        {Value("abc"), 'C'},
        {Value(Date::fromYmd(2024, 1, 1)), 'D'},
        {Value::array({1, 2}), 'A'},
        {Value(dravlink::Block([](const std::vector<Value> &) { return Value(1); })), 'B'},
        {Value(rec), 'O'},
    };
    for (const auto &[v, letter] : cases)
        EXPECT_EQ(v.typeLetter(), letter);
    // Reads do not convert between types: the wrong type gives the empty value of the one asked
    // for, so the number 1 is not true.
    EXPECT_EQ(Value("x").toNumber(), Decimal());
    EXPECT_EQ(Value(5).toText(), "");
    EXPECT_FALSE(Value(1).toBool());
}

TEST(Value, ArraysAreShared)
{
    Value a = Value::array({1});
    // Copying a Value copies the reference to the array, so the push through b shows in a.
    // Equality compares that identity, which is why a new array with the same items differs.
    Value b = a;
    b.toArray()->push_back(Value("x"));
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(a.at(1), Value("x"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, Value::array({1, "x"}));
    EXPECT_TRUE(a.at(7).isNil());
}

TEST(Value, EqualityIsExact)
{
    // Numbers compare by amount, whatever their scale. Text counts trailing spaces, and values of
    // different types are unequal even when both are empty.
    EXPECT_EQ(Value(D("1.50")), Value(D("1.5")));
    EXPECT_NE(Value("abc"), Value("abc   "));
    EXPECT_NE(Value(0), Value(false));
    EXPECT_NE(Value(0), Value());
    EXPECT_EQ(Value(), Value());
    // Only the sign of compare is meaningful to these checks.
    EXPECT_LT(Value::compare(Value("abc"), Value("abd")), 0);
    EXPECT_GT(Value::compare(Value(D("2.5")), Value(2)), 0);
}

TEST(Value, ObjectMembersByNameWithoutCase)
{
    auto rec = std::make_shared<Rec>();
    Value v(rec);
    EXPECT_TRUE(v.set("NAZIV", "Kafa"));
    EXPECT_EQ(v.get("naziv"), Value("Kafa"));
    EXPECT_EQ(v.get("Naziv"), Value("Kafa"));
    EXPECT_TRUE(v.get("cena").isNil());
    // A rejected set returns false, and a get on a value that is no object gives nil, so callers
    // need not test the type first.
    EXPECT_FALSE(v.set("cena", 1));
    EXPECT_TRUE(Value(5).get("naziv").isNil());
}
