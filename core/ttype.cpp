/*
 * Keeps a record as an ordered list of name and value pairs and converts such lists to and from
 * arrays. Member syntax and the named methods both end in m_data, through the helpers that TQuery
 * shares. The array forms of SetData and GetData go through pairsFromArray and pairsToArray.
 */
#include "core/ttype.h"

#include "core/named_members.h"

namespace kelvora {

using dravlink::NamedValues;
using dravlink::Value;

namespace {

// Names member syntax cannot reach: they are the class's own.
bool isOwnName(std::string_view name)
{
    return isNameAmong(name, {"Data", "Init", "SetData", "GetData", "GetNoIVar", "SetNoIVar"});
}

} // namespace

Value pairsToArray(const NamedValues &pairs)
{
    dravlink::Array elements;
    elements.reserve(pairs.size());
    for (const auto &[name, value] : pairs)
        elements.push_back(Value::array({Value(name), value}));
    return Value::array(std::move(elements));
}

// Anything but an array gives an empty list, which is how SetData with Nil empties a record. From
// {{"A", 1}, 5, {3, "x"}} only the pair A = 1 is taken. Repeated names are kept here.
NamedValues pairsFromArray(const Value &array)
{
    NamedValues pairs;
    if (!array.isArray())
        return pairs;
    for (const Value &element : *array.toArray()) {
        if (!element.isArray() || !element.at(0).isText())
            continue;
        pairs.emplace_back(element.at(0).toText(), element.at(1));
    }
    return pairs;
}

TType::TType() = default;

std::shared_ptr<TType> TType::New()
{
    return std::make_shared<TType>();
}

std::string TType::className() const
{
    return "TType";
}

void TType::Init()
{
    m_data.clear();
}

void TType::SetData()
{
    m_data.clear();
}

void TType::SetData(const NamedValues &pairs)
{
    // Built aside and then moved in, so the pairs are read to the end before the old members go.
    NamedValues data;
    appendMembers(data, pairs);
    m_data = std::move(data);
}

void TType::SetData(const Value &pairs)
{
    SetData(pairsFromArray(pairs));
}

NamedValues TType::GetData(std::string_view prefix) const
{
    NamedValues pairs;
    pairs.reserve(m_data.size());
    // The prefix goes in front exactly as given, without upper-casing: "new." and NAZIV make
    // "new.NAZIV".
    for (const auto &[name, value] : m_data)
        pairs.emplace_back(std::string(prefix) + name, value);
    return pairs;
}

Value TType::GetNoIVar(std::string_view name) const
{
    return memberValue(m_data, name);
}

void TType::SetNoIVar(std::string_view name, const Value &value)
{
    setMember(m_data, name, value);
}

Value TType::get(std::string_view name)
{
    if (isOwnName(name))
        return Value();
    return GetNoIVar(name);
}

bool TType::set(std::string_view name, const Value &value)
{
    // Refusing here keeps a member from being created under a name that get would not read back.
    if (isOwnName(name))
        return false;
    SetNoIVar(name, value);
    return true;
}

Value TType::call(std::string_view method, const std::vector<Value> &args)
{
    if (std::optional<Value> result = callMemberMethod(*this, method, args))
        return *result;
    if (dravlink::sameName(method, "GetData"))
        return pairsToArray(GetData(methodArgument(args, 0).toText()));
    return Object::call(method, args);
}

} // namespace kelvora
