#pragma once

// Quoting, spaces and splitting of program text (CP852 bytes; one byte is one character).

#include "dravlink/value.h"

#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

// The text between two double quotes, nothing escaped.
std::string QUOTEDOUBLE(std::string_view text);

// The text as an SQL string literal: in single quotes, every single quote doubled.
// Give it the raw text, never a finished literal body.
std::string QUOTELITERAL(std::string_view text);

// The text with ! # $ & ' ( ) * + , / : ; = ? @ [ ] percent-encoded; everything else,
// the space and the percent sign included, stays as it is.
std::string URLESCAPE(std::string_view text);

// Leading and trailing spaces removed and runs of spaces inside made one space (tabs
// are not touched); when length > 0 the result is padded with spaces or cut to length.
std::string SPACEREMOVE(std::string_view text, int length = 0);

// The characters in reverse order.
std::string SWPSTR(std::string_view text);

// The lines of a text: CR LF counts as CR, tabs are removed, the text is cut at every CR.
// Empty lines inside stay; what follows the last CR is a line when it is not empty,
// so a text that ends with CR has no empty last line and "" gives no lines.
std::vector<std::string> FILETOARRAY(std::string_view text);

// The fields of a text split at the separator. A field followed by a separator loses
// its leading and trailing spaces; the last field stays as it is, and is left out when
// only blanks follow the last separator. "" gives one empty field. With the conversion
// "DA" (also when it is blank) a field that begins with a digit becomes its number
// (decimal reading); any other conversion ("NE") keeps every field as text.
dravlink::Array READDEFFROMSTRING(std::string_view text, std::string_view separator,
                                  std::string_view conversion = {});

// The text without the spaces before and after it.
std::string_view trimBlanks(std::string_view text);

// Empty or only spaces, tabs, CRs and LFs.
bool isBlankText(std::string_view text);

namespace text {
// The line end of the program's texts: statements, tickets, messages, files.
inline constexpr const char *CrLf = "\r\n";
} // namespace text

} // namespace kelvora
