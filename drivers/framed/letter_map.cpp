/*
 * Translates text between code page 852 and the device's Latin or Cyrillic codes with a letter
 * table given by the caller. Case is changed on the 852 side in both directions: before the table
 * on the way out, after it on the way back. The Cyrillic way also folds two-letter pairs into
 * one-byte placeholders, which the table then maps like letters. frameSafe and padText fit text
 * for a frame or a fixed width.
 */
#include "drivers/framed/letter_map.h"

#include <utility>

namespace kelvora::drivers::framed {

namespace {

using Byte = unsigned char;

constexpr Byte Zh = 166; // Ž in code page 852
constexpr Byte zh = 167; // ž

// The search goes on behind the inserted text, so a replacement is not searched again. what must
// not be empty: an empty pattern matches at every position and the loop would not end.
void replaceAll(std::string &text, std::string_view what, std::string_view with)
{
    size_t at = 0;
    while ((at = text.find(what, at)) != std::string::npos) {
        text.replace(at, what.size(), with);
        at += with.size();
    }
}

std::string bytes(std::initializer_list<Byte> list)
{
    std::string out;
    for (Byte b : list)
        out += static_cast<char>(b);
    return out;
}

// An accented letter of the table (Č, Ć, Š, Ž, Đ) by its two 852 columns; the
// digraph rows' placeholders (250 .. 255) are 852 characters of their own.
bool accentedRow(const LetterRow &row)
{
    // Rows with an ASCII column are left out because ASCII letters change case by plus or minus
    // 32, and the placeholders because they stand for pairs.
    return row.cpUpper >= 0x80 && row.cpLower >= 0x80 && row.cpUpper < 250 && row.cpLower < 250;
}

// Case of one 852 character: ASCII letters and the table's accented letters.
char toUpper852(char c, const LetterMap &map)
{
    const Byte b = static_cast<Byte>(c);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 32);
    for (const LetterRow &row : map)
        if (accentedRow(row) && row.cpLower == b)
            return static_cast<char>(row.cpUpper);
    return c;
}

char toLower852(char c, const LetterMap &map)
{
    const Byte b = static_cast<Byte>(c);
    if (b >= 'A' && b <= 'Z')
        return static_cast<char>(b + 32);
    for (const LetterRow &row : map)
        if (accentedRow(row) && row.cpUpper == b)
            return static_cast<char>(row.cpLower);
    return c;
}

// Each 852 character through the table: upper-case column, else lower-case column.
std::string toDevice(std::string_view text, const LetterMap &map, bool cyrillic)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const Byte b = static_cast<Byte>(c);
        char written = c;
        bool found = false;
        // The upper-case column of the whole table is searched before the lower-case one, so a
        // match there wins even when a lower-case match stands in an earlier row. A byte found in
        // neither column passes unchanged.
        for (const LetterRow &row : map) {
            if (row.cpUpper == b) {
                written = static_cast<char>(cyrillic ? row.cyrUpper : row.latUpper);
                found = true;
                break;
            }
        }
        if (!found) {
            for (const LetterRow &row : map) {
                if (row.cpLower == b) {
                    written = static_cast<char>(cyrillic ? row.cyrLower : row.latLower);
                    break;
                }
            }
        }
        out += written;
    }
    return out;
}

} // namespace

void applyCase(std::string &text, std::string_view caseMode, const LetterMap &map)
{
    if (caseMode == "A") {
        for (char &c : text)
            c = toUpper852(c, map);
    } else if (caseMode == "F") {
        // The first letter of the whole text is raised, not that of each word: "NOVI SAD" becomes
        // "Novi sad". A mode other than "A" or "F" leaves the text as it is.
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = i == 0 ? toUpper852(text[i], map) : toLower852(text[i], map);
    }
}

std::string formatText(std::string_view text, std::string_view from, std::string_view to,
                       std::string_view caseMode, const LetterMap &map)
{
    if (from == CP_852 && to == CP_FPR_LAT) {
        std::string work(text);
        applyCase(work, caseMode, map);
        return toDevice(work, map, false);
    }
    if (from == CP_852 && to == CP_FPR_CYR) {
        std::string work(text);
        // Case must be settled before the pairs are folded, since the placeholders have no case
        // here. In mode "F" "ljubav" becomes "Ljubav" first and its pair then gives 250, the
        // upper-case placeholder.
        applyCase(work, caseMode, map);
        // The first letter of a pair decides its case: "Lj" counts as upper, "lJ" as lower. Two
        // bytes become one, so the result can be shorter than the text and a width measured
        // earlier no longer holds.
        const std::pair<std::string, Byte> digraphs[] = {
            {"LJ", 250}, {"Lj", 250}, {"lJ", 253}, {"lj", 253},
            {"NJ", 251}, {"Nj", 251}, {"nJ", 254}, {"nj", 254},
            {bytes({'D', Zh}), 252}, {bytes({'D', zh}), 252},
            {bytes({'d', Zh}), 255}, {bytes({'d', zh}), 255},
        };
        for (const auto &[digraph, placeholder] : digraphs)
            replaceAll(work, digraph, bytes({placeholder}));
        return toDevice(work, map, true);
    }
    if (from == CP_FPR && to == CP_852) {
        std::string out;
        out.reserve(text.size());
        for (char c : text) {
            const Byte b = static_cast<Byte>(c);
            char written = c;
            bool found = false;
            for (const LetterRow &row : map) {
                // Both alphabets are accepted at once, so the caller need not know which one the
                // device used.
                if (row.latUpper == b || row.cyrUpper == b) {
                    written = static_cast<char>(row.cpUpper);
                    found = true;
                    break;
                }
            }
            if (!found) {
                for (const LetterRow &row : map) {
                    if (row.latLower == b || row.cyrLower == b) {
                        written = static_cast<char>(row.cpLower);
                        break;
                    }
                }
            }
            out += written;
        }
        // Pairs are expanded before applyCase so that their letters take part in it. The second
        // letter's own case is lost on a round trip: "Lj" goes out as one placeholder and comes
        // back as "LJ" unless the mode changes it.
        replaceAll(out, bytes({250}), "LJ");
        replaceAll(out, bytes({253}), "lj");
        replaceAll(out, bytes({251}), "NJ");
        replaceAll(out, bytes({254}), "nj");
        replaceAll(out, bytes({252}), bytes({'D', Zh}));
        replaceAll(out, bytes({255}), bytes({'d', zh}));
        applyCase(out, caseMode, map);
        return out;
    }
    // Any other pair of code pages gives an empty string, not the text unchanged.
    return std::string();
}

// Bytes from 80h up are kept, thanks to the unsigned comparison. Pack compares sizes before and
// after to detect control bytes.
std::string frameSafe(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (static_cast<Byte>(c) >= 0x20)
            out += c;
    return out;
}

// Width counts bytes: at width 5 "ABC" gains two spaces and "ABCDEF" is cut to "ABCDE".
std::string padText(std::string_view text, size_t width)
{
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

} // namespace kelvora::drivers::framed
