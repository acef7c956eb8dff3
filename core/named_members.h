#pragma once

// Members named at run time, as the records TType and TQuery keep them: pairs
// with upper-case names in the order they were first set. A name is upper-cased
// before it is looked up, and a lookup finds the first pair of that name.

#include "dravlink/value.h"

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvora {

// The value of the first member named UPPER(name); Nil when there is none.
dravlink::Value memberValue(const dravlink::NamedValues &members, std::string_view name);
// Replaces the value of the first member named UPPER(name), or appends the member.
void setMember(dravlink::NamedValues &members, std::string_view name, const dravlink::Value &value);
// Appends the pairs in their order, names upper-cased.
void appendMembers(dravlink::NamedValues &members, const dravlink::NamedValues &pairs);

// True when name is one of names, compared as member syntax compares them.
bool isNameAmong(std::string_view name, std::initializer_list<std::string_view> names);

// The argument at index of a method call; Nil past the last.
dravlink::Value methodArgument(const std::vector<dravlink::Value> &args, size_t index);

// The methods a record of named members answers alike: "GetNoIVar" (name),
// "SetNoIVar" (name, value), "SetData" (pairs), "Init" (gives the record
// itself) and "ClassName". A name that is not a text reads Nil and sets
// nothing. No result for any other method.
template <class Record>
std::optional<dravlink::Value> callMemberMethod(Record &record, std::string_view method,
                                                const std::vector<dravlink::Value> &args)
{
    using dravlink::sameName;
    using dravlink::Value;
    if (sameName(method, "GetNoIVar")) {
        const Value name = methodArgument(args, 0);
        return name.isText() ? record.GetNoIVar(name.toText()) : Value();
    }
    if (sameName(method, "SetNoIVar")) {
        const Value name = methodArgument(args, 0);
        if (name.isText())
            record.SetNoIVar(name.toText(), methodArgument(args, 1));
        return Value();
    }
    if (sameName(method, "SetData")) {
        record.SetData(methodArgument(args, 0));
        return Value();
    }
    if (sameName(method, "Init")) {
        record.Init();
        // A record not held by a shared pointer cannot hand itself out.
        if (auto self = record.weak_from_this().lock())
            return Value(self);
        return Value();
    }
    if (sameName(method, "ClassName"))
        return Value(record.className());
    return std::nullopt;
}

} // namespace kelvora
