/*
 * Presents the result of a query as a data set and writes single rows back to one table by their
 * oid. Create runs the query and derives the columns from the first row; later reloads replace the
 * rows and keep those columns. Cells are read out of the held result, so the rows and that result
 * have to be exchanged together. After an append or update the data is read again: one row when
 * the query object's text contains "#OID", otherwise everything, with the row found again by oid.
 * Writes need edit mode, which Create grants only with a table name.
 */
#include "dravlink/tpgtable.h"

#include "dravlink/literals.h"
#include "dravlink/rowwriters.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"
#include "dravlink/typegroup.h"

namespace dravlink {

namespace {

// Empty text counts as blank too, since the search then finds nothing either.
bool isBlank(const std::string &text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool oneOf(const std::string &name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (name == n)
            return true;
    return false;
}

// Type letter, length and decimals of a column, measured on its first row's text.
struct ColumnShape
{
    // N number, C characters, M memo, D date, L logical; empty for a type that shapeOf does not
    // list.
    std::string letter;
    int length = 0;
    int decimals = 0;
};

// Only the first row is measured, so later rows may hold longer texts than length says. Without
// rows the text is empty and the lengths are 0, except for "_bool", which has 1 regardless.
ColumnShape shapeOf(const std::string &typeName, const std::string &firstText)
{
    ColumnShape s;
    int length = static_cast<int>(firstText.size());
    if (oneOf(typeName, {"_numeric", "_int2", "_int4", "_int8", "_float4", "_float8", "_oid"})) {
        s.letter = "N";
        s.length = length;
        // For "12.50" the size is 5 and the dot is at 2, so decimals is 5 - 2 - 1 = 2; "125" has
        // no dot and gets 0.
        size_t dot = firstText.find('.');
        s.decimals = dot == std::string::npos ? 0 : static_cast<int>(firstText.size() - dot - 1);
    } else if (oneOf(typeName, {"_bpchar", "_char", "_name", "_timestamp", "_time"})) {
        s.letter = "C";
        s.length = length;
    } else if (typeName == "_text") {
        s.letter = "M";
        s.length = length;
    } else if (typeName == "_date") {
        s.letter = "D";
        s.length = length;
    } else if (typeName == "_bool") {
        s.letter = "L";
        s.length = 1;
    }
    return s;
}

// Gives the value a column shows when there is no row: spaces to the measured length for C, a zero
// with the column's decimals for N, an empty Value for an unlisted type.
Value blankOf(const ColumnShape &s)
{
    if (s.letter == "C")
        return Value(std::string(static_cast<size_t>(s.length), ' '));
    if (s.letter == "M")
        return Value("MEMO");
    if (s.letter == "N")
        return Value(Decimal::fromMantissa(0, s.decimals));
    if (s.letter == "D")
        return Value(Date());
    if (s.letter == "L")
        return Value(false);
    return Value();
}

// Failed: the statement was not run or did not succeed. NoRow: it ran but matched nothing. Done:
// at least one row changed.
enum class WriteOutcome { Failed, NoRow, Done };

// Runs an update or delete of one row by oid through the table check of the row writers,
// and tells a statement that changed no row from one that did.
WriteOutcome writeByOid(const TDravlinkPtr &db, const std::string &table, const char *operation,
                        const std::string &sql)
{
    TDravlinkPtr c = db ? db : host::oPg();
    // Checked before anything is sent, so a refused table name never reaches the server.
    if (!PGTABLEALLOWED(c, table)) {
        host::messageBox("Greska", std::string("Operacija.") + operation + "\r\nTabela '" + table
                                       + "' nepostoji.");
        return WriteOutcome::Failed;
    }
    if (!c)
        return WriteOutcome::Failed;
    bool ok = c->execSingle(sql);
    TResultPtr res = c->Result;
    // The count arrives as text, "1" for one changed row, and must be read before PGCLOSE closes
    // the result. A failed statement counts as 0.
    int64_t changed = ok && res ? Decimal::parse(res->cmdTuples()).toInt64() : 0;
    PGCLOSE(res);
    if (!ok)
        return WriteOutcome::Failed;
    // The statement was valid but no row has that oid any more. The literal in the message is
    // split because "\xe7e" would be read as one longer hex escape.
    if (changed <= 0) {
        // CP852 "š".
        host::messageBox("Paznja", "Slog vi\xe7" "e ne postoji u tabeli " + table + " !");
        return WriteOutcome::NoRow;
    }
    return WriteOutcome::Done;
}

Value argument(const std::vector<Value> &args, size_t i)
{
    return i < args.size() ? args[i] : Value();
}

} // namespace

// The object has to be owned by a shared pointer, because call() hands it back through
// shared_from_this(). No query runs here; that waits for Create.
std::shared_ptr<TPgTable> TPgTable::New(const TDravlinkPtr &db, const Value &query, const std::string &table)
{
    auto t = std::make_shared<TPgTable>();
    t->Init(db, query, table);
    return t;
}

TPgTable::TPgTable() = default;

TPgTable::~TPgTable() = default;

// Stores the source without running it and drops whatever was loaded before. A null db falls back
// to host::oPg(), and a Nil query becomes empty text.
TPgTable &TPgTable::Init(const TDravlinkPtr &db, const Value &query, const std::string &table)
{
    releaseResult();
    resetState();
    m_db = db ? db : host::oPg();
    m_query = query.isNil() ? Value("") : query;
    m_table = table;
    m_edit = true;
    return *this;
}

// An argument left out (null db, Nil query, nullopt table) keeps the value already stored, so
// Create can follow Init with nothing given.
TPgTable &TPgTable::Create(const TDravlinkPtr &db, const Value &query, const std::optional<std::string> &table)
{
    if (db)
        m_db = db;
    if (!query.isNil())
        m_query = query;
    if (table)
        m_table = *table;
    // Without a table name there is nothing to write to, so the data set becomes view only; an
    // empty name given here therefore turns editing off.
    m_edit = !isBlank(m_table);

    // A second Create loads afresh instead of adding columns to the old ones.
    clearRows();
    releaseResult();

    std::string sql = statementText(m_query);
    // A blank statement is not sent. The data set ends without query columns and rows, yet is
    // still marked as created.
    if (isBlank(sql)) {
        clearColumns();
        setRows({});
        host::messageBox("Paznja", "Zadati upit nije ispravan !");
        setCreated(true);
        return *this;
    }

    TResultPtr res = PGUSE(m_db, Value(sql));
    bool has = res && res->exist();
    auto structure = std::make_shared<Array>();
    auto blank = std::make_shared<Array>();
    if (res) {
        const std::vector<std::string> &names = res->FieldNames();
        const std::vector<std::string> &types = res->FieldTypes();
        // The columns are built even when the query returned no rows; only their measured lengths
        // are then missing.
        for (size_t i = 0; i < names.size(); ++i) {
            std::string type = i < types.size() ? types[i] : std::string();
            ColumnShape s = shapeOf(type, has ? res->getValue(0, static_cast<int>(i)) : std::string());
            structure->push_back(
                Value::array({Value(names[i]), Value(s.letter), Value(s.length), Value(s.decimals)}));
            blank->push_back(blankOf(s));
        }
    }
    // RecId is added as the last column, after those of the query. ColCount() counts it, which is
    // why loops over query fields stop one short. The blank row gets a matching element to stay
    // aligned with the structure.
    structure->push_back(Value::array({Value("RecId"), Value("N"), Value(10), Value(0)}));
    blank->push_back(Value(0));
    setColumns(structure, blank);

    // A result with rows stays open because the cells are read from it later; an empty one is
    // closed at once.
    if (has) {
        takeResult(res);
    } else {
        PGCLOSE(res);
        setRows({});
    }
    GoTop();
    setCreated(true);
    return *this;
}

void TPgTable::Destroy()
{
    DataSet::Destroy();
    releaseResult();
    m_db.reset();
    m_query = Value();
    m_table.clear();
    m_edit = false;
}

// The loaded result -----------------------------------------------------------------------

void TPgTable::takeResult(const TResultPtr &res)
{
    // The old rows go before the result they read from.
    setSourceRows(res->rows());
    // This also empties m_conversions; otherwise the loop below would append to the previous
    // result's entries and the column indexes would no longer fit.
    releaseResult();
    m_result = res;
    // The raw result and the reader function are kept so that each cell can be read directly. They
    // are valid only while m_result is held open.
    m_pgResult = res->resID();
    m_getValue = pqGetValueFunction(res->Handle());
    for (const std::string &type : res->FieldTypes())
        m_conversions.push_back(cellConversion(type));
    m_resultCols = res->cols();
}

// Clears the cached pointer, reader and conversions along with their owner, so sourceCell finds
// nothing left to read. Calling it again with no result held changes nothing.
void TPgTable::releaseResult()
{
    PGCLOSE(m_result);
    m_result.reset();
    m_pgResult = nullptr;
    m_getValue = nullptr;
    m_conversions.clear();
    m_resultCols = 0;
}

// The source row counts from 0 and the column from 1. RecId is not stored but computed: source row
// 0 gives 1.
Value TPgTable::sourceCell(uint32_t source, int column) const
{
    if (column == ColCount())
        return Value(static_cast<int64_t>(source) + 1);
    // Released behind our back: nothing to read.
    if (!m_result || !m_result->resID() || !m_getValue || column < 1 || column > m_resultCols)
        return Value();
    // The client library counts fields from 0, so column 1 is field 0.
    const char *text = m_getValue(m_pgResult, static_cast<int>(source), column - 1);
    // A string_view must not be built from a null pointer, so a null text reads as empty.
    std::string_view s = text ? std::string_view(text) : std::string_view();
    if (m_conversions.empty())
        return Value(s);
    return typedValue(m_conversions[static_cast<size_t>(column - 1)], s);
}

ArrayPtr TPgTable::sourceRow(uint32_t source) const
{
    auto row = std::make_shared<Array>();
    row->reserve(static_cast<size_t>(ColCount()));
    for (int c = 1; c <= ColCount(); ++c)
        row->push_back(sourceCell(source, c));
    return row;
}

// Copies the query fields by position and leaves the last column to the caller, so a row that is
// read again can keep its RecId.
ArrayPtr TPgTable::resultRow(const TResultPtr &res, const Value &recId) const
{
    auto row = std::make_shared<Array>();
    for (int i = 1; i < ColCount(); ++i)
        row->push_back(res->FieldGet(Value(i)));
    row->push_back(recId);
    return row;
}

// Re-reading ------------------------------------------------------------------------------

bool TPgTable::readsOneRow() const
{
    // A query given as plain text never qualifies; it must be an object whose "Query" text has
    // "#OID" in exactly this case.
    return m_query.isObject() && m_query.get("Query").toText().find("#OID") != std::string::npos;
}

TResultPtr TPgTable::runForOid(int64_t oid)
{
    m_query.set("Oid", Value(oid));
    TResultPtr res = PGUSE(m_db, m_query);
    // Set back so that this row's oid does not linger in the query object, which reload passes to
    // PGUSE as well.
    m_query.set("Oid", Value(0));
    return res;
}

// Runs the query again but leaves the column structure from Create as it is.
void TPgTable::reload()
{
    TResultPtr res = PGUSE(m_db, m_query);
    if (res && res->exist()) {
        takeResult(res);
    } else {
        PGCLOSE(res);
        // The rows are emptied before the result they read from is released.
        setRows({});
        releaseResult();
    }
}

// Goes to the row with this oid, or to the given row number when the oid is not among the rows
// read, for instance because the query has no oid column.
void TPgTable::reloadAt(int64_t oid, int row)
{
    reload();
    int found = findOid(oid);
    GoTo(found > 0 ? found : row);
    SendEvent(AllReread);
}

// 0 stands for no oid: there are no rows, or Get returned something other than a number.
int64_t TPgTable::currentOid() const
{
    if (RowCount() == 0)
        return 0;
    Value oid = Get(Value("oid"));
    return oid.isNumber() ? oid.toInt() : 0;
}

// Scans from the first row and returns the first match. Rows count from 1, so 0 means not found.
int TPgTable::findOid(int64_t oid) const
{
    int pos = ColPos("oid");
    if (pos < 1 || oid <= 0)
        return 0;
    Value wanted(oid);
    for (int row = 1; row <= RowCount(); ++row)
        if (cell(row, pos) == wanted)
            return row;
    return 0;
}

// Writes ----------------------------------------------------------------------------------

bool TPgTable::editable() const
{
    // Shows its box on every refused call, so each operation asks once, before doing any work.
    if (!m_edit)
        host::messageBox("Paznja", "Operacija nije dozvoljena u View modu !");
    return m_edit;
}

// Accepts two forms: a TType object, whose GetData supplies name and value pairs while values is
// ignored, or two parallel arrays. Names are lowercased only in the first form.
void TPgTable::fieldsAndValues(const Value &fields, const Value &values, std::vector<std::string> &names,
                               std::vector<Value> &vals)
{
    names.clear();
    vals.clear();
    if (fields.isObject() && fields.toObject()->className() == "TType") {
        Value pairs = fields.toObject()->call("GetData", {});
        for (size_t i = 0; i < pairs.size(); ++i) {
            Value pair = pairs.at(i);
            names.push_back(toLower(pair.at(0).toText()));
            vals.push_back(pair.at(1));
        }
        return;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        names.push_back(fields.at(i).toText());
        vals.push_back(values.at(i));
    }
}

bool TPgTable::Append(const Value &record)
{
    std::vector<std::string> names;
    std::vector<Value> vals;
    fieldsAndValues(record, Value(), names, vals);
    return Append(names, vals);
}

bool TPgTable::Update(const Value &record)
{
    std::vector<std::string> names;
    std::vector<Value> vals;
    fieldsAndValues(record, Value(), names, vals);
    return Update(names, vals);
}

bool TPgTable::Append(const std::vector<std::string> &fields, const std::vector<Value> &values)
{
    if (!editable())
        return false;
    // PGAPPEND returns the new row's oid; zero or less means nothing was inserted.
    int64_t oid = PGAPPEND(m_db, m_table, fields, values);
    if (oid <= 0)
        return false;
    if (!readsOneRow()) {
        reloadAt(oid, RowCount() + 1);
        return true;
    }
    TResultPtr res = runForOid(oid);
    if (res && res->exist()) {
        res->GoTop();
        // The new row is numbered after the present ones: with 7 rows its RecId is 8.
        appendRow(resultRow(res, Value(RowCount() + 1)));
    }
    PGCLOSE(res);
    SendEvent(RowAppended);
    return true;
}

bool TPgTable::Update(const std::vector<std::string> &fields, const std::vector<Value> &values)
{
    if (!editable())
        return false;
    // The placeholder is no row of the table.
    if (RowCount() == 0)
        return false;
    // Position, RecId and oid are taken before the statement runs, because reading again may move
    // or replace the current row.
    int pos = RecNo();
    Value id = cell(pos, ColCount());
    int64_t oid = currentOid();

    std::string sql = "update " + m_table + " set ";
    // Each assignment but the last is followed by a comma, the last by a line break: fields a and
    // b with oid 17 end as "a = ...,b = ...", a new line and "where oid=17;". A field without a
    // value gets PGDATA of a default Value.
    for (size_t i = 0; i < fields.size(); ++i) {
        sql += fields[i] + " = " + PGDATA(i < values.size() ? values[i] : Value());
        sql += i + 1 < fields.size() ? "," : "\r\n";
    }
    sql += "where oid=" + std::to_string(oid) + ";";
    // On any other outcome the rows in memory stay as they were and no event is sent.
    if (writeByOid(m_db, m_table, "Update", sql) != WriteOutcome::Done)
        return false;

    if (!readsOneRow()) {
        reloadAt(oid, pos);
        return true;
    }
    TResultPtr res = runForOid(oid);
    // Without any result the row keeps its old values; a result without rows gives
    // the columns' empty values.
    if (res) {
        res->GoTop();
        replaceRow(pos, resultRow(res, id));
    }
    PGCLOSE(res);
    SendEvent(RowUpdated);
    return true;
}

bool TPgTable::Delete()
{
    if (!editable())
        return false;
    if (RowCount() < 1 || RecNo() < 1 || RecNo() > RowCount())
        return false;
    std::string sql = "delete from " + m_table + " where oid=" + std::to_string(currentOid()) + ";";
    if (writeByOid(m_db, m_table, "Delete", sql) != WriteOutcome::Done)
        return false;
    // The row is just taken out of memory; nothing is read again.
    removeCurrentRow();
    // The remaining rows still read from the result, so it is released only once the last row has
    // gone.
    if (RowCount() == 0)
        releaseResult();
    SendEvent(RowDeleted);
    return true;
}

// Needs no edit mode, unlike RefreshCurrent, and does not look for the previous row by oid.
void TPgTable::ReFresh()
{
    reload();
    SendEvent(AllReread);
}

bool TPgTable::RefreshCurrent()
{
    if (!editable())
        return false;
    if (RowCount() == 0)
        return false;
    int pos = RecNo();
    Value id = cell(pos, ColCount());
    int64_t oid = currentOid();
    if (!readsOneRow()) {
        reloadAt(oid, pos);
        return true;
    }
    TResultPtr res = runForOid(oid);
    bool ok = false;
    // When the row is no longer found, the old values stay, no event is sent and the caller gets
    // false.
    if (res && res->exist()) {
        res->GoTop();
        auto row = std::make_shared<Array>();
        // Fields are fetched by column name here, not by position as in resultRow.
        for (int i = 1; i < ColCount(); ++i)
            row->push_back(res->FieldGet(Value(ColName(i))));
        row->push_back(id);
        replaceRow(pos, row);
        ok = true;
    }
    PGCLOSE(res);
    if (ok)
        SendEvent(RowReread);
    return ok;
}

// Deletes the rows the walk visits, by their oids, and not the whole table. Oids 5, 7 and 9 give
// "in (5,7,9);".
bool TPgTable::Zap()
{
    if (!editable())
        return false;
    std::string sql = "delete from " + m_table + " where oid in (";
    // Stays false when there is no row to visit; the statement, which would hold an empty "in ()"
    // that the server rejects, is then not sent.
    bool walked = false;
    GoTop();
    while (!Eof()) {
        walked = true;
        sql += std::to_string(currentOid());
        if (RecNo() < RowCount())
            sql += ",";
        Skip(1);
    }
    GoTop();
    sql += ");";
    if (!walked || !PGEXEC(m_db, Value(sql)))
        return false;
    // The marks stay as GoTop left them until the next positioning.
    clearRows();
    releaseResult();
    SendEvent(AllDeleted);
    return true;
}

// Object ----------------------------------------------------------------------------------

Value TPgTable::get(std::string_view name)
{
    if (sameName(name, "Query"))
        return m_query;
    if (sameName(name, "Table"))
        return Value(m_table);
    return DataSet::get(name);
}

bool TPgTable::set(std::string_view name, const Value &v)
{
    if (sameName(name, "Query")) {
        // Only stored: the rows already loaded stay until the query is run again.
        m_query = v;
        return true;
    }
    if (sameName(name, "Table")) {
        // Changes the target of later writes but not edit mode, which Init and Create decide.
        m_table = v.toText();
        return true;
    }
    return DataSet::set(name, v);
}

Value TPgTable::call(std::string_view m, const std::vector<Value> &args)
{
    auto is = [m](const char *name) { return sameName(m, name); };
    // An object of another class gives null, which makes Init use host::oPg() and Create keep its
    // present connection.
    auto db = [&]() { return std::dynamic_pointer_cast<TDravlink>(argument(args, 0).toObject()); };
    // "New" by name sets up this same object again and returns it; no second one is made.
    if (is("Init") || is("New")) {
        Init(db(), argument(args, 1), argument(args, 2).toText());
        return Value(std::static_pointer_cast<TPgTable>(shared_from_this()));
    }
    if (is("Create")) {
        // Nil keeps the stored table, while empty text replaces it and so ends edit mode.
        Value table = argument(args, 2);
        Create(db(), argument(args, 1),
               table.isNil() ? std::nullopt : std::optional<std::string>(table.toText()));
        return Value(std::static_pointer_cast<TPgTable>(shared_from_this()));
    }
    if (is("Append") || is("Update")) {
        std::vector<std::string> names;
        std::vector<Value> vals;
        fieldsAndValues(argument(args, 0), argument(args, 1), names, vals);
        return Value(is("Append") ? Append(names, vals) : Update(names, vals));
    }
    return DataSet::call(m, args);
}

} // namespace dravlink
