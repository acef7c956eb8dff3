/*
 * Checks the conversions between code page 852, in which the program keeps its text, and UTF-8,
 * single Unicode characters and Windows-1250. The 852 side must be lossless: each of the 256 bytes
 * has a character of its own and comes back unchanged. In the other direction characters can be
 * missing or malformed, and then a question mark takes their place. The lone-character function
 * reports a missing character as -1 instead.
 */
#include "core/codepage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace kelvora;

TEST(Codepage, EveryByteSurvivesTheRoundTripThroughUtf8)
{
    // Collects the characters seen so far. insert() reports false for a repeat, which would mean
    // that two bytes share a character and one of them could not come back.
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(utf8ToCp852(cp852ToUtf8(byte)), byte) << "byte " << b;
        const char32_t ch = cp852ToUnicode(static_cast<unsigned char>(b));
        EXPECT_TRUE(seen.insert(ch).second) << "byte " << b << " shares its character";
        EXPECT_EQ(unicodeToCp852(ch), b);
    }

    // All bytes in one string, the zero byte included, to show that neighbouring bytes do not
    // affect each other.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(utf8ToCp852(cp852ToUtf8(all)), all);
}

TEST(Codepage, SerbianLettersAndOtherLandmarks)
{
    struct Case
    {
        const char *utf8;
        unsigned char byte;
    };
    const Case cases[] = {
        {"Š", 0xE6}, {"š", 0xE7}, {"Đ", 0xD1}, {"đ", 0xD0}, {"Ž", 0xA6}, {"ž", 0xA7},
        {"Č", 0xAC}, {"č", 0x9F}, {"Ć", 0x8F}, {"ć", 0x86}, {"Ç", 0x80}, {"ő", 0x8B},
        {"░", 0xB0}, {"┼", 0xC5}, {"¤", 0xCF}, {"ß", 0xE1}, {"\u00AD", 0xF0}, {"■", 0xFE},
        {"\u00A0", 0xFF}, {"~", 0x7E}, {"\x7F", 0x7F},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(utf8ToCp852(c.utf8), std::string(1, static_cast<char>(c.byte))) << c.utf8;
        EXPECT_EQ(cp852ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << c.utf8;
    }
    // A hex escape takes in every hex digit that follows. "\x9Funa" works because "u" is not one;
    // before a letter from a to f the literal would have to be split.
    EXPECT_EQ(cp852("Pregled računa"), "Pregled ra\x9Funa");
    EXPECT_EQ(cp852("ŠĐŽČĆ šđžčć"), "\xE6\xD1\xA6\xAC\x8F \xE7\xD0\xA7\x9F\x86");
    EXPECT_EQ(cp852ToUtf8("Pa\xA7nja"), "Pažnja");
}

TEST(Codepage, CharactersTheCodePageLacksBecomeQuestionMarks)
{
    EXPECT_EQ(utf8ToCp852("10 €"), "10 ?");
    EXPECT_EQ(utf8ToCp852("ñ"), "?");
    // One mark for each character, not for each byte: these four letters take eight bytes in
    // UTF-8.
    EXPECT_EQ(utf8ToCp852("Жика"), "????");
    EXPECT_EQ(utf8ToCp852("a😀b"), "a?b"); // outside the 16-bit plane
    EXPECT_EQ(unicodeToCp852(U'€'), -1);
    // One past U+10FFFF, the last Unicode code point.
    EXPECT_EQ(unicodeToCp852(0x110000), -1);
}

TEST(Codepage, MalformedUtf8BecomesQuestionMarks)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    // In "\xE2\x82z" the first two bytes are a proper start of a three-byte character, so they
    // share one mark and "z" is kept. In "\xED\xA0\x80" the byte A0 may not follow ED, so each
    // byte gets its own. The last case shows that decoding recovers after a bad byte.
    const Case cases[] = {
        // one "?" for each run of bytes that could begin a character
        {"a\x80z", "a?z"},              // stray continuation byte
        {"a\xE2\x82z", "a?z"},          // truncated three-byte sequence
        {"a\xC4", "a?"},                // truncated at the end
        {"\xC0\xAF", "??"},             // overlong form of "/"
        {"\xED\xA0\x80", "???"},        // encoded surrogate
        {"\xF5\x80\x80\x80", "????"},   // beyond U+10FFFF
        {"\xC4\x8D\xFF\xC4\x8D", "\x9F?\x9F"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(utf8ToCp852(c.in), c.out);
}

TEST(Codepage, EmptyTextAndEmbeddedZeroBytes)
{
    EXPECT_EQ(utf8ToCp852(""), "");
    EXPECT_EQ(cp852ToUtf8(""), "");
    // The length is given because the literal alone would end at the zero byte.
    const std::string withZero("a\0b", 3);
    EXPECT_EQ(cp852ToUtf8(withZero), withZero);
    EXPECT_EQ(utf8ToCp852(withZero), withZero);
}

TEST(Codepage, WindowsCentralEuropeanTextBecomesProgramText)
{
    struct Case
    {
        std::string ansi;
        std::string expected; // UTF-8 of what the program text shows
    };
    // The two code pages use the same bytes for different letters: D0 is Đ in Windows-1250 but đ
    // in 852, so text passed on unconverted would show wrong letters.
    const Case cases[] = {
        {"Pa\x9Enja", "Pažnja"},
        {"\x8A\xD0\x8E\xC8\xC6 \x9A\xF0\x9E\xE8\xE6", "ŠĐŽČĆ šđžčć"},
        {"Obrisati artikal ?", "Obrisati artikal ?"},
        {"\xA3\xB3\xC1\xE9\xFC", "ŁłÁéü"},
        {"\xA0", "\u00A0"},
        {"", ""},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ansiToCp852(c.ansi), cp852(c.expected)) << c.expected;

    // The euro sign, typographic quotes and the bytes 1250 leaves unassigned
    // have no place in code page 852.
    EXPECT_EQ(ansiToCp852("10 \x80 \x84x\x93 \x81\x98"), "10 ? ?x? ??");
}
