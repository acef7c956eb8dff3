#pragma once

// What the catalogue screens share: new codes drawn from the highest one, the
// search parameters of their queries, and padded field text.

#include "core/tquery.h"
#include "dravlink/value.h"

#include <string>
#include <string_view>

namespace kelvora {

// The code after `highest` (the text maximum of the code column, or its number):
// the number its leading digits give (0 for none) plus one, with leading zeros to
// `width` digits. "" -> 1 -> "000001" at width 6; "012345" -> "012346".
std::string nextCode(const dravlink::Value &highest, int width);

// The next code of a table's text key: "select max(sifra) from <table>;" read as
// above. The table name is the program's own, never typed.
std::string nextTableCode(const char *table, int width);

// The search rule of the catalogues: typed text with anything but blanks makes
// SIFRA the trimmed text and NAZIV "%" + it + "%"; blanks only make SIFRA "" (all
// rows) and NAZIV "*". The text reaches the statement as literals.
void setCatalogueSearch(TQuery &query, std::string_view typed);

// Text without blanks around it.
std::string trimmedText(std::string_view text);
// Text cut or padded on the right with blanks to `length` characters.
std::string paddedText(std::string_view text, int length);

} // namespace kelvora
