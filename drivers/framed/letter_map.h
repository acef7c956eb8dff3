#pragma once

// Conversion of texts between the program's code page 852 and a device's Latin
// and Cyrillic pages, letter by letter through a letter table, with the Serbian
// digraphs LJ, NJ and DŽ as single Cyrillic letters. The serial driver
// families share it, each with a table of its own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::drivers::framed {

// One letter: its codes in code page 852, the device's Cyrillic page and the
// device's Latin page, upper and lower case. A digraph's row holds placeholder
// codes (250 .. 255) in the 852 columns and 0 in the Latin ones.
struct LetterRow
{
    uint8_t cpUpper;
    uint8_t cpLower;
    uint8_t cyrUpper;
    uint8_t cyrLower;
    uint8_t latUpper;
    uint8_t latLower;
};

using LetterMap = std::vector<LetterRow>;

// Code-page names.
inline constexpr std::string_view CP_852 = "CP_852";
inline constexpr std::string_view CP_FPR_LAT = "CP_FPR_LAT";
inline constexpr std::string_view CP_FPR_CYR = "CP_FPR_CYR";
inline constexpr std::string_view CP_FPR = "CP_FPR";

// FormatTxt: converts text from "CP_852" to "CP_FPR_LAT" or "CP_FPR_CYR", or
// from "CP_FPR" to "CP_852"; any other pair gives the empty text. caseMode "A"
// upper-cases the whole text, "F" the first character and lower-cases the rest,
// anything else keeps the case. A lookup takes the first row that matches.
std::string formatText(std::string_view text, std::string_view from, std::string_view to,
                       std::string_view caseMode, const LetterMap &map);

// The case mode of formatText applied to 852 text in place.
void applyCase(std::string &text, std::string_view caseMode, const LetterMap &map);

// The text without the bytes that would break a device frame (below 20h), so
// that a name or a line can never end or garble the frame that carries it.
std::string frameSafe(std::string_view text);

// Cut or filled with blanks on the right to exactly width characters.
std::string padText(std::string_view text, size_t width);

} // namespace kelvora::drivers::framed
