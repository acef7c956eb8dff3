/*
 * Looks up, sets and appends named values in an ordered list of pairs by linear search. Names are
 * upper-cased on the way in and on lookup, so letter case does not matter to callers.
 */
#include "core/named_members.h"

namespace kelvora {

using dravlink::NamedValues;
using dravlink::Value;

Value memberValue(const NamedValues &members, std::string_view name)
{
    const std::string key = dravlink::toUpper(name);
    for (const auto &[member, value] : members)
        if (member == key)
            return value;
    // A missing member and one that stores Nil look the same to the caller.
    return Value();
}

void setMember(NamedValues &members, std::string_view name, const Value &value)
{
    std::string key = dravlink::toUpper(name);
    for (auto &[member, stored] : members) {
        if (member == key) {
            // Replacing in place keeps the member's position in the order.
            stored = value;
            return;
        }
    }
    members.emplace_back(std::move(key), value);
}

void appendMembers(NamedValues &members, const NamedValues &pairs)
{
    members.reserve(members.size() + pairs.size());
    // Duplicates are not merged: a name already present stays in front, and memberValue and
    // setMember keep using that first pair.
    for (const auto &[name, value] : pairs)
        members.emplace_back(dravlink::toUpper(name), value);
}

bool isNameAmong(std::string_view name, std::initializer_list<std::string_view> names)
{
    for (std::string_view n : names)
        if (dravlink::sameName(name, n))
            return true;
    return false;
}

Value methodArgument(const std::vector<Value> &args, size_t index)
{
    return index < args.size() ? args[index] : Value();
}

} // namespace kelvora
