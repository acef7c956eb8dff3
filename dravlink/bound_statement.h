#pragma once

// Statements whose values travel as bound parameters ($1, $2 ...), never in the text: log-in
// codes, passwords and pictures must not appear in the box that shows a failed statement,
// and that box shows the text alone.

#include "dravlink/tresult.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dravlink {

struct BoundParameter
{
    BoundParameter(std::string text, bool isBinary = false) : value(std::move(text)), binary(isBinary) {}
    // No value: SQL NULL.
    BoundParameter(std::optional<std::string> text) : value(std::move(text)) {}

    std::optional<std::string> value;
    // Bytes sent as they are, as a bytea; otherwise text.
    bool binary = false;
};

// Runs sql on the program-wide connection (host::oPg) with the parameters bound in order.
// A failure is shown as the library shows its own ("Exec" with the server's message and
// the statement text) and gives nullptr; so does a missing connection. Only the message's
// first line is shown: the server's detail lines quote the values. The caller releases
// the result with PGCLOSE.
TResultPtr execBound(const std::string &sql, const std::vector<BoundParameter> &parameters);

// Bytes as a text parameter of a bytea in the server's hex input form ("\x0a1b...").
std::string byteaParameter(const std::string &bytes);

} // namespace dravlink
