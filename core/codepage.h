#pragma once

// Code page 852 (DOS Central European), the program's text encoding.
//
// Program text is CP852 bytes in std::string, as in the database and as the
// devices expect it. Source files are UTF-8; a literal with letters outside
// ASCII goes through cp852() once, where it is used.

#include <string>
#include <string_view>

namespace kelvora {

// The Unicode character of a CP852 byte. Bytes below 0x80 are ASCII.
char32_t cp852ToUnicode(unsigned char byte);

// The CP852 byte of a Unicode character, or -1 when the code page lacks it.
int unicodeToCp852(char32_t ch);

// UTF-8 to CP852. A character that CP852 lacks, and each malformed UTF-8
// sequence, becomes "?".
std::string utf8ToCp852(std::string_view utf8);

// CP852 to UTF-8. Every byte has a character, so nothing is lost.
std::string cp852ToUtf8(std::string_view cp852);

// Text of the Windows code page of Central Europe (1250) to CP852, byte for
// byte. A character that CP852 lacks, and each byte that 1250 leaves
// unassigned, becomes "?".
std::string ansiToCp852(std::string_view ansi);

// Program text from a UTF-8 literal of the source: cp852("Pregled računa").
inline std::string cp852(std::string_view utf8Literal)
{
    return utf8ToCp852(utf8Literal);
}

} // namespace kelvora
