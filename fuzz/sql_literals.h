#pragma once

// Whether every string literal of a statement is closed ('' inside one is a quote):
// text put into a statement as a literal never ends it early or leaves it open.

#include <string_view>

namespace kelvora::fuzz {

inline bool literalsClosed(std::string_view sql)
{
    bool inside = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] != '\'')
            continue;
        if (inside && i + 1 < sql.size() && sql[i + 1] == '\'')
            ++i;
        else
            inside = !inside;
    }
    return !inside;
}

} // namespace kelvora::fuzz
