#include "core/ttype.h"

namespace kelvora {

using dravlink::NamedValues;
using dravlink::Value;

namespace {

// Names member syntax cannot reach: they are the class's own.
bool isOwnName(std::string_view name)
{
    static constexpr std::string_view own[] = {"Data", "Init", "SetData", "GetData",
                                               "GetNoIVar", "SetNoIVar"};
    for (std::string_view n : own)
        if (dravlink::sameName(name, n))
            return true;
    return false;
}

Value argument(const std::vector<Value> &args, size_t i)
{
    return i < args.size() ? args[i] : Value();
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
    NamedValues data;
    data.reserve(pairs.size());
    for (const auto &[name, value] : pairs)
        data.emplace_back(dravlink::toUpper(name), value);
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
    for (const auto &[name, value] : m_data)
        pairs.emplace_back(std::string(prefix) + name, value);
    return pairs;
}

Value TType::GetNoIVar(std::string_view name) const
{
    const std::string key = dravlink::toUpper(name);
    for (const auto &[member, value] : m_data)
        if (member == key)
            return value;
    return Value();
}

void TType::SetNoIVar(std::string_view name, const Value &value)
{
    std::string key = dravlink::toUpper(name);
    for (auto &[member, stored] : m_data) {
        if (member == key) {
            stored = value;
            return;
        }
    }
    m_data.emplace_back(std::move(key), value);
}

Value TType::get(std::string_view name)
{
    if (isOwnName(name))
        return Value();
    return GetNoIVar(name);
}

bool TType::set(std::string_view name, const Value &value)
{
    if (isOwnName(name))
        return false;
    SetNoIVar(name, value);
    return true;
}

Value TType::call(std::string_view method, const std::vector<Value> &args)
{
    using dravlink::sameName;
    if (sameName(method, "GetNoIVar")) {
        Value name = argument(args, 0);
        return name.isText() ? GetNoIVar(name.toText()) : Value();
    }
    if (sameName(method, "SetNoIVar")) {
        Value name = argument(args, 0);
        if (name.isText())
            SetNoIVar(name.toText(), argument(args, 1));
        return Value();
    }
    if (sameName(method, "GetData"))
        return pairsToArray(GetData(argument(args, 0).toText()));
    if (sameName(method, "SetData")) {
        SetData(argument(args, 0));
        return Value();
    }
    if (sameName(method, "Init")) {
        Init();
        // A record not held by a shared pointer cannot hand itself out.
        if (auto self = weak_from_this().lock())
            return Value(self);
        return Value();
    }
    if (sameName(method, "ClassName"))
        return Value(className());
    return Object::call(method, args);
}

} // namespace kelvora
