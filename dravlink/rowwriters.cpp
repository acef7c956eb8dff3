/*
 * Builds the insert, update or delete statement for a single row and runs it on the given or the
 * program-wide connection. Each writer resolves the connection, asks allowed whether the table may
 * be written, and then assembles the text with PGDATA turning values into literals. Plain table
 * names are looked up in the connection's Tables, so PGSCHEMAADD has to have filled that list
 * before. Table and column names enter the statement as given.
 */
#include "dravlink/rowwriters.h"

#include "dravlink/literals.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"

namespace dravlink {

namespace {

TDravlinkPtr connectionOr(const TDravlinkPtr &db)
{
    return db ? db : host::oPg();
}

bool allowed(const TDravlinkPtr &c, const std::string &table, const char *operation)
{
    if (PGTABLEALLOWED(c, table))
        return true;
    host::messageBox("Greska",
                     std::string("Operacija.") + operation + "\r\nTabela '" + table + "' nepostoji.");
    return false;
}

Value valueAt(const std::vector<Value> &values, size_t i)
{
    // Three columns with two values: index 2 yields an empty Value. Surplus values are not
    // reached, because the loops count columns.
    return i < values.size() ? values[i] : Value();
}

} // namespace

bool PGTABLEALLOWED(const TDravlinkPtr &db, const std::string &table)
{
    if (table.find('.') != std::string::npos)
        return true;
    TDravlinkPtr c = connectionOr(db);
    if (!c)
        return false;
    for (const TableEntry &t : c->Tables)
        if (t.table == table)
            return true;
    return false;
}

int64_t PGAPPEND(const TDravlinkPtr &db, const std::string &table,
                 const std::vector<std::string> &columns, const std::vector<Value> &values)
{
    TDravlinkPtr c = connectionOr(db);
    // A name with a dot passes allowed even without a connection, so c still needs its own test.
    if (!allowed(c, table, "Append") || !c)
        return 0;
    std::string sql = "insert into " + table + " (";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i > 0 ? "," : "") + columns[i];
    sql += ")\r\nvalues (";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i > 0 ? "," : "") + PGDATA(valueAt(values, i));
    sql += ") returning oid;";

    // Run directly instead of through PGEXEC, which would release the result before the returned
    // oid is read.
    bool ok = c->execSingle(sql);
    TResultPtr res = c->Result;
    int64_t oid = 0;
    if (ok && res && res->exist())
        oid = Decimal::parse(res->getValue(0, 0)).toInt64();
    PGCLOSE(res);
    return oid;
}

bool PGUPDATE(const TDravlinkPtr &db, const std::string &table, int64_t oid,
              const std::vector<std::string> &columns, const std::vector<Value> &values)
{
    TDravlinkPtr c = connectionOr(db);
    if (!allowed(c, table, "Update") || !c)
        return false;
    std::string sql = "update " + table + " set ";
    for (size_t i = 0; i < columns.size(); ++i) {
        sql += columns[i] + " = " + PGDATA(valueAt(values, i));
        // Columns a and b give "a = 1,b = 2" and a line break: the comma stands between
        // assignments, the break after the last.
        sql += i + 1 < columns.size() ? "," : "\r\n";
    }
    sql += "where oid=" + std::to_string(oid) + ";";
    // An oid that matches no row also gives true, since changing zero rows is no error.
    return PGEXEC(c, Value(sql));
}

bool PGDELETE(const TDravlinkPtr &db, const std::string &table, int64_t oid)
{
    TDravlinkPtr c = connectionOr(db);
    if (!allowed(c, table, "Delete") || !c)
        return false;
    return PGEXEC(c, Value("delete from " + table + " where oid=" + std::to_string(oid) + ";"));
}

} // namespace dravlink
