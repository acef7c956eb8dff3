#pragma once

// Small text and number helpers that the document screens share: statement
// templates of lines, values read from rows, blanks trimmed.

#include "dravlink/decimal.h"
#include "dravlink/value.h"

#include <initializer_list>
#include <string>

namespace kelvora::doctext {

// The lines joined, each followed by CR LF.
inline std::string joinLines(std::initializer_list<const char *> lines)
{
    std::string text;
    for (const char *line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// A text value as it is; "" for any other value.
inline std::string textOf(const dravlink::Value &value)
{
    return value.isText() ? value.toText() : std::string();
}

// A number value as it is; 0 for any other value.
inline dravlink::Decimal numberOf(const dravlink::Value &value)
{
    return value.isNumber() ? value.toNumber() : dravlink::Decimal();
}

} // namespace kelvora::doctext
