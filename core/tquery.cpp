/*
 * Turns SQL template text and named parameters into one finished statement. A TQuery keeps the
 * text in Query and the parameters in m_data; get, set and call route a name to one of these or to
 * the class's own methods, and reading a RESULT name runs QueryTemplate over both. The statement
 * is built anew at each read, so a parameter changed between two reads shows in the second one.
 * Parameter order matters, because markers are filled one parameter after another.
 */
#include "core/tquery.h"

#include "core/named_members.h"
#include "core/number_utils.h"
#include "core/ttype.h"
#include "dravlink/literals.h"

namespace kelvora {

using dravlink::NamedValues;
using dravlink::Value;

namespace {

// Query is not in this list because get and set deal with it before they ask here.
bool isOwnName(std::string_view name)
{
    return isNameAmong(name, {"Data", "Init", "SetData", "GetData", "ConvertData", "GetNoIVar",
                              "SetNoIVar"});
}

// Expects a name already in upper case. Only the first six characters count, so RESULTSET reads
// the statement too, and a shorter name simply does not match.
bool readsResult(std::string_view upperName)
{
    return upperName.substr(0, 6) == "RESULT";
}

// The search goes on behind the inserted text, so a marker inside `with` is not replaced again and
// the loop ends. The marker must not be empty: an empty one is found at every position and the
// loop would not stop.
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

// Splits the text pieces at the marker and passes literal pieces on whole. With $X as 5, "a=$X and
// b=$X" becomes the text "a=", the literal "5", the text " and b=" and the literal "5". Empty text
// between two markers gives no piece.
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
        // The first OID decides even when it is 0 or not a number; later pairs of that name do not
        // count.
        break;
    }
    // Done before the parameters go in, so a "#OID" that arrives inside raw text stays as it is.
    replaceAll(text, "#OID", filter);

    // An empty name would make every lone "@" or "$" a marker.
    for (const auto &[name, value] : parameters) {
        if (name.empty())
            continue;
        const std::string raw = rawText(value);
        // The closed form goes first: otherwise "@NAME" would match the start of "@NAME@" and
        // leave a stray "@" in the statement.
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
    // Built aside: the pairs may be this query's own, as GetData gives them.
    NamedValues data{{"OID", Value(0)}};
    appendMembers(data, pairs);
    m_data = std::move(data);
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
    if (readsResult(dravlink::toUpper(name)))
        return Value(Result());
    return memberValue(m_data, name);
}

void TQuery::SetNoIVar(std::string_view name, const Value &value)
{
    setMember(m_data, name, value);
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
    // Query is a plain member, so it is caught here; further down it would be stored as a
    // parameter and the template would stay unchanged.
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
    if (std::optional<Value> result = callMemberMethod(*this, method, args))
        return *result;
    if (dravlink::sameName(method, "GetData"))
        return pairsToArray(m_data);
    if (dravlink::sameName(method, "ConvertData"))
        return Value(ConvertData(methodArgument(args, 0)));
    return Object::call(method, args);
}

} // namespace kelvora
