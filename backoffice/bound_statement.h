#pragma once

// Statements whose values travel as bound parameters ($1, $2 ...), never in the
// text: log-in codes and passwords must not appear in the box that shows a
// failed statement, and that box shows the text alone.

#include "dravlink/tresult.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

// Runs sql on the program's connection with the parameters bound in order (no
// value: SQL NULL). A failure is shown as the library shows its own ("Exec"
// with the server's message and the statement text) and gives nullptr; so does
// a missing connection. Only the message's first line is shown: the server's
// detail lines quote the values. The caller releases the result with PGCLOSE.
dravlink::TResultPtr runBound(const std::string &sql, const std::vector<std::optional<std::string>> &params);

// The number a code entry holds, as decimal digits without leading zeros: the
// digits the text begins with (blanks before them skipped); "0" for none.
std::string codeNumber(std::string_view typed);

// Bytes as a bytea parameter in the server's hex input form ("\x0a1b...").
std::string byteaParameter(const std::string &bytes);

} // namespace kelvora
