/*
 * Converts text from UTF-8 to code page 852 and back, and from code page 1250 to 852, with Unicode
 * characters as the common step. Going from a byte to its character is a direct table index, while
 * the way back is a binary search in a sorted copy of the 852 table. Bytes below 0x80 mean the
 * same in all three encodings and bypass the tables. Conversions to 852 don't report failure:
 * whatever has no 852 byte, malformed UTF-8 included, becomes '?', so a round trip can lose text.
 */
#include "core/codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace kelvora {

namespace {

// Bytes 0x80 to 0xFF of code page 852 (IBM 852), by the public definition.
constexpr std::array<char16_t, 128> kUpperHalf = {
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,
    // 0x90
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    // 0xB0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    // 0xD0
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    // 0xE0
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,
    // 0xF0
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// Bytes 0x80 to 0xFF of Windows code page 1250, by the public definition;
// 0xFFFD where the code page assigns nothing.
constexpr std::array<char16_t, 128> kAnsiUpperHalf = {
    // 0x80
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    // 0x90
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    // 0xA0
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    // 0xB0
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    // 0xC0
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    // 0xD0
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    // 0xE0
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    // 0xF0
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

using ReverseEntry = std::pair<char16_t, unsigned char>;

// The upper half sorted by character, for the way back.
const std::array<ReverseEntry, 128> &reverseTable()
{
    // Built on the first call and only read afterwards; C++ guarantees that concurrent first calls
    // initialize it once.
    static const std::array<ReverseEntry, 128> table = [] {
        std::array<ReverseEntry, 128> t{};
        // The character comes first in the pair so that the sort orders by it; index 0 gives
        // {U+00C7, 0x80}.
        for (std::size_t i = 0; i < kUpperHalf.size(); ++i)
            t[i] = {kUpperHalf[i], static_cast<unsigned char>(0x80 + i)};
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

// The lead byte carries the top bits and each following byte six more: U+010D becomes 0xC4 0x8D.
void appendUtf8(std::string &out, char32_t ch)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        // CP852 holds only characters of the Basic Multilingual Plane.
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// Decodes one character at s[i] and advances i. A malformed sequence gives
// U+FFFD and consumes its longest valid-looking prefix, at least one byte.
char32_t decodeUtf8(std::string_view s, std::size_t &i)
{
    // The caller must ensure i < s.size(). The cast keeps bytes from 0x80 up from turning negative
    // where char is signed.
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80)
        return lead;

    int needed;
    char32_t ch;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // Leads 0x80 to 0xC1 match no branch: they are continuation bytes, or could only begin an
    // overlong two-byte form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        ch = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        ch = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        ch = lead & 0x07;
        // A second byte below 0x90 here would spell a character under U+10000, which needs no
        // fourth byte.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0xFFFD;
    }

    for (int k = 0; k < needed; ++k) {
        if (i >= s.size())
            return 0xFFFD;
        const auto c = static_cast<unsigned char>(s[i]);
        const unsigned char lo = (k == 0) ? low : 0x80;
        const unsigned char hi = (k == 0) ? high : 0xBF;
        // The rejected byte is not consumed, so it starts the next character: 0xC4 0x41 gives
        // U+FFFD and then 'A'.
        if (c < lo || c > hi)
            return 0xFFFD;
        // For 0xC4 0x8D, 4 shifted by six bits plus 0x0D gives 0x10D.
        ch = (ch << 6) | (c & 0x3F);
        ++i;
    }
    return ch;
}

} // namespace

char32_t cp852ToUnicode(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    return kUpperHalf[byte - 0x80];
}

// Returns the byte as 0 to 255, or -1 when code page 852 lacks the character.
int unicodeToCp852(char32_t ch)
{
    if (ch < 0x80)
        return static_cast<int>(ch);
    // Without this check the narrowing below would drop the high bits, and U+100C7 would pass for
    // U+00C7.
    if (ch > 0xFFFF)
        return -1;
    const auto &table = reverseTable();
    const auto key = static_cast<char16_t>(ch);
    const auto it = std::lower_bound(table.begin(), table.end(), key,
                                     [](const ReverseEntry &e, char16_t k) { return e.first < k; });
    // The search stops at the first entry not below the key, which may be a different character or
    // the end.
    if (it == table.end() || it->first != key)
        return -1;
    return it->second;
}

std::string utf8ToCp852(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Each call consumes at least one byte, so the loop ends. U+FFFD is not in the 852 table,
        // hence '?' for malformed input.
        const int code = unicodeToCp852(decodeUtf8(utf8, i));
        out += code < 0 ? '?' : static_cast<char>(code);
    }
    return out;
}

std::string cp852ToUtf8(std::string_view cp852)
{
    std::string out;
    // An estimate only: the box-drawing characters take three bytes each, and the string then
    // grows.
    out.reserve(cp852.size() * 2);
    for (const char c : cp852)
        appendUtf8(out, cp852ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// One byte out for each byte in, so positions and field widths hold: 0xE8 goes through U+010D to
// 0x9F.
std::string ansiToCp852(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (const char c : ansi) {
        const auto byte = static_cast<unsigned char>(c);
        // Unassigned bytes carry U+FFFD in the table and so end as '?', as does 0x80, the euro
        // sign, which 852 lacks.
        const int code = byte < 0x80 ? byte : unicodeToCp852(kAnsiUpperHalf[byte - 0x80]);
        out += code < 0 ? '?' : static_cast<char>(code);
    }
    return out;
}

} // namespace kelvora
