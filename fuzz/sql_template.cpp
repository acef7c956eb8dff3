// The SQL template: markers filled from parameters of every kind. A "$" parameter is a
// literal: whatever text it holds, the statement's literals stay closed and the text
// comes back out of its literal unchanged.

#include "core/tquery.h"
#include "dravlink/date.h"
#include "fuzz_input.h"
#include "sql_literals.h"

using dravlink::Value;

namespace {

Value valueOf(uint8_t kind, std::string_view text)
{
    switch (kind % 5) {
    case 0: return Value(std::string(text));
    case 1: return Value(dravlink::Decimal::parse(text));
    case 2: return Value(dravlink::Date::parse(text));
    case 3: return Value(!text.empty());
    default: return Value();
    }
}

// The name as the template stores it: upper case letters, digits and "_".
std::string nameOf(std::string_view text)
{
    std::string name;
    for (char c : text.substr(0, 12))
        name += (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ? c : 'X';
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelvora::fuzz::Input in(data, size);
    const std::string_view query = in.piece();
    dravlink::NamedValues parameters{{"OID", Value(dravlink::Decimal::parse(in.piece()))}};
    for (int i = 0; i < 4 && !in.empty(); ++i) {
        const uint8_t kind = in.byte();
        const std::string name = nameOf(in.piece());
        parameters.emplace_back(name, valueOf(kind, in.piece()));
    }

    const std::string statement = kelvora::QueryTemplate(query, parameters);

    // Without raw markers, a template whose own literals are closed keeps them closed.
    if (query.find('@') == std::string_view::npos && kelvora::fuzz::literalsClosed(query))
        FUZZ_CHECK(kelvora::fuzz::literalsClosed(statement));

    // A text parameter alone in a template comes back as one literal holding its text.
    for (const auto &[name, value] : parameters) {
        if (!value.isText() || name.empty())
            continue;
        const std::string text = value.toText();
        const std::string alone = kelvora::QueryTemplate("select $" + name + "$;", {{name, value}});
        FUZZ_CHECK(alone.starts_with("select '") && alone.ends_with("';"));
        std::string inner;
        const std::string_view literal = std::string_view(alone).substr(8, alone.size() - 10);
        for (size_t i = 0; i < literal.size(); ++i) {
            FUZZ_CHECK(literal[i] != '\'' || (i + 1 < literal.size() && literal[i + 1] == '\''));
            inner += literal[i];
            if (literal[i] == '\'')
                ++i;
        }
        std::string expected;
        for (char c : text)
            if (c != '\0')
                expected += c;
        FUZZ_CHECK(inner == expected);
    }
    return 0;
}
