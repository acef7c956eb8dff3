/*
 * Keeps a set of rows with a cursor counted from 1, named columns, an active index column and a
 * list of listeners. Rows start either as arrays of their own or as numbers into a source, read
 * through sourceCell and sourceRow. While source rows are in their original order no row list
 * exists, and changed rows sit in a map beside it; sorting, appending or removing first builds the
 * list with indexRows. Cell reads go through cell, which hides these forms, and get, set and call
 * reach the same methods by name.
 */
#include "dravlink/dataset.h"

#include "dravlink/host.h"

#include <algorithm>
#include <numeric>

namespace dravlink {

namespace {

Value argument(const std::vector<Value> &args, size_t i)
{
    return i < args.size() ? args[i] : Value();
}

// The fallback also stands in for an argument that is present but not a number.
int64_t intArgument(const std::vector<Value> &args, size_t i, int64_t fallback)
{
    Value v = argument(args, i);
    return v.isNumber() ? v.toInt() : fallback;
}

Value pairsValue(const NamedValues &pairs)
{
    Array elements;
    elements.reserve(pairs.size());
    for (const auto &[name, value] : pairs)
        elements.push_back(Value::array({Value(name), value}));
    return Value::array(std::move(elements));
}

} // namespace

std::shared_ptr<DataSetListener> DataSetListener::New(Handler handler)
{
    return std::make_shared<DataSetListener>(std::move(handler));
}

// Answers HandleEvent alone, with the kind of event first and its code second; other names do
// nothing and give an empty Value.
Value DataSetListener::call(std::string_view method, const std::vector<Value> &args)
{
    if (sameName(method, "HandleEvent") && m_handler)
        m_handler(static_cast<int>(intArgument(args, 0, 0)), static_cast<int>(intArgument(args, 1, 0)));
    return Value();
}

DataSet::DataSet()
    : m_blank(std::make_shared<Array>())
    , m_struct(std::make_shared<Array>())
    , m_listeners(std::make_shared<Array>())
{
}

DataSet::~DataSet() = default;

void DataSet::Destroy()
{
    m_data.clear();
    m_data.shrink_to_fit();
    m_inSourceOrder = false;
    m_heldRows.clear();
    m_rows = 0;
    m_curTuple = 0;
    m_eof = m_bof = m_found = false;
    m_created = false;
    clearColumns();
    // A fresh list: whoever still holds the old one no longer reaches the set.
    m_listeners = std::make_shared<Array>();
}

// Unlike Destroy, this also puts the index back to column 1, so Seek works on the first column
// without an IndexOn.
void DataSet::resetState()
{
    clearColumns();
    clearRows();
    m_idx = 1;
    m_eof = m_bof = m_found = false;
    m_created = false;
    m_listeners = std::make_shared<Array>();
}

// Navigation ------------------------------------------------------------------------------

void DataSet::GoTop()
{
    // On rows, Bof is true while the cursor stands on row 1, not before it. An empty set has the
    // cursor at 0 with Bof and Eof both true, so loops in either direction end at once.
    if (m_rows > 0) {
        m_curTuple = 1;
        m_bof = true;
        m_eof = false;
        m_found = true;
    } else {
        m_curTuple = 0;
        m_bof = m_eof = true;
        m_found = false;
    }
}

// Eof is set with the cursor on the last row, which can still be read; there is no position past
// the end.
void DataSet::GoBottom()
{
    if (m_rows > 0) {
        m_curTuple = m_rows;
        m_bof = false;
        m_eof = true;
        m_found = true;
    } else {
        GoTop();
    }
}

// A row out of range ends at the nearest end with its flag set. A row in range clears both flags,
// even when it is the first or the last.
void DataSet::GoTo(int64_t row)
{
    if (row < 1) {
        GoTop();
    } else if (row > m_rows) {
        GoBottom();
    } else {
        m_curTuple = static_cast<int>(row);
        m_bof = m_eof = false;
        m_found = true;
    }
}

// Returns the rows really moved. On row 8 of 10, Skip(5) aims at 13, moves 2 to row 10 and sets
// Eof; Skip(2) reaches the same row with Eof false. So Eof tells that a move was cut short, and a
// loop must test it after the Skip.
int DataSet::Skip(int64_t n)
{
    if (m_rows == 0)
        return 0;
    int64_t target = static_cast<int64_t>(m_curTuple) + n;
    int64_t moved;
    if (target < 1) {
        moved = 1 - m_curTuple;
        m_found = true;
        m_bof = true;
        m_eof = false;
    } else if (target > m_rows) {
        moved = m_rows - m_curTuple;
        m_found = true;
        m_bof = false;
        m_eof = true;
    } else {
        moved = n;
        m_found = true;
        m_bof = m_eof = false;
    }
    m_curTuple += static_cast<int>(moved);
    return static_cast<int>(moved);
}

int DataSet::Skipper(const Decimal &n)
{
    if (m_rows == 0)
        return 0;
    return Skip((n * 100 / Decimal(m_rows)).toInt64());
}

// The cursor as a whole percentage of the rows, cut down: row 3 of 8 gives 37. The product is made
// in 64 bits because a large row number times 100 would not fit an int.
int DataSet::Position() const
{
    if (m_rows == 0)
        return 0;
    return static_cast<int>(static_cast<int64_t>(RecNo()) * 100 / m_rows);
}

// Turns a percentage into a row: 50 of 8 rows is row 4, 0 is held to row 1 and 150 to row 8. Bof,
// Eof and Found stay as they were.
int DataSet::GoPosition(const Decimal &percent)
{
    if (m_rows == 0) {
        m_curTuple = 0;
        return 0;
    }
    int64_t row = (Decimal(m_rows) * percent / 100).toInt64();
    // Row 0 (or less) would leave the cursor on no row at all.
    m_curTuple = static_cast<int>(std::clamp<int64_t>(row, 1, m_rows));
    return m_curTuple;
}

// Access ----------------------------------------------------------------------------------

Value DataSet::element(const ArrayPtr &a, size_t i)
{
    // A missing array or one shorter than the columns reads as empty Values, so callers need not
    // check a row's length.
    return a && i < a->size() ? (*a)[i] : Value();
}

Value DataSet::emptyValueOfLetter(std::string_view letter)
{
    if (letter == "C" || letter == "M")
        return Value("");
    if (letter == "N")
        return Value(0);
    if (letter == "D")
        return Value(Date());
    return Value();
}

Value DataSet::sourceCell(uint32_t, int) const
{
    return Value();
}

ArrayPtr DataSet::sourceRow(uint32_t) const
{
    return std::make_shared<Array>();
}

// The one place that knows how a row is stored. An empty set answers for row 1 with the blank
// placeholder; other positions out of range give an empty Value.
Value DataSet::cell(int row, int column) const
{
    if (column < 1 || column > ColCount())
        return Value();
    if (m_rows == 0)
        return row == 1 ? element(m_blank, static_cast<size_t>(column - 1)) : Value();
    if (row < 1 || row > m_rows)
        return Value();
    if (m_inSourceOrder) {
        // Held rows come before the source, or changes made by SetNoIVar and replaceRow would not
        // be seen.
        if (!m_heldRows.empty()) {
            const auto held = m_heldRows.find(row - 1);
            if (held != m_heldRows.end())
                return element(held->second, static_cast<size_t>(column - 1));
        }
        return sourceCell(static_cast<uint32_t>(row - 1), column);
    }
    const Row &r = m_data[static_cast<size_t>(row - 1)];
    if (r.values)
        return element(r.values, static_cast<size_t>(column - 1));
    return sourceCell(r.source, column);
}

Value DataSet::currentOrPlaceholder(int column) const
{
    return cell(m_rows == 0 ? 1 : m_curTuple, column);
}

// Takes a column by name or number. An unknown one gives the text "NIL", and an argument that is
// neither text nor number an empty Value. The range is tested on the Decimal before it is narrowed
// to int, so a huge number cannot turn into a valid column.
Value DataSet::Get(const Value &column) const
{
    int pos;
    if (column.isText())
        pos = ColPos(column.toText());
    else if (column.isNumber())
        pos = column.toNumber() >= Decimal(1) && column.toNumber() <= Decimal(ColCount())
            ? static_cast<int>(column.toInt())
            : 0;
    else
        return Value();
    if (pos < 1)
        return Value("NIL");
    // Without rows the value comes from the column's type letter, not from the placeholder: "N"
    // gives 0, "C" and "M" empty text.
    if (m_rows == 0)
        return emptyValueOfLetter(m_letters[static_cast<size_t>(pos - 1)]);
    return cell(m_curTuple, pos);
}

// Changes the row in memory. rowArray fetches a source row into an array on first use, and from
// then on cell reads that array instead of the source. An unknown name is ignored without a
// message.
void DataSet::SetNoIVar(std::string_view name, const Value &value)
{
    int pos = ColPos(name);
    // Without a row there is only the placeholder, which must stay blank.
    if (pos < 1 || m_rows == 0)
        return;
    ArrayPtr row = rowArray(m_curTuple);
    if (row->size() < static_cast<size_t>(ColCount()))
        row->resize(static_cast<size_t>(ColCount()));
    (*row)[static_cast<size_t>(pos - 1)] = value;
}

Value DataSet::GetRow()
{
    if (m_rows == 0)
        return Value();
    return Value(rowArray(m_curTuple));
}

NamedValues DataSet::GetData(std::string_view prefix) const
{
    NamedValues pairs;
    pairs.reserve(m_names.size());
    for (int i = 1; i <= ColCount(); ++i)
        pairs.emplace_back(std::string(prefix) + m_names[static_cast<size_t>(i - 1)], Get(Value(i)));
    return pairs;
}

// The block reads the row that is current when it is called, not when it was made. It holds the
// set weakly, so it does not keep it alive, and gives an empty Value once the set is gone. The set
// must be owned by a shared_ptr for this to work.
dravlink::Block DataSet::Block(int column)
{
    std::weak_ptr<Object> weak = weak_from_this();
    return [weak, column](const std::vector<Value> &) {
        auto self = std::static_pointer_cast<DataSet>(weak.lock());
        return self ? self->currentOrPlaceholder(column) : Value();
    };
}

dravlink::Block DataSet::ImgBlock(int column, int idle, int yes, int no)
{
    std::weak_ptr<Object> weak = weak_from_this();
    return [weak, column, idle, yes, no](const std::vector<Value> &) {
        auto self = std::static_pointer_cast<DataSet>(weak.lock());
        Value v = self ? self->currentOrPlaceholder(column) : Value();
        // Anything but a logical, an empty value included, shows the idle image.
        if (!v.isLogical())
            return Value(idle);
        return Value(v.toBool() ? yes : no);
    };
}

// Columns ---------------------------------------------------------------------------------

std::string DataSet::ColName(int n) const
{
    return n >= 1 && n <= ColCount() ? m_names[static_cast<size_t>(n - 1)] : std::string();
}

// The first match wins, so the second of two columns with the same name can be reached by number
// only.
int DataSet::ColPos(std::string_view name) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
        if (sameName(m_names[i], name))
            return static_cast<int>(i) + 1;
    return 0;
}

std::string DataSet::ColType(int n) const
{
    return n >= 1 && n <= ColCount() ? m_letters[static_cast<size_t>(n - 1)] : std::string();
}

// Each entry of the structure has the name first and the type letter second. Names and letters are
// filled together, since one column position indexes both. Null arguments become empty arrays, so
// m_struct and m_blank are not null afterwards.
void DataSet::setColumns(ArrayPtr structure, ArrayPtr blank)
{
    m_struct = structure ? std::move(structure) : std::make_shared<Array>();
    m_blank = blank ? std::move(blank) : std::make_shared<Array>();
    m_names.clear();
    m_letters.clear();
    for (const Value &entry : *m_struct) {
        m_names.push_back(entry.at(0).toText());
        m_letters.push_back(entry.at(1).toText());
    }
}

void DataSet::clearColumns()
{
    setColumns(nullptr, nullptr);
}

// Sort and search -------------------------------------------------------------------------

int DataSet::IndexOn(const Value &column, std::string_view order)
{
    // Cleared first: an unknown column leaves the set without an active index and its rows
    // unsorted, and Seek then says so.
    m_idx = 0;
    if (column.isText())
        m_idx = ColPos(column.toText());
    else if (column.isNumber() && column.toNumber() >= Decimal(1)
             && column.toNumber() <= Decimal(ColCount()))
        m_idx = static_cast<int>(column.toInt());
    if (m_idx <= 0)
        return m_idx;
    // Rows in source order have no list to rearrange, so it is built before the sort.
    indexRows();

    bool descending = toUpper(order.substr(0, 3)) == "DES";
    std::vector<Value> keys;
    keys.reserve(m_data.size());
    for (int row = 1; row <= m_rows; ++row)
        keys.push_back(cell(row, m_idx));
    std::vector<size_t> order_(m_data.size());
    std::iota(order_.begin(), order_.end(), size_t(0));
    // Sorts positions over keys read once, not the rows themselves. Equal keys keep their present
    // order in both directions, because descending turns the comparison round instead of reversing
    // the result; sorting by a second column and then a first therefore orders by both.
    std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
        int c = Value::compare(keys[a], keys[b]);
        return descending ? c > 0 : c < 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(m_data.size());
    for (size_t i : order_)
        sorted.push_back(std::move(m_data[i]));
    m_data = std::move(sorted);
    GoTop();
    return m_idx;
}

bool DataSet::Seek(const Value &key)
{
    if (m_idx <= 0) {
        host::messageBox(seekTitle(), "Nema aktivnog indeksa u DataSet-u !");
        return m_found;
    }
    // Goes through the rows from the top and stops at the first equal value, so it does not depend
    // on the rows being sorted. When nothing matches, the cursor stays where it was and Found
    // becomes false.
    for (int row = 1; row <= m_rows; ++row) {
        if (cell(row, m_idx) == key) {
            m_found = true;
            m_curTuple = row;
            return true;
        }
    }
    m_found = false;
    return false;
}

// Events ----------------------------------------------------------------------------------

void DataSet::SendEvent(int code)
{
    // A listener may register another one, or destroy the set, while it is told.
    Array listeners = *m_listeners;
    for (const Value &listener : listeners)
        if (listener.isObject())
            listener.toObject()->call("HandleEvent", {Value(DataSetEvent), Value(code)});
}

// Replaces the whole list; a value that is not an array leaves the set with no listeners.
void DataSet::setRegisterEvent(const Value &listeners)
{
    m_listeners = listeners.isArray() ? listeners.toArray() : std::make_shared<Array>();
}

// Rows ------------------------------------------------------------------------------------

Value DataSet::Data()
{
    Array rows;
    if (m_rows == 0) {
        // An empty set with columns gives one blank row, so the array's length is not the row
        // count in that case.
        if (ColCount() > 0)
            rows.push_back(Value(m_blank));
        return Value::array(std::move(rows));
    }
    // Reading the rows out this way puts an array in memory for each of them, so on a large source
    // it costs far more than reading cells.
    indexRows();
    rows.reserve(m_data.size());
    for (int row = 1; row <= m_rows; ++row)
        rows.push_back(Value(rowArray(row)));
    return Value::array(std::move(rows));
}

void DataSet::setData(const Value &rows)
{
    std::vector<Row> data;
    if (rows.isArray()) {
        data.reserve(rows.size());
        // An element that is not an array becomes an empty row, which keeps the row count and the
        // positions of the others.
        for (const Value &r : *rows.toArray())
            data.push_back(Row{r.isArray() ? r.toArray() : std::make_shared<Array>(), 0});
    }
    setRows(std::move(data));
}

// Replaces the rows whatever form they had. The count is set before GoTop, which decides by it
// where the cursor goes.
void DataSet::setRows(std::vector<Row> rows)
{
    m_inSourceOrder = false;
    m_heldRows.clear();
    m_data = std::move(rows);
    m_rows = static_cast<int>(m_data.size());
    GoTop();
}

void DataSet::setSourceRows(int count)
{
    // The old index goes back to the system, not into the next one's way.
    std::vector<Row>().swap(m_data);
    m_heldRows.clear();
    m_rows = std::max(count, 0);
    m_inSourceOrder = m_rows > 0;
    GoTop();
}

// Leaves source order: entry i points at source row i, and held rows move into their entries under
// the same zero-based number. Calling it again does nothing, so methods that need the list can
// call it freely.
void DataSet::indexRows()
{
    if (!m_inSourceOrder)
        return;
    m_inSourceOrder = false;
    m_data.resize(static_cast<size_t>(m_rows));
    for (size_t i = 0; i < m_data.size(); ++i)
        m_data[i].source = static_cast<uint32_t>(i);
    for (auto &[index, values] : m_heldRows)
        m_data[static_cast<size_t>(index)].values = std::move(values);
    m_heldRows.clear();
}

void DataSet::clearRows()
{
    m_data.clear();
    m_inSourceOrder = false;
    m_heldRows.clear();
    m_rows = 0;
    m_curTuple = 0;
}

// Gives the row's array, fetching it from the source once and keeping it for later changes. The
// row must lie between 1 and the row count; it is not checked here.
ArrayPtr DataSet::rowArray(int row)
{
    if (m_inSourceOrder) {
        ArrayPtr &held = m_heldRows[row - 1];
        if (!held)
            held = sourceRow(static_cast<uint32_t>(row - 1));
        return held;
    }
    Row &r = m_data[static_cast<size_t>(row - 1)];
    if (!r.values)
        r.values = sourceRow(r.source);
    return r.values;
}

// The new row has no place in the source, so the list must exist first. The values must not be
// null: such an entry would read as source row 0.
void DataSet::appendRow(ArrayPtr values)
{
    indexRows();
    m_data.push_back(Row{std::move(values), 0});
    m_rows = static_cast<int>(m_data.size());
    GoBottom();
}

void DataSet::replaceRow(int row, ArrayPtr values)
{
    if (row < 1 || row > m_rows)
        return;
    // The number of rows and their order stay the same, so holding the new values is enough and no
    // list is built.
    if (m_inSourceOrder)
        m_heldRows[row - 1] = std::move(values);
    else
        m_data[static_cast<size_t>(row - 1)] = Row{std::move(values), 0};
}

void DataSet::removeCurrentRow()
{
    if (m_rows <= 0 || m_curTuple < 1 || m_curTuple > m_rows)
        return;
    if (m_rows == 1) {
        clearRows();
        GoTop();
        return;
    }
    indexRows();
    m_data.erase(m_data.begin() + (m_curTuple - 1));
    m_rows = static_cast<int>(m_data.size());
    // The cursor keeps its number and so lands on the following row: removing row 3 of 5 leaves it
    // on the old row 4. Removing the last one steps back to the new last row; without this, GoTo
    // would see a row past the end and set Eof.
    if (m_curTuple > m_rows)
        m_curTuple = m_rows;
    GoTo(m_curTuple);
}

// Object ----------------------------------------------------------------------------------

Value DataSet::get(std::string_view name)
{
    // These names come before the columns, so a column called Data or Idx has to be read with Get.
    if (sameName(name, "Data"))
        return Data();
    if (sameName(name, "Idx"))
        return Value(m_idx);
    if (sameName(name, "RegisterEvent"))
        return Value(m_listeners);
    return GetNoIVar(name);
}

// Setting Idx picks the column for Seek without sorting. True comes back even for an unknown name,
// which SetNoIVar ignores.
bool DataSet::set(std::string_view name, const Value &v)
{
    if (sameName(name, "Data"))
        setData(v);
    else if (sameName(name, "Idx"))
        m_idx = static_cast<int>(v.toInt());
    else if (sameName(name, "RegisterEvent"))
        setRegisterEvent(v);
    else
        SetNoIVar(name, v);
    return true;
}

// Calls a method by its name. Missing arguments arrive as empty Values or take a default, as Skip
// does with 1, and a name not listed gives an empty Value, not an error.
Value DataSet::call(std::string_view m, const std::vector<Value> &args)
{
    auto is = [m](const char *name) { return sameName(m, name); };
    Value a0 = argument(args, 0);
    if (is("Destroy")) {
        Destroy();
        return Value();
    }
    if (is("Empty"))
        return Value(Empty());
    if (is("Delete"))
        return Value(Delete());
    if (is("ReFresh")) {
        ReFresh();
        return Value();
    }
    if (is("RefreshCurrent"))
        return Value(RefreshCurrent());
    if (is("Zap"))
        return Value(Zap());
    if (is("GoTop")) {
        GoTop();
        return Value();
    }
    if (is("GoBottom")) {
        GoBottom();
        return Value();
    }
    if (is("GoTo")) {
        GoTo(a0.toInt());
        return Value();
    }
    if (is("Skip"))
        return Value(Skip(intArgument(args, 0, 1)));
    if (is("Eof"))
        return Value(Eof());
    if (is("Bof"))
        return Value(Bof());
    if (is("Found"))
        return Value(Found());
    if (is("RecNo"))
        return Value(RecNo());
    if (is("Skipper"))
        return Value(Skipper(a0.toNumber()));
    if (is("Position"))
        return Value(Position());
    if (is("GoPosition"))
        return Value(GoPosition(a0.toNumber()));
    if (is("Get") || is("GetField"))
        return Get(a0);
    if (is("GetNoIVar"))
        return GetNoIVar(a0.toText());
    if (is("SetNoIVar")) {
        SetNoIVar(a0.toText(), argument(args, 1));
        return Value();
    }
    if (is("GetData"))
        return pairsValue(GetData(a0.toText()));
    if (is("GetRow"))
        return GetRow();
    if (is("Block"))
        return Value(Block(static_cast<int>(a0.toInt())));
    if (is("ImgBlock"))
        return Value(ImgBlock(static_cast<int>(a0.toInt()), static_cast<int>(intArgument(args, 1, ImgIdle)),
                              static_cast<int>(intArgument(args, 2, ImgTrue)),
                              static_cast<int>(intArgument(args, 3, ImgFalse))));
    if (is("RowCount"))
        return Value(RowCount());
    if (is("ColCount"))
        return Value(ColCount());
    if (is("ColName"))
        return Value(ColName(static_cast<int>(a0.toInt())));
    if (is("ColPos"))
        return Value(ColPos(a0.toText()));
    if (is("Structure"))
        return Structure();
    if (is("IndexOn")) {
        // The direction may be left out; anything that is not text sorts ascending.
        Value order = argument(args, 1);
        return Value(IndexOn(a0, order.isText() ? order.toText() : std::string("ASCENDING")));
    }
    if (is("Seek"))
        return Value(Seek(a0));
    if (is("Export"))
        return Value();
    if (is("SendEvent")) {
        SendEvent(static_cast<int>(a0.toInt()));
        return Value();
    }
    if (is("IsCreated"))
        return Value(IsCreated());
    return Value();
}

} // namespace dravlink
