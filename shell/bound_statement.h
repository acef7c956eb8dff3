#pragma once

// Statements whose values travel as bound parameters, apart from the statement text, so
// that a failure box shows the statement without them (a password, a picture's bytes).

#include <string>
#include <vector>

namespace kelvora {

struct BoundParameter
{
    std::string value;
    // Bytes sent as they are, as a bytea; otherwise text.
    bool binary = false;
};

// Runs the statement with its parameters ($1, $2 ...) on oPg. A failure is shown as the
// library shows those of its own statements, with the server's message and the statement
// text. True when it succeeded.
bool execBound(const std::string &sql, const std::vector<BoundParameter> &parameters);

} // namespace kelvora
