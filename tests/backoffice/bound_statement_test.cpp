// How a typed code reads as a number, and bytes as a bytea parameter.

#include "backoffice/bound_statement.h"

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

TEST(ByteaParameter, WritesHexInputForm)
{
    EXPECT_EQ(byteaParameter(""), "\\x");
    EXPECT_EQ(byteaParameter(std::string("\x00\x1f\xff", 3)), "\\x001fff");
}
