/*
 * Turns values into SQL text and hexadecimal text back into bytes. SqlLiteral picks the written
 * form by the value's type and calls itself for array elements; PGDATA is a thin layer over it,
 * and PGENCODE wraps escaped bytes in an object so that SqlLiteral can tell them from plain text.
 * The _TOPG functions fill numbered placeholders in a statement, changing the caller's string in
 * place: _TOPGSET puts in literals, the other two raw text.
 */
#include "dravlink/literals.h"

#include "dravlink/tdravlink.h"


namespace dravlink {

namespace {

// O'Neil becomes 'O''Neil'; the two bytes reserved on top are the outer quotes.
std::string quoted(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('\'');
    for (char c : text) {
        if (c == '\0')
            continue;
        if (c == '\'')
            out.push_back('\'');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

// Strips blanks only, so tabs and line ends stay; a text of nothing but blanks becomes empty.
std::string trimmed(const std::string &text)
{
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return std::string();
    size_t e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
}

void replaceAll(std::string &text, const std::string &what, const std::string &with)
{
    if (what.empty())
        return;
    size_t pos = 0;
    while ((pos = text.find(what, pos)) != std::string::npos) {
        text.replace(pos, what.size(), with);
        // Continues behind the inserted text. Otherwise a replacement that contains the searched
        // text would be found again without end.
        pos += with.size();
    }
}

} // namespace

std::string SqlLiteral(const Value &v, const char *nullText)
{
    switch (v.type()) {
    case Value::Type::Nil:
        return nullText;
    case Value::Type::Text:
        return quoted(v.toText());
    case Value::Type::Object:
        // An object of another class has no SQL form and falls through to the empty string.
        if (const EncodedBytes *bytes = encodedBytes(v))
            return "'" + bytes->escaped() + "'";
        return std::string();
    case Value::Type::Number:
        return v.toNumber().toString();
    case Value::Type::Date:
        return v.toDate().isEmpty() ? std::string(nullText) : "'" + v.toDate().toIso() + "'";
    case Value::Type::Logical:
        return v.toBool() ? "true" : "false";
    case Value::Type::Array: {
        std::string out = "array[";
        const ArrayPtr &a = v.toArray();
        // A null array pointer is treated like an empty array and gives array[].
        for (size_t i = 0; a && i < a->size(); ++i) {
            if (i > 0)
                out.push_back(',');
            out += SqlLiteral((*a)[i], nullText);
        }
        out.push_back(']');
        return out;
    }
    default:
        return std::string();
    }
}

std::string PGDATA(const Value &v)
{
    return SqlLiteral(v, "NULL");
}

Value PGENCODE(const TDravlinkPtr &db, const std::string &bytes)
{
    TDravlinkPtr c = db ? db : host::oPg();
    // With neither a given connection nor oPg the result is still an EncodedBytes object, holding
    // empty text, so SqlLiteral writes '' and not NULL.
    return Value(std::make_shared<EncodedBytes>(c ? c->escapeBytea(bytes) : std::string()));
}

Value PGENCODE(const std::string &bytes)
{
    return PGENCODE(nullptr, bytes);
}

const EncodedBytes *encodedBytes(const Value &v)
{
    return v.isObject() ? dynamic_cast<const EncodedBytes *>(v.toObject().get()) : nullptr;
}

Decimal PGHEXTODEC(const std::string &hex)
{
    Decimal result;
    for (char c : hex) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        // Decimal keeps long inputs from being limited to a machine integer. For "1f": 0 * 16 + 1
        // = 1, then 1 * 16 + 15 = 31.
        result = result * 16 + digit;
    }
    return result;
}

std::string PGDECODE(const Value &, const std::string &hex)
{
    std::string bytes;
    bytes.reserve(hex.size() / 2 + 1);
    // substr stops at the end of the text, so "414" gives the bytes 0x41 and 0x04.
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(PGHEXTODEC(hex.substr(i, 2)).toInt64() & 0xff));
    return bytes;
}

std::string PGDECODE(const std::string &hex)
{
    return PGDECODE(Value(), hex);
}

void _TOPGSET(std::string &sql, const std::vector<Value> &values)
{
    size_t n = values.size();
    if (n == 0)
        return;
    // Digits expected after Var, set by the number of values: 9 values use Var1, 10 use Var01, 100
    // use Var001.
    int width = n <= 9 ? 1 : (n <= 99 ? 2 : 3);
    std::vector<std::string> literals(n);
    for (size_t i = 0; i < n; ++i) {
        const Value &v = values[i];
        switch (v.type()) {
        case Value::Type::Text:
            literals[i] = quoted(trimmed(v.toText()));
            break;
        case Value::Type::Number:
            literals[i] = v.toNumber().toString();
            break;
        case Value::Type::Date:
            literals[i] = v.toDate().isEmpty() ? "null" : "'" + v.toDate().toIso() + "'";
            break;
        case Value::Type::Logical:
            literals[i] = v.toBool() ? "true" : "false";
            break;
        default:
            break;
        }
    }
    // One pass over the caller's text: every placeholder has the same length, so at most
    // one can start at a given place, and what has been put in is never searched again.
    std::string out;
    out.reserve(sql.size());
    size_t i = 0;
    while (i < sql.size()) {
        // The length test keeps the digit loop inside the text. With nine values or fewer one
        // digit is read, so Var12 is taken as Var1 followed by a plain 2.
        if (sql.compare(i, 3, "Var") == 0 && i + 3 + width <= sql.size()) {
            size_t number = 0;
            bool digits = true;
            for (int k = 0; k < width; ++k) {
                char c = sql[i + 3 + k];
                if (c < '0' || c > '9') {
                    digits = false;
                    break;
                }
                number = number * 10 + static_cast<size_t>(c - '0');
            }
            // A number outside 1..n, such as Var0 or Var7 with five values, is no placeholder and
            // is copied as it stands.
            if (digits && number >= 1 && number <= n) {
                out += literals[number - 1];
                i += 3 + width;
                continue;
            }
        }
        out.push_back(sql[i++]);
    }
    sql = std::move(out);
}

void _TOPGVAR(std::string &sql, const std::vector<Value> &values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        const Value &v = values[i];
        std::string text;
        if (v.isText())
            text = trimmed(v.toText());
        else if (v.isNumber())
            text = v.toNumber().toString();
        else
            text = SqlLiteral(v);
        // Text goes in without quotes, as a piece of SQL. Since the values are handled in
        // ascending order, a fragment put in for Var1 may itself contain Var2, which the next turn
        // replaces.
        replaceAll(sql, "Var" + std::to_string(i + 1), text);
    }
}

void _TOPGTRA(std::string &sql, const std::vector<std::string> &texts)
{
    for (size_t i = 0; i < texts.size(); ++i)
        replaceAll(sql, "Trans" + std::to_string(i + 1), texts[i]);
}

} // namespace dravlink
