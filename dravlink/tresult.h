#pragma once

#include "dravlink/pq.h"
#include "dravlink/typegroup.h"
#include "dravlink/value.h"

#include <memory>
#include <string>
#include <vector>

namespace dravlink {

class TDravlink;

// The result of one statement as the client library returned it. Nothing is copied:
// values are read from the client library's result at each access, typed by the column's
// type group. Rows are numbered from 0 (0 .. rows() - 1); column numbers given to Get,
// FieldGet and FieldValue count from 1, those given to the client-library wrappers from 0.
//
// Only a connection makes result sets. The holder releases it with destroy() (PGCLOSE);
// the last shared owner letting go releases it too. While it holds its client result it
// keeps the client library loaded, also after the connection has disconnected.
//
// Member reads by name (get) answer the declared members (rows, cols, curTuple, FieldNames,
// FieldTypes, ...) and otherwise the current row's column of that name, like oRes:naziv.
class TResult : public Object
{
public:
    // The connection that makes it, its client result, its type table and library.
    static std::shared_ptr<TResult> New(const std::shared_ptr<TDravlink> &connection,
                                        pg_result *result, const TypeTable &types,
                                        PqHandle handle);
    ~TResult() override;
    TResult(const TResult &) = delete;
    TResult &operator=(const TResult &) = delete;

    std::string className() const override { return "TResult"; }
    Value get(std::string_view name) override;
    bool set(std::string_view name, const Value &v) override;
    Value call(std::string_view method, const std::vector<Value> &args) override;

    // Members.
    PqLibrary *Handle() const { return m_handle.get(); }
    pg_result *resID() const { return m_result; }
    int curTuple() const { return m_curTuple; }
    std::shared_ptr<TDravlink> connID() const { return m_connection.lock(); }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    // Column names in column order, lower case.
    const std::vector<std::string> &FieldNames() const { return m_fieldNames; }
    // Array type name of each column ("_int4", "" when not in the type table); empty when
    // the connection had no type table.
    const std::vector<std::string> &FieldTypes() const { return m_fieldTypes; }

    // Releases the client result (once); afterwards only the cursor and the members above work.
    void destroy();
    void clear() { destroy(); }

    // Rows, columns and values of the current row.
    bool exist() const { return m_rows > 0; }
    // The typed value of column `column` (a name, any case, or a number from 1).
    // An unknown column shows "Trazeno polje ne postoji [<column>] !" and gives Nil.
    Value FieldGet(const Value &column);
    Value Get(const Value &column) { return FieldGet(column); }
    Value GetNoIVar(const std::string &name) { return FieldGet(Value(name)); }
    // The client library's text of the cell, unconverted; "" for an unknown column.
    std::string FieldValue(const Value &column);
    // The current row as {column name as the server gives it, typed value}.
    NamedValues GetData();
    // A block that reads column `name` of whichever row is current when it runs;
    // a block giving "" when there are no rows or no such column.
    Block FieldBlock(const std::string &name);
    std::vector<std::string> GetFieldNames();
    // Column number from 1 of `column`, 0 when there is none.
    int columnNumber(const Value &column) const;

    // Cursor.
    void GoTop();
    void GoBottom();
    // Row `row` (0-based) when it is a number inside the result; returns the current row.
    int GoTo(const Value &row);
    // Moves by `n` rows, stopping at the ends; returns the rows really moved.
    int Skip(int n = 1);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const { return m_rows > 0 ? m_curTuple : 1; }
    // RecNo() * 100 / rows(), not rounded; 0 without rows.
    Decimal Position() const;
    int GoPosition(const Decimal &percent);

    // Client-library wrappers (0-based rows and columns).
    std::string fname(int column);
    int fnumber(const std::string &name);
    unsigned int ftype(int column);
    int fmod(int column);
    int fsize(int column);
    std::string getValue(int row, int column);
    int getLength(int row, int column);
    bool getIsNULL(int row, int column);
    bool binaryTuples();
    std::string cmdStatus();
    std::string cmdTuples();
    unsigned int oidValue();
    std::string oidStatus();
    int resultStatus();
    std::string resStatus(int status);
    std::string resultErrorMessage();
    // The address of the field's text (read it with _XBPPGDEREF); null when there is none.
    const char *resultErrorField(int field);

    // Handed to the connection that made the result.
    std::shared_ptr<TResult> makeEmptyPGResult(int status);
    std::string escapeString(const std::string &text);
    std::string escapeBytea(const std::string &bytes);
    std::string unescapeBytea(const std::string &text);

private:
    TResult() = default;

    PqHandle m_handle;
    pg_result *m_result = nullptr;
    int m_curTuple = 0;
    std::weak_ptr<TDravlink> m_connection;
    int m_rows = 0;
    int m_cols = 0;
    std::vector<std::string> m_fieldNames;
    std::vector<std::string> m_fieldTypes;
    std::vector<CellConversion> m_conversions;
    PqGetValueFn m_getTpl = nullptr;
    bool m_eof = true;
    bool m_bof = true;
};

using TResultPtr = std::shared_ptr<TResult>;

} // namespace dravlink
