#pragma once

// The article lines of the report tickets, which the waiter's reports and the back
// office's fiscal reports print alike.

#include "dravlink/decimal.h"

#include <string>

namespace kelvora {

// A quantity on the article lines: whole quantities right-aligned in four places,
// weighed goods with their decimals (trailing zeros dropped), wider when needed.
std::string reportQuantity(const dravlink::Decimal &kol);

// An article line of a report ticket: the code, the first 18 characters of the name
// (fewer when the quantity needs more than four places), the quantity; Eol included.
std::string reportArticleLine(const std::string &sifra, const std::string &naziv, const dravlink::Decimal &kol);

} // namespace kelvora
