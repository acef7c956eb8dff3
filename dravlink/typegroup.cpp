/*
 * Maps the server's array type names, such as "_int4", to a small set of groups and converts cell
 * texts accordingly. typeNameOf turns a type's oid into its name, and cellConversion turns the
 * name into a conversion. A result can work that out once per column and then call typedValue for
 * each cell without comparing names again. emptyValueOfType supplies the value used where there is
 * no row to read.
 */
#include "dravlink/typegroup.h"

#include "dravlink/host.h"

namespace dravlink {

TypeGroup typeGroup(std::string_view typeName)
{
    // Has to come first: an empty text is found in any string, so the search below would call it
    // Numeric.
    if (typeName.empty())
        return TypeGroup::None;
    // Every cell of a result asks: the names the server gives come first, whole.
    struct Name { std::string_view name; TypeGroup group; };
    static constexpr Name names[] = {
        {"_numeric", TypeGroup::Numeric}, {"_int4", TypeGroup::Numeric}, {"_int8", TypeGroup::Numeric},
        {"_int2", TypeGroup::Numeric},    {"_bpchar", TypeGroup::Text},  {"_text", TypeGroup::Text},
        {"_date", TypeGroup::Date},       {"_bool", TypeGroup::Logical}, {"_timestamp", TypeGroup::None},
    };
    for (const Name &n : names)
        if (n.name == typeName)
            return n.group;
    struct Group { std::string_view names; TypeGroup group; };
    static constexpr Group groups[] = {
        {"_numeric _int2 _int4 _int8 _float4 _float8 _oid", TypeGroup::Numeric},
        {"_date", TypeGroup::Date},
        {"_bool", TypeGroup::Logical},
        {"_bpchar _char _name _text _time", TypeGroup::Text},
    };
    // This is a substring search, so part of a listed name matches as well, and the first group
    // containing it wins. "_float8" is missing from the whole-name table and is found here as
    // Numeric.
    for (const Group &g : groups)
        if (g.names.find(typeName) != std::string_view::npos)
            return g.group;
    return TypeGroup::None;
}

// The first entry with the oid wins. An unknown oid gives "", which leads to TypeGroup::None and
// so to a Nil value.
std::string typeNameOf(const TypeTable &types, unsigned int oid)
{
    for (const TypeEntry &t : types)
        if (t.oid == oid)
            return t.name;
    return std::string();
}

CellConversion cellConversion(std::string_view typeName)
{
    switch (typeGroup(typeName)) {
    case TypeGroup::Numeric:
        return CellConversion::Numeric;
    case TypeGroup::Date:
        return CellConversion::Date;
    case TypeGroup::Logical:
        return CellConversion::Logical;
    case TypeGroup::Text:
        return CellConversion::Text;
    case TypeGroup::None:
        break;
    }
    // Timestamps have no type group of their own, so they are recognised by name.
    return typeName == "_timestamp" ? CellConversion::Timestamp : CellConversion::None;
}

Value typedValue(std::string_view typeName, std::string_view text)
{
    return typedValue(cellConversion(typeName), text);
}

Value typedValue(CellConversion conversion, std::string_view text)
{
    switch (conversion) {
    case CellConversion::Numeric:
        return Value(Decimal::parse(text));
    case CellConversion::Date:
        return Value(Date::parse(text, host::dateOrder()));
    case CellConversion::Logical:
        if (text == "t")
            return Value(true);
        if (text == "f")
            return Value(false);
        // Text other than "t" or "f", including an empty one, gives Nil rather than false.
        return Value();
    case CellConversion::Text:
        return Value(text);
    case CellConversion::Timestamp: {
        // Keeps the first 19 characters, which cuts off fractions of a second, and unifies the
        // date separator: "2024/01/31 10:20:30.25" becomes "2024.01.31 10:20:30". Shorter texts
        // are kept whole.
        std::string s(text.substr(0, 19));
        for (char &c : s)
            if (c == '/')
                c = '.';
        return Value(std::move(s));
    }
    case CellConversion::None:
        break;
    }
    return Value();
}

// Gives a value of the column's own kind, so a logical column yields false here, where typedValue
// gives Nil for an empty text.
Value emptyValueOfType(std::string_view typeName)
{
    switch (typeGroup(typeName)) {
    case TypeGroup::Numeric:
        return Value(0);
    case TypeGroup::Date:
        return Value(Date());
    case TypeGroup::Logical:
        return Value(false);
    case TypeGroup::Text:
        return Value("");
    case TypeGroup::None:
        break;
    }
    return typeName == "_timestamp" ? Value("") : Value();
}

} // namespace dravlink
