#pragma once

#include "dravlink/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dravlink {

// The event number a data set sends to its listeners after a change.
inline constexpr int DataSetEvent = 134217828;

// The change codes sent with DataSetEvent.
enum DataSetChange {
    RowAppended = 1, // the new row is the last and current row
    RowUpdated = 2,  // the current row
    RowDeleted = 3,  // the current row
    AllDeleted = 4,
    AllReread = 5,
    RowReread = 6,   // the current row
};

// A listener for C++ code: an object that answers HandleEvent(nEvent, nCode) by calling
// a function. Any object whose call("HandleEvent", ...) answers will do as well.
class DataSetListener : public Object
{
public:
    using Handler = std::function<void(int event, int code)>;

    static std::shared_ptr<DataSetListener> New(Handler handler);
    explicit DataSetListener(Handler handler) : m_handler(std::move(handler)) {}

    std::string className() const override { return "DataSetListener"; }
    Value call(std::string_view method, const std::vector<Value> &args) override;

private:
    Handler m_handler;
};

// The row set shared by TPgTable and THash: rows numbered from 1, one current row with
// its start, end and found marks, columns by name (any ASCII case) or number, a sort by
// one column with an exact-match search, and DataSetEvent to the listeners.
//
// Without rows the set holds one placeholder, the blank row itself: Block, ImgBlock and
// cell() read it, so an empty grid shows one blank line; RowCount() stays 0.
//
// Row arrays are shared, not copied: GetRow() and Data() hand out the set's own arrays.
// A class may keep rows unconverted (TPgTable keeps its query's result and converts a
// cell when it is read); such a row becomes an array the first time it is handed out.
//
// Data sets are made by their class's New (owned by a shared pointer): the blocks of
// Block and ImgBlock refer to the set weakly and read Nil once it is gone.
class DataSet : public Object
{
public:
    ~DataSet() override;
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;

    // Changes, each done by the implementing class. A change that succeeds sends
    // its DataSetEvent before it returns; a refused or failed one sends nothing.
    virtual bool Append(const std::vector<std::string> &fields, const std::vector<Value> &values) = 0;
    virtual bool Update(const std::vector<std::string> &fields, const std::vector<Value> &values) = 0;
    virtual bool Delete() = 0;
    virtual void ReFresh() = 0;
    virtual bool RefreshCurrent() = 0;
    virtual bool Zap() = 0;
    // Drops rows, columns and listeners; the set is not used afterwards (a second call
    // does no harm).
    virtual void Destroy();

    bool Empty() const { return m_rows == 0; }
    bool IsCreated() const { return m_created; }

    // Navigation.
    void GoTop();
    void GoBottom();
    // Below 1 acts as GoTop, beyond the last row as GoBottom.
    void GoTo(int64_t row);
    // Moves by `n` rows, stopping at the first and the last; returns the rows really moved.
    // Only a move that would pass an end sets bof or eof.
    int Skip(int64_t n = 1);
    // Skip by the whole part of n * 100 / RowCount(); 0 on an empty set.
    int Skipper(const Decimal &n);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool Found() const { return m_found; }
    // The current row; 1 when there are no rows.
    int RecNo() const { return m_rows > 0 ? m_curTuple : 1; }
    int RowCount() const { return m_rows; }
    // The whole part of RecNo() * 100 / RowCount(); 0 on an empty set.
    int Position() const;
    // Makes current the row at `percent` of the rows (never before row 1 or after the
    // last); the marks stay. Returns the current row (0 on an empty set).
    int GoPosition(const Decimal &percent);

    // The current row's value of a column given by name or by number 1 .. ColCount().
    // A name no column bears or a number out of range gives the text "NIL"; another type
    // of argument gives Nil. On an empty set: the type letter's empty value ("C" and "M"
    // "", "N" 0, "D" the empty date, others Nil).
    Value Get(const Value &column) const;
    Value GetField(const Value &column) const { return Get(column); }
    Value GetNoIVar(std::string_view name) const { return Get(Value(name)); }
    // Replaces the current row's value of the column in memory (no write, no event);
    // changes nothing for a name no column bears or when there is no row.
    void SetNoIVar(std::string_view name, const Value &value);
    // The current row array itself; Nil on an empty set.
    Value GetRow();
    // {prefix + column name, Get(i)} for every column, in column order.
    NamedValues GetData(std::string_view prefix = {}) const;

    // Value of column `column` of row `row`, both from 1, without moving the current row:
    // how a grid reads the rows it draws. On an empty set row 1 is the placeholder.
    // Nil outside the rows or the columns.
    Value cell(int row, int column) const;

    // A block for a grid column: column `column` of the current row (of the placeholder
    // when there are no rows). Its one argument is ignored.
    dravlink::Block Block(int column);
    // A block for a logical column: `idle` for Nil, `yes` for true, `no` for false.
    static constexpr int ImgIdle = 22;
    static constexpr int ImgTrue = 21;
    static constexpr int ImgFalse = 20;
    dravlink::Block ImgBlock(int column, int idle = ImgIdle, int yes = ImgTrue, int no = ImgFalse);

    // Columns.
    int ColCount() const { return static_cast<int>(m_names.size()); }
    // The name of column n (from 1); "" out of range.
    std::string ColName(int n) const;
    // The column named `name` (any ASCII case), from 1; 0 when none.
    int ColPos(std::string_view name) const;
    // One entry per column {name, type letter, length, decimals[, blank]}: the set's own array.
    Value Structure() const { return m_struct ? Value(m_struct) : Value(); }
    // The type letter of column n ("" out of range).
    std::string ColType(int n) const;

    // Sorts the rows in place by a column (name or number) ascending, or descending when
    // `order` begins with "DES"; rows with equal keys keep their order. Then GoTop().
    // Returns the sort column, which Seek searches; 0 (nothing sorted, cursor kept) when
    // no column matches.
    int IndexOn(const Value &column, std::string_view order = "ASCENDING");
    // Makes current the first row whose sort column equals `key` exactly (texts in length
    // too). Without a sort column shows "Nema aktivnog indeksa u DataSet-u !".
    // Returns Found(); never touches bof and eof.
    bool Seek(const Value &key);

    // HandleEvent(DataSetEvent, code) of every listener, in registration order.
    void SendEvent(int code);
    void Export() {}

    // Public members.
    // All rows (the row arrays themselves, in a new outer array); {Blank} on an empty set.
    Value Data();
    // Replaces the rows by the arrays of `rows` (an element that is no array becomes an
    // empty row); RowCount() follows, row 1 becomes current.
    void setData(const Value &rows);
    int Idx() const { return m_idx; }
    void setIdx(int idx) { m_idx = idx; }
    // The listener list: code registers a listener by appending it.
    const ArrayPtr &RegisterEvent() const { return m_listeners; }
    void setRegisterEvent(const Value &listeners);
    // The blank row (the placeholder of an empty set).
    Value Blank() const { return m_blank ? Value(m_blank) : Value(); }
    // Column names in column order.
    const std::vector<std::string> &Column() const { return m_names; }

    // Object: the public members, then the columns (oDs:naziv); methods by name.
    Value get(std::string_view name) override;
    bool set(std::string_view name, const Value &v) override;
    Value call(std::string_view method, const std::vector<Value> &args) override;

protected:
    DataSet();

    // A row: its array, or (values empty) a position in the class's own source, whose
    // cells sourceCell converts when they are read.
    struct Row
    {
        ArrayPtr values;
        uint32_t source = 0;
    };

    virtual Value sourceCell(uint32_t source, int column) const;
    virtual ArrayPtr sourceRow(uint32_t source) const;

    // Message box of Seek without a sort column; THash shows it without a title.
    virtual std::string seekTitle() const { return "Paznja"; }

    // Columns: Struct entries {name, letter, length, decimals[, blank]} and the blank row.
    void setColumns(ArrayPtr structure, ArrayPtr blank);
    void clearColumns();
    // Rows: replaces all rows; with none, the placeholder. Row 1 current (GoTop).
    void setRows(std::vector<Row> rows);
    // Rows 1 .. count read from sources 0 .. count - 1, in that order. No row is held
    // until the order changes (sort, append, delete): a loaded set costs nothing per row.
    void setSourceRows(int count);
    void clearRows();
    // The array of row `row` (1 .. RowCount()), converted and kept on first use.
    ArrayPtr rowArray(int row);
    // Appends `values` as the last row and makes it current (GoBottom).
    void appendRow(ArrayPtr values);
    // Puts `values` in place of row `row`.
    void replaceRow(int row, ArrayPtr values);
    // Removes the current row: the next row becomes current, or the new last row.
    void removeCurrentRow();
    // Back to a new object's state: no columns, no rows, Idx 1, marks false, no
    // listeners, not created.
    void resetState();
    void setCreated(bool created) { m_created = created; }
    void setMarks(bool bof, bool eof) { m_bof = bof; m_eof = eof; }
    // Element `i` (0-based) of an array, Nil when absent.
    static Value element(const ArrayPtr &a, size_t i);
    // The empty value of a type letter as Get gives it on an empty set.
    static Value emptyValueOfLetter(std::string_view letter);

private:
    Value currentOrPlaceholder(int column) const;
    // Gives every row of source-ordered rows its entry in m_data.
    void indexRows();

    ArrayPtr m_blank;
    ArrayPtr m_struct;
    std::vector<std::string> m_names;
    std::vector<std::string> m_letters;
    bool m_created = false;
    int m_curTuple = 0;
    int m_rows = 0;
    bool m_eof = false;
    bool m_bof = false;
    bool m_found = false;
    std::vector<Row> m_data;
    // Rows still in source order (setSourceRows): m_data is empty, and the rows handed
    // out or replaced so far are kept here by their index.
    bool m_inSourceOrder = false;
    std::unordered_map<int, ArrayPtr> m_heldRows;
    int m_idx = 1;
    ArrayPtr m_listeners;
};

using DataSetPtr = std::shared_ptr<DataSet>;

} // namespace dravlink
