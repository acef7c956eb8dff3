#pragma once

#include "dravlink/dataset.h"
#include "dravlink/host.h"
#include "dravlink/tresult.h"
#include "dravlink/value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dravlink {

// The editable data set over one statement: the rows of the statement's result, written
// back to one table by each row's "oid" column. A row ends with the column RecId, the
// row's position in the statement's result (an appended row gets the row count).
//
// The statement is a text or a query object (a TQuery: anything whose member "Result"
// gives the SQL). An editable set's query object has "#OID" in its template (member
// "Query"); while its member "Oid" is above 0 that marker narrows the statement to one
// row, which is how Append, Update and RefreshCurrent re-read only the row concerned.
// Without such a template they re-read the whole set instead (event 5), so that another
// row's data never lands in the row.
//
// Without a table name the set is in view mode: Append, Update, Delete, RefreshCurrent
// and Zap show "Operacija nije dozvoljena u View modu !" and return false.
//
// The loaded result is kept as it came and each cell is converted when it is read, so
// loading costs little more than the statement; a row becomes an array once it is handed
// out or written.
class TPgTable : public DataSet
{
public:
    // Init with the arguments. No connection: the program-wide one (oPg) at this moment.
    static std::shared_ptr<TPgTable> New(const TDravlinkPtr &db = nullptr, const Value &query = Value(),
                                         const std::string &table = std::string());
    TPgTable();
    ~TPgTable() override;

    std::string className() const override { return "TPgTable"; }

    TPgTable &Init(const TDravlinkPtr &db = nullptr, const Value &query = Value(),
                   const std::string &table = std::string());
    // Loads the set. A null connection, a Nil query or an absent table keeps the member.
    // An empty statement shows "Zadati upit nije ispravan !" and leaves the set without
    // columns; a statement the server rejects leaves only RecId and no rows. No event.
    TPgTable &Create(const TDravlinkPtr &db = nullptr, const Value &query = Value(),
                     const std::optional<std::string> &table = std::nullopt);
    void Destroy() override;

    // Inserts a row into Table (PGAPPEND) and adds it as the last, current row. Event 1.
    bool Append(const std::vector<std::string> &fields, const std::vector<Value> &values) override;
    // A TType record (recognised by its class name): its pairs give the column names,
    // lower-cased, and the values. (By name, Append also takes two arrays.)
    bool Append(const Value &record);
    // Writes the columns of the current row's table row and reads the row again. Event 2.
    // When no table row has the current row's oid any more, the box says so, the row stays
    // as it was and the result is false.
    bool Update(const std::vector<std::string> &fields, const std::vector<Value> &values) override;
    bool Update(const Value &record);
    // Deletes the current row from Table and from the set. Event 3. A row that the table
    // no longer has is reported and kept; false.
    bool Delete() override;
    // Runs the statement again and reloads all rows (also in view mode). Event 5.
    void ReFresh() override;
    // Reads the current row again. Event 6.
    bool RefreshCurrent() override;
    // Deletes every row of the set from Table with one statement. Event 4.
    bool Zap() override;

    // Members.
    TDravlinkPtr DB() const { return m_db; }
    bool Edit() const { return m_edit; }
    const Value &Query() const { return m_query; }
    void setQuery(const Value &query) { m_query = query; }
    const std::string &Table() const { return m_table; }
    void setTable(const std::string &table) { m_table = table; }

    Value get(std::string_view name) override;
    bool set(std::string_view name, const Value &v) override;
    Value call(std::string_view method, const std::vector<Value> &args) override;

protected:
    Value sourceCell(uint32_t source, int column) const override;
    ArrayPtr sourceRow(uint32_t source) const override;

private:
    // Refuses a write in view mode (with the box); true when writing is allowed.
    bool editable() const;
    // True when the query object's template has "#OID" to narrow it to one row.
    bool readsOneRow() const;
    // Runs the statement with the query object's Oid set to `oid` (then back to 0).
    TResultPtr runForOid(int64_t oid);
    // Replaces all rows by the rows of a new run of the statement; no event.
    void reload();
    // Reloads, makes the row with `oid` current (else row `row`), sends event 5.
    void reloadAt(int64_t oid, int row);
    // Keeps `res` as the source of `rows` rows.
    void takeResult(const TResultPtr &res);
    void releaseResult();
    // The values of row `row` of `res` read by column position, then `recId`.
    ArrayPtr resultRow(const TResultPtr &res, const Value &recId) const;
    // The current row's oid (0 when there is none).
    int64_t currentOid() const;
    // The row whose oid is `oid`, 0 when none.
    int findOid(int64_t oid) const;
    // Lists TType pairs or arrays as names and values.
    static void fieldsAndValues(const Value &fields, const Value &values, std::vector<std::string> &names,
                                std::vector<Value> &vals);

    TDravlinkPtr m_db;
    bool m_edit = true;
    Value m_query;
    std::string m_table;

    // The loaded result the unconverted rows read from.
    TResultPtr m_result;
    pg_result *m_pgResult = nullptr;
    PqGetValueFn m_getValue = nullptr;
    // How each column's cells convert; empty when the connection had no type table.
    std::vector<CellConversion> m_conversions;
    int m_resultCols = 0;
};

using TPgTablePtr = std::shared_ptr<TPgTable>;

} // namespace dravlink
