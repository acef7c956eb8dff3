// TRegExp over PCRE2: the classic option bits, offsets of the whole match and sub-matches,
// what a failed compile or match leaves behind.

#include "core/regexp.h"

#include <gtest/gtest.h>

using namespace kelvora;
using dravlink::Value;

namespace {

const char *const ClassicUrlPattern = "(http://|https://|ftp://|ftps://|gopher://|news://|)(.[^/:]+)(:[0-9]*|)(/.+|)";

Value pair(long long a, long long b)
{
    return Value::array({Value(a), Value(b)});
}

void expectPair(const Value &v, const Value &expected)
{
    ASSERT_TRUE(v.isArray());
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v.at(0), expected.at(0));
    EXPECT_EQ(v.at(1), expected.at(1));
}

} // namespace

TEST(TRegExp, ClassicUrlPatternTakesACapitalSchemeWithFiveSubstrings)
{
    TRegExp re(ClassicUrlPattern, 1);
    ASSERT_TRUE(re.compiled());
    const std::string url = "HTTPS://server.example:8443/list.php?x=1";
    EXPECT_EQ(re.exec(url), 5);
    expectPair(re.result(Value(2)), pair(1, 8));   // "HTTPS://"
    expectPair(re.result(Value(3)), pair(9, 14));  // "server.example"
    expectPair(re.result(Value(4)), pair(23, 5));  // ":8443"
    expectPair(re.result(Value(5)), pair(28, 13)); // "/list.php?x=1"
    EXPECT_EQ(re.result(), Value(5));
    EXPECT_EQ(re.result(Value(0)), Value(5));
    expectPair(re.result(Value(1)), pair(1, static_cast<long long>(url.size())));
}

TEST(TRegExp, ResultOutsideTheMatchGivesTwoEmptyValues)
{
    TRegExp re("(a)(b)?");
    for (int n : {1, -1, 3}) {
        const Value r = re.result(Value(n));
        ASSERT_EQ(r.size(), 2u);
        EXPECT_TRUE(r.at(0).isNil() && r.at(1).isNil()) << n;
    }
    EXPECT_EQ(re.result(), Value(0));
    ASSERT_EQ(re.exec("xa"), 2); // (b) takes no part and is past the last set group
    EXPECT_TRUE(re.result(Value(3)).at(0).isNil());
    expectPair(re.result(Value(2)), pair(2, 1));

    TRegExp unset("(a)|(b)");
    ASSERT_EQ(unset.exec("b"), 3);
    expectPair(unset.result(Value(2)), pair(0, 0)); // took no part
}

TEST(TRegExp, StartOffsetCountsFromTheBeginningAndNoMatchKeepsTheLastResults)
{
    TRegExp re("[0-9]+");
    ASSERT_EQ(re.exec("ab12cd34", 4), 1);
    expectPair(re.result(Value(1)), pair(7, 2));
    EXPECT_EQ(re.exec("none"), -1);
    expectPair(re.result(Value(1)), pair(7, 2));
}

TEST(TRegExp, APatternThatDoesNotCompile)
{
    TRegExp re("ab(c");
    EXPECT_FALSE(re.compiled());
    ASSERT_TRUE(re.error.isArray());
    EXPECT_TRUE(re.error.at(0).isText());
    EXPECT_GT(re.error.at(1).toInt(), 0);
    EXPECT_LT(re.exec("abc"), -1);
    EXPECT_EQ(re.result(), Value(0));

    TRegExp atStart("*a"); // reported at offset 0: error stays empty
    EXPECT_FALSE(atStart.compiled());
    EXPECT_TRUE(atStart.error.isNil());
}

TEST(TRegExp, DestroyEmptiesAndCanRunTwice)
{
    TRegExp re("b", 1);
    re.study();
    ASSERT_EQ(re.exec("aB"), 1);
    re.destroy();
    EXPECT_FALSE(re.compiled());
    EXPECT_EQ(re.options(), 0u);
    EXPECT_EQ(re.pattern(), "");
    EXPECT_EQ(re.result(), Value(0));
    re.destroy();
    EXPECT_LT(re.exec("b"), -1);
}

TEST(TRegExp, ClassicOptionBits)
{
    struct Case
    {
        const char *pattern;
        uint32_t compile;
        const char *subject;
        uint32_t exec;
        int expected;
    };
    const Case cases[] = {
        {"abc", 0, "ABC", 0, -1},
        {"abc", regexopt::Caseless, "ABC", 0, 1},
        {"^b", 0, "a\nb", 0, -1},
        {"^b", regexopt::Multiline, "a\nb", 0, 1},
        {"a.b", 0, "a\nb", 0, -1},
        {"a.b", regexopt::DotAll, "a\nb", 0, 1},
        {"a b # comment", regexopt::Extended, "ab", 0, 1},
        {"b", regexopt::Anchored, "ab", 0, -1},
        {"b", 0, "ab", regexopt::Anchored, -1},
        {"^a", 0, "ab", regexopt::NotBol, -1},
        {"b$", 0, "ab", regexopt::NotEol, -1},
        {"a*", 0, "b", regexopt::NotEmpty, -1},
        {"(a+)", regexopt::Ungreedy, "aaa", 0, 2},
        {"(a)(b)", regexopt::NoAutoCapture, "ab", 0, 1},
        {"\xC5\xA1", regexopt::Utf8 | regexopt::Caseless, "\xC5\xA0", 0, 1},
    };
    for (const Case &c : cases) {
        TRegExp re(c.pattern, c.compile);
        EXPECT_EQ(re.exec(c.subject, 0, c.exec), c.expected) << c.pattern << " / " << c.subject;
    }
    TRegExp lazy("(a+)", regexopt::Ungreedy);
    ASSERT_EQ(lazy.exec("aaa"), 2);
    expectPair(lazy.result(Value(2)), pair(1, 1));
}
