// How a typed log-in code reads as a number.

#include "station/code_login.h"

#include <gtest/gtest.h>

using namespace kelvora;

TEST(CodeNumber, ReadsTheLeadingDigitsAsANumber)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "0"},          {"          ", "0"}, {"0000", "0"},     {"0009999", "9999"},
        {"  42  ", "42"},   {"12ab3", "12"},     {"abc", "0"},      {"9999999999", "9999999999"},
        {"1234567890123456789", "0"}, // more than any stored code can be
    };
    for (const auto &[typed, number] : cases)
        EXPECT_EQ(codeNumber(typed), number) << "'" << typed << "'";
}
