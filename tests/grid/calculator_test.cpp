// The calculator's arithmetic, display and tape, typed key by key.

#include "grid/calculator.h"

#include "gui/keys.h"

#include <gtest/gtest.h>

#include <string>

using kelvora::grid::Calculator;
using dravlink::Decimal;

namespace {

// Types the keys: "=" is Enter, "<" Backspace, "#" Delete, "!" F12; other characters as they are.
Calculator::Step type(Calculator &calc, const std::string &keys)
{
    Calculator::Step step = Calculator::Step::Continue;
    for (char c : keys) {
        int code = static_cast<unsigned char>(c);
        if (c == '=')
            code = kelvora::gui::key::Enter;
        else if (c == '<')
            code = kelvora::gui::key::Backspace;
        else if (c == '#')
            code = kelvora::gui::key::Delete;
        else if (c == '!')
            code = kelvora::gui::key::F12;
        step = calc.key(code);
    }
    return step;
}

std::string padded(const std::string &text)
{
    return std::string(14 - text.size(), ' ') + text;
}

TEST(Calculator, TheTapeOfAProduct)
{
    Calculator calc;
    type(calc, "12.5*2=");
    EXPECT_EQ(calc.tape(), padded("12.50") + "*\r\n" + padded("2.00") + " \r\n" + padded("25.00") + "=\r\n \r\n");
    EXPECT_EQ(calc.display(), padded("25.00"));
    EXPECT_EQ(calc.entry(), padded("25.00"));
    EXPECT_EQ(calc.pendingOperator(), 'Z');
}

TEST(Calculator, Results)
{
    struct Case
    {
        const char *keys;
        const char *entry; // the entry afterwards (the result text after "=")
        const char *display;
    } cases[] = {
        {"2+3*4=", "20.00", "20.00"},       // left to right, no precedence
        {"5*+3=", "3.00", "3.00"},          // "+" applies "*" with an empty entry
        {"0/5=", "0.00", "0.00"},
        {"10/3=", "3.33", "3.33"},
        {"10/3=*3=", "9.99", "9.99"},       // the rounded result is carried on
        {"1234567*1000=", "1234567000.00", "1234567000.00"}, // too wide for the separators
        {"1-3=", "-2.00", "-2.00"},
        {"=", "0.00", "0.00"},
    };
    for (const Case &c : cases) {
        Calculator calc;
        type(calc, c.keys);
        EXPECT_EQ(calc.entry(), padded(c.entry)) << c.keys;
        EXPECT_EQ(calc.display(), padded(c.display)) << c.keys;
    }
}

TEST(Calculator, Entry)
{
    struct Case
    {
        const char *keys;
        const char *entry;
    } cases[] = {
        {"1.2.3", "1.23"},    // a second point is ignored
        {"1,5", "1.5"},       // a comma enters the point
        {"<<", ""},           // Backspace on an empty entry
        {"123<", "12"},
        {"12#", ""},          // Delete clears the entry
        {"12c3", "3"},
        {"12C", ""},
        {"12345678901234567890", "12345678901234"}, // bounded
        {"x?q", ""},                               // other keys do nothing
    };
    for (const Case &c : cases) {
        Calculator calc;
        type(calc, c.keys);
        EXPECT_EQ(calc.entry(), c.entry) << c.keys;
        EXPECT_EQ(calc.display(), c.entry) << c.keys;
        EXPECT_EQ(calc.tape(), "") << c.keys;
    }

    // A digit after "=" is appended to the result text.
    Calculator calc;
    type(calc, "5=7");
    EXPECT_EQ(calc.entryValue(), Decimal::parse("5.007"));
    // The bound counts the result text without its blanks.
    type(calc, "1234567890");
    EXPECT_EQ(calc.entry(), padded("5.00") + "7123456789");
}

TEST(Calculator, DecimalsSwitch)
{
    Calculator calc;
    type(calc, "12");
    const char *shown[] = {"decimala-3", "decimala-4", "decimala-0", "decimala-1"};
    for (const char *text : shown) {
        type(calc, "d");
        EXPECT_EQ(calc.display(), text);
    }
    EXPECT_EQ(calc.decimals(), 1);
    EXPECT_EQ(calc.picture(), "9999,999,999.9");
    EXPECT_EQ(calc.entry(), "12");
    type(calc, "D*2=");
    EXPECT_EQ(calc.tape(), padded("12.00") + "*\r\n" + padded("2.00") + " \r\n" + padded("24.00") + "=\r\n \r\n");
    type(calc, "DD/3=");
    EXPECT_EQ(calc.entry(), padded("8.0000"));
}

TEST(Calculator, ErrorsShowOnTheDisplayAndStartAfresh)
{
    struct Case
    {
        const char *keys;
        const char *display;
    } cases[] = {
        {"7/0=", "Deljenje nulom"},
        {"7/0+", "Deljenje nulom"},
        {"7/+", "Deljenje nulom"},
        {"99999999999999*99999999999999=", "Prevelik broj"},
        {"99999999999999+", "Prevelik broj"}, // no room for its decimals in the result text
        {"1/0.000000000001=", "Prevelik broj"},
    };
    for (const Case &c : cases) {
        Calculator calc;
        type(calc, c.keys);
        EXPECT_EQ(calc.display(), c.display) << c.keys;
        EXPECT_EQ(calc.entry(), "") << c.keys;
        EXPECT_EQ(calc.accumulator(), Decimal(0)) << c.keys;
        EXPECT_EQ(calc.pendingOperator(), 'Z') << c.keys;
        EXPECT_NE(calc.tape().find(c.display), std::string::npos) << c.keys;
        // Work goes on afterwards.
        type(calc, "2+3=");
        EXPECT_EQ(calc.entry(), padded("5.00")) << c.keys;
    }
}

TEST(Calculator, F12AsksForTheValueOnDisplay)
{
    Calculator calc;
    EXPECT_EQ(type(calc, "12.5"), Calculator::Step::Continue);
    EXPECT_EQ(type(calc, "!"), Calculator::Step::TakeValue);
    EXPECT_EQ(calc.entryValue(), Decimal::parse("12.5"));
    type(calc, "*");
    EXPECT_EQ(type(calc, "!"), Calculator::Step::TakeValue);
    EXPECT_EQ(calc.entryValue(), Decimal(0)); // right after an operator
}

} // namespace
