/*
 * Runs SQL on a connection and reduces the outcome to what the caller wants: the result set, plain
 * success, or the first column as a value. runStatement picks the way of sending, the connection
 * keeps the outcome in its Result, and PGUSE, PGEXEC and PGGET take it from there. The type and
 * schema functions build on these; they fill the connection's Types and Tables, and the row
 * writers consult the latter.
 */
#include "dravlink/statements.h"

#include "dravlink/literals.h"
#include "dravlink/tdravlink.h"

namespace dravlink {

namespace {

TDravlinkPtr connectionOr(const TDravlinkPtr &db)
{
    return db ? db : host::oPg();
}

std::string trimmed(const std::string &text)
{
    // Spaces alone are cut: "  ab " has b = 2 and e = 3, so two characters are kept, and a text of
    // nothing but spaces becomes empty.
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return std::string();
    size_t e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
}

// The text of a value read from a result, whether it came typed or as the server's text.
std::string textOf(const Value &v)
{
    return v.isNumber() ? v.toNumber().toString() : v.toText();
}

} // namespace

// A template's text holds values from outside: it runs as one statement.
static bool runStatement(TDravlink &c, const Value &statement)
{
    // A plain text may hold several statements separated by semicolons, which execSingle would
    // refuse.
    return statement.isObject() ? c.execSingle(statementText(statement)) : c.exec(statementText(statement));
}

std::string statementText(const Value &statement)
{
    if (statement.isObject())
        return statement.get("Result").toText();
    return statement.toText();
}

TResultPtr PGUSE(const TDravlinkPtr &db, const Value &statement)
{
    TDravlinkPtr c = connectionOr(db);
    if (!c)
        return nullptr;
    // The success flag is dropped because the result is handed over either way. It is the same
    // object the connection holds in Result until its next statement.
    runStatement(*c, statement);
    return c->Result;
}

TResultPtr PGUSE(const Value &statement)
{
    return PGUSE(nullptr, statement);
}

void PGCLOSE(const TResultPtr &result)
{
    if (result)
        result->destroy();
}

bool PGEXEC(const TDravlinkPtr &db, const Value &statement)
{
    TDravlinkPtr c = connectionOr(db);
    if (!c)
        return false;
    bool ok = runStatement(*c, statement);
    PGCLOSE(c->Result);
    return ok;
}

bool PGEXEC(const Value &statement)
{
    return PGEXEC(nullptr, statement);
}

Value PGGET(const TDravlinkPtr &db, const Value &statement)
{
    TDravlinkPtr c = connectionOr(db);
    if (!c)
        return Value();
    bool ok = runStatement(*c, statement);
    TResultPtr res = c->Result;
    if (!ok || !res) {
        // A failure must not read as a real 0.
        PGCLOSE(res);
        return Value();
    }
    Value result;
    if (res->exist()) {
        res->GoTop();
        if (res->rows() > 1) {
            Array values;
            values.reserve(res->rows());
            while (!res->Eof()) {
                values.push_back(res->Get(Value(1)));
                res->Skip(1);
            }
            result = Value::array(std::move(values));
        } else {
            result = res->Get(Value(1));
        }
    } else if (!res->FieldTypes().empty()) {
        const std::string &t = res->FieldTypes().front();
        result = t == "_timestamp" ? Value() : emptyValueOfType(t);
    }
    PGCLOSE(res);
    return result;
}

Value PGGET(const Value &statement)
{
    return PGGET(nullptr, statement);
}

bool PGTYPES(const TDravlinkPtr &db)
{
    TDravlinkPtr c = connectionOr(db);
    bool ok = true;
    // These are array types, and typelem is the oid of their element type: int4, oid 23, is
    // therefore listed as 23 with the name "_int4".
    TResultPtr res = c ? PGUSE(c, Value(
        "select typelem::integer as id, typname::text as naziv\r\n"
        "from pg_type\r\n"
        "where typname in ('_numeric','_int2','_int4','_int8','_float4','_float8','_oid',"
        "'_date','_bool','_bpchar','_char','_text','_name','_time','_timestamp')\r\n"
        "order by id;\r\n")) : nullptr;
    if (res && res->exist()) {
        res->GoTop();
        while (!res->Eof()) {
            Decimal id = Decimal::parse(textOf(res->Get(Value("id"))));
            // Added to what Types already holds; connecting empties the list.
            c->Types.push_back({static_cast<unsigned int>(id.toInt64()),
                                trimmed(textOf(res->Get(Value("naziv"))))});
            res->Skip(1);
        }
    } else {
        host::messageBox("Paznja", "Ucitavanje tipova nije uspelo !");
        ok = false;
    }
    PGCLOSE(res);
    return ok;
}

bool PGSCHEMA(const TDravlinkPtr &db, const Value &name)
{
    TDravlinkPtr c = connectionOr(db);
    std::string schema = name.toText();
    if (schema.empty()) {
        host::messageBox("Paznja", "Naziv seme nije zadat !");
        return false;
    }
    if (!c)
        return false;
    std::string sql = "select nspname::bpchar as naziv\r\n"
                      "from pg_namespace\r\n"
                      "where nspname=Var1;\r\n";
    _TOPGSET(sql, {Value(schema)});
    // res keeps the lookup's result while PGEXEC below puts its own into the connection's Result.
    TResultPtr res = PGUSE(c, Value(sql));
    bool ok = true;
    if (!res) {
        ok = false;
    } else if (!res->exist()) {
        std::string identifier = "\"";
        for (char ch : schema) {
            // A quote inside the name is doubled: a"b becomes "a""b". Quoting also keeps the
            // letter case, so the name created equals the one looked up.
            if (ch == '"')
                identifier.push_back('"');
            identifier.push_back(ch);
        }
        identifier.push_back('"');
        if (!PGEXEC(c, Value("CREATE SCHEMA " + identifier + ";"))) {
            host::messageBox("Paznja", "Sema nije kreirana !");
            ok = false;
        }
    }
    PGCLOSE(res);
    return ok;
}

bool PGSCHEMAADD(const TDravlinkPtr &db, const std::string &schema)
{
    TDravlinkPtr c = connectionOr(db);
    if (!c)
        return false;
    std::string sql = "select tablename::bpchar as naziv\r\n"
                      "from pg_tables\r\n"
                      "where schemaname=Var1\r\n"
                      "order by naziv;\r\n";
    _TOPGSET(sql, {Value(schema)});
    TResultPtr res = PGUSE(c, Value(sql));
    bool ok = false;
    if (res && res->exist()) {
        res->GoTop();
        while (!res->Eof()) {
            // Entries are appended, so a second call for the same schema lists its tables twice
            // unless PGSCHEMAREMOVE ran in between.
            c->Tables.push_back({schema, trimmed(textOf(res->Get(Value("naziv"))))});
            res->Skip(1);
        }
        ok = true;
    }
    PGCLOSE(res);
    return ok;
}

bool PGSCHEMAREMOVE(const TDravlinkPtr &db, const std::string &schema)
{
    TDravlinkPtr c = connectionOr(db);
    if (!c)
        return true;
    std::vector<TableEntry> kept;
    // A prefix match: "rob" drops the entries of both "rob" and "roba". Kept entries are moved out
    // of the old list, which is replaced as a whole right after.
    for (TableEntry &t : c->Tables)
        if (t.schema.compare(0, schema.size(), schema) != 0)
            kept.push_back(std::move(t));
    c->Tables = std::move(kept);
    return true;
}

} // namespace dravlink
