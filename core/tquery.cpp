#include "core/tquery.h"

#include "core/number_utils.h"
#include "core/ttype.h"
#include "dravlink/literals.h"

namespace kelvora {

using dravlink::NamedValues;
using dravlink::Value;

namespace {

bool isOwnName(std::string_view name)
{
    static constexpr std::string_view own[] = {"Data", "Init", "SetData", "GetData",
                                               "ConvertData", "GetNoIVar", "SetNoIVar"};
    for (std::string_view n : own)
        if (dravlink::sameName(name, n))
            return true;
    return false;
}

bool readsResult(std::string_view upperName)
{
    return upperName.substr(0, 6) == "RESULT";
}

Value argument(const std::vector<Value> &args, size_t i)
{
    return i < args.size() ? args[i] : Value();
}

void replaceAll(std::string &text, std::string_view marker, std::string_view with)
{
    size_t pos = 0;
    while ((pos = text.find(marker, pos)) != std::string::npos) {
        text.replace(pos, marker.size(), with);
        pos += with.size();
    }
}

std::string rawText(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Text:
        return value.toText();
    case Value::Type::Number:
        return NTRIM(value.toNumber());
    case Value::Type::Logical:
        return value.toBool() ? "true" : "false";
    case Value::Type::Date:
        return value.toDate().toIso();
    default:
        return std::string();
    }
}

// The statement while literals go in: pieces of template text, still searched for
// markers, and literals, never searched again.
struct Piece
{
    std::string text;
    bool literal;
};

void putLiteral(std::vector<Piece> &pieces, const std::string &marker, const std::string &literal)
{
    std::vector<Piece> result;
    for (Piece &piece : pieces) {
        if (piece.literal) {
            result.push_back(std::move(piece));
            continue;
        }
        size_t start = 0;
        size_t pos;
        while ((pos = piece.text.find(marker, start)) != std::string::npos) {
            if (pos > start)
                result.push_back({piece.text.substr(start, pos - start), false});
            result.push_back({literal, true});
            start = pos + marker.size();
        }
        if (start < piece.text.size())
            result.push_back({piece.text.substr(start), false});
    }
    pieces = std::move(result);
}

} // namespace

std::string QueryTemplate(std::string_view query, const NamedValues &parameters)
{
    std::string text(query);

    std::string filter;
    for (const auto &[name, value] : parameters) {
        if (name != "OID")
            continue;
        if (value.isNumber() && value.toNumber() > 0)
            filter = "and oid=" + NTRIM(value.toNumber());
        break;
    }
    replaceAll(text, "#OID", filter);

    // An empty name would make every lone "@" or "$" a marker.
    for (const auto &[name, value] : parameters) {
        if (name.empty())
            continue;
        const std::string raw = rawText(value);
        replaceAll(text, "@" + name + "@", raw);
        replaceAll(text, "@" + name, raw);
    }

    std::vector<Piece> pieces{{std::move(text), false}};
    for (const auto &[name, value] : parameters) {
        if (name.empty())
            continue;
        const std::string literal = TQuery::ConvertData(value);
        putLiteral(pieces, "$" + name + "$", literal);
        putLiteral(pieces, "$" + name, literal);
    }

    std::string statement;
    for (const Piece &piece : pieces)
        statement += piece.text;
    return statement;
}

TQuery::TQuery()
{
    Init();
}

std::shared_ptr<TQuery> TQuery::New()
{
    return std::make_shared<TQuery>();
}

std::string TQuery::className() const
{
    return "TQuery";
}

void TQuery::Init()
{
    Query.clear();
    SetData();
}

void TQuery::SetData()
{
    m_data.clear();
    m_data.emplace_back("OID", Value(0));
}

void TQuery::SetData(const NamedValues &pairs)
{
    SetData();
    for (const auto &[name, value] : pairs)
        m_data.emplace_back(dravlink::toUpper(name), value);
}

void TQuery::SetData(const Value &pairs)
{
    SetData(pairsFromArray(pairs));
}

const NamedValues &TQuery::GetData() const
{
    return m_data;
}

std::string TQuery::ConvertData(const Value &value)
{
    return dravlink::SqlLiteral(value, "null");
}

Value TQuery::GetNoIVar(std::string_view name) const
{
    const std::string key = dravlink::toUpper(name);
    if (readsResult(key))
        return Value(Result());
    for (const auto &[member, value] : m_data)
        if (member == key)
            return value;
    return Value();
}

void TQuery::SetNoIVar(std::string_view name, const Value &value)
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

std::string TQuery::Result() const
{
    return QueryTemplate(Query, m_data);
}

Value TQuery::get(std::string_view name)
{
    if (dravlink::sameName(name, "Query"))
        return Value(Query);
    if (isOwnName(name))
        return Value();
    return GetNoIVar(name);
}

bool TQuery::set(std::string_view name, const Value &value)
{
    if (dravlink::sameName(name, "Query")) {
        // The template is text; anything else would give no statement.
        if (!value.isText())
            return false;
        Query = value.toText();
        return true;
    }
    if (isOwnName(name))
        return false;
    SetNoIVar(name, value);
    return true;
}

Value TQuery::call(std::string_view method, const std::vector<Value> &args)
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
        return pairsToArray(m_data);
    if (sameName(method, "SetData")) {
        SetData(argument(args, 0));
        return Value();
    }
    if (sameName(method, "ConvertData"))
        return Value(ConvertData(argument(args, 0)));
    if (sameName(method, "Init")) {
        Init();
        if (auto self = weak_from_this().lock())
            return Value(self);
        return Value();
    }
    if (sameName(method, "ClassName"))
        return Value(className());
    return Object::call(method, args);
}

} // namespace kelvora
