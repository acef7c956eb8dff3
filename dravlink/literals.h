#pragma once

#include "dravlink/host.h"
#include "dravlink/value.h"

#include <string>
#include <vector>

namespace dravlink {

// Bytes escaped as bytea text by the client library, as PGENCODE makes them: the only
// value whose text goes into SQL as it is. A text is always quoted, whatever it holds.
class EncodedBytes : public Object
{
public:
    explicit EncodedBytes(std::string escaped) : m_escaped(std::move(escaped)) {}
    std::string className() const override { return "EncodedBytes"; }
    const std::string &escaped() const { return m_escaped; }

private:
    std::string m_escaped;
};

// The SQL literal of a value: NIL -> `nullText`; text -> quoted with quotes doubled (a
// zero byte, which no text column can hold, is left out); encoded bytes -> quoted as
// the client library escaped them; number -> its digits with its own scale; date -> 'yyyy-mm-dd' (the empty
// date -> `nullText`); logical -> true/false; array -> array[...] of its elements' literals;
// anything else -> "". TQuery writes NULL as "null", hence the parameter.
std::string SqlLiteral(const Value &v, const char *nullText = "NULL");
// SqlLiteral with NULL written "NULL".
std::string PGDATA(const Value &v);

// `bytes` escaped as bytea text by the connection (nullptr: oPg), as an EncodedBytes object.
Value PGENCODE(const TDravlinkPtr &db, const std::string &bytes);
Value PGENCODE(const std::string &bytes);
// The escaped text of a value PGENCODE made; nullptr for any other value.
const EncodedBytes *encodedBytes(const Value &v);
// The bytes of hexadecimal text (as encode(column,'hex') gives it); the first argument
// is not used. Pairs of digits become bytes; a lone last digit is a byte by itself.
std::string PGDECODE(const Value &unused, const std::string &hex);
std::string PGDECODE(const std::string &hex);
// The value of hexadecimal text; a character that is not a hexadecimal digit counts 0.
Decimal PGHEXTODEC(const std::string &hex);

// Replaces the placeholders Var1 .. Var9 (Var01 .. with ten values or more, Var001 .. with
// a hundred or more) in `sql` by the literals of `values`: text trimmed and quoted, numbers,
// dates ('yyyy-mm-dd', empty -> null), logicals; any other value, NIL included, by nothing.
// A literal put in is never searched for further placeholders.
void _TOPGSET(std::string &sql, const std::vector<Value> &values);
// Replaces Var1, Var2 ... one after the other by the values as raw SQL fragments.
void _TOPGVAR(std::string &sql, const std::vector<Value> &values);
// Replaces Trans1, Trans2 ... one after the other by the texts.
void _TOPGTRA(std::string &sql, const std::vector<std::string> &texts);

} // namespace dravlink
