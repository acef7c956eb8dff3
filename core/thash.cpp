/*
 * Keeps a table in memory, with its columns and rows held by the DataSet base. Init stores the
 * structure and data, and Create builds columns, blank row and rows from its arguments or, where
 * these are nil, from what Init stored. Append and Update fill a separate row first and hand it to
 * the base only when the values fit; the change event follows. Calls by name arrive in call, which
 * passes names it does not handle to DataSet.
 */
#include "core/thash.h"

#include "dravlink/host.h"

namespace kelvora {

using dravlink::Array;
using dravlink::ArrayPtr;
using dravlink::Value;

namespace {

Value argument(const std::vector<Value> &args, size_t i)
{
    return i < args.size() ? args[i] : Value();
}

// A new array of the elements of `v` (none when it is no array); with `deep`, element
// arrays are copied as well.
ArrayPtr copyOf(const Value &v, bool deep)
{
    auto copy = std::make_shared<Array>();
    if (!v.isArray())
        return copy;
    copy->reserve(v.size());
    // The deep copy goes one level down: arrays inside a row's elements are not copied again.
    for (const Value &e : *v.toArray())
        copy->push_back(deep && e.isArray() ? Value(std::make_shared<Array>(*e.toArray())) : e);
    return copy;
}

Value blankOfLetter(const std::string &letter)
{
    if (letter == "C" || letter == "M")
        return Value("");
    if (letter == "N")
        return Value(0);
    if (letter == "D")
        return Value(dravlink::Date());
    if (letter == "L")
        return Value(false);
    if (letter == "B")
        return Value(dravlink::Block([](const std::vector<Value> &) { return Value(); }));
    return Value();
}

// Whether a value of `value`'s type may stand in a column of type `letter`.
bool fitsColumn(const Value &value, const std::string &letter)
{
    // Types must match exactly, except that an M column takes C values. An empty or longer column
    // letter fits nothing.
    char v = value.typeLetter();
    if (letter == "M")
        return v == 'C';
    return letter.size() == 1 && letter[0] == v;
}

std::vector<std::string> textsOf(const Value &array)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < array.size(); ++i)
        texts.push_back(array.at(i).toText());
    return texts;
}

std::vector<Value> valuesOf(const Value &array, size_t count)
{
    std::vector<Value> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(array.at(i));
    return values;
}

} // namespace

std::shared_ptr<THash> THash::New(const Value &structure, const Value &data)
{
    auto h = std::make_shared<THash>();
    h->Init(structure, data);
    return h;
}

THash::THash() = default;

THash &THash::Init(const Value &structure, const Value &data)
{
    resetState();
    m_initStruct = structure.isArray() ? structure : Value::array();
    m_initData = Value(copyOf(data, false));
    return *this;
}

THash &THash::Create(const Value &structure, const Value &data)
{
    // Nil selects what Init stored; any other value that is no array gives an empty list. The deep
    // copy keeps the table's rows apart from the stored ones, so a second Create can start from
    // them again.
    ArrayPtr entries = copyOf(structure.isNil() ? m_initStruct : structure, true);
    ArrayPtr rows = copyOf(data.isNil() ? m_initData : data, true);

    auto blank = std::make_shared<Array>();
    // An entry's second element is its type letter, and a fifth element, when present, is its
    // blank value.
    for (const Value &entry : *entries) {
        // A letter outside the seven still takes its place in the blank row.
        blank->push_back(entry.size() >= 5 ? entry.at(4) : blankOfLetter(entry.at(1).toText()));
    }
    // A second Create starts again from these columns.
    setColumns(entries, blank);

    std::vector<Row> data_;
    data_.reserve(rows->size());
    for (const Value &r : *rows)
        data_.push_back(Row{r.isArray() ? r.toArray() : std::make_shared<Array>(), 0});
    setRows(std::move(data_));
    setCreated(true);
    return *this;
}

void THash::Destroy()
{
    DataSet::Destroy();
    m_initStruct = Value();
    m_initData = Value();
}

// Writes values into the row by column name. It stops at the first value that does not fit and may
// leave earlier ones written, so callers pass a copy and drop it on false.
bool THash::fill(Array &row, const std::vector<std::string> &fields, const std::vector<Value> &values) const
{
    for (size_t p = 0; p < fields.size(); ++p) {
        // Positions count from 1. A name not found is skipped without failing the call, so an
        // Append with unknown names only still adds a blank row.
        int pos = ColPos(fields[p]);
        if (pos < 1)
            continue;
        Value value = p < values.size() ? values[p] : Value();
        if (!fitsColumn(value, ColType(pos))) {
            dravlink::host::messageBox("Paznja", "Pogresna struktura podataka !");
            return false;
        }
        // A row shorter than the column list is widened first: writing column 3 of a one-element
        // row needs index 2.
        if (row.size() < static_cast<size_t>(ColCount()))
            row.resize(static_cast<size_t>(ColCount()));
        row[static_cast<size_t>(pos - 1)] = value;
    }
    return true;
}

bool THash::Append(const std::vector<std::string> &fields, const std::vector<Value> &values)
{
    Value blank = Blank();
    auto row = std::make_shared<Array>(blank.isArray() ? *blank.toArray() : Array());
    if (!fill(*row, fields, values))
        return false;
    appendRow(row);
    SendEvent(dravlink::RowAppended);
    return true;
}

bool THash::Update(const std::vector<std::string> &fields, const std::vector<Value> &values)
{
    // The placeholder is the blank row: it must stay blank.
    if (RowCount() == 0)
        return false;
    // Columns not named keep their old values, and a refused value leaves the current row
    // untouched.
    auto row = std::make_shared<Array>(*rowArray(RecNo()));
    if (!fill(*row, fields, values))
        return false;
    replaceRow(RecNo(), row);
    SendEvent(dravlink::RowUpdated);
    return true;
}

bool THash::Delete()
{
    if (RowCount() < 1 || RecNo() < 1 || RecNo() > RowCount())
        return false;
    removeCurrentRow();
    SendEvent(dravlink::RowDeleted);
    return true;
}

// Rows live in memory, so nothing is read again here; only the event goes out.
void THash::ReFresh()
{
    SendEvent(dravlink::AllReread);
}

bool THash::RefreshCurrent()
{
    SendEvent(dravlink::RowReread);
    return true;
}

bool THash::Zap()
{
    // The marks stay until the next positioning.
    clearRows();
    SendEvent(dravlink::AllDeleted);
    return true;
}

Value THash::call(std::string_view m, const std::vector<Value> &args)
{
    auto is = [m](const char *name) { return dravlink::sameName(m, name); };
    // Both names set up this same object and return it. shared_from_this needs the object to be
    // owned by a shared_ptr, as THash::New makes it.
    if (is("Init") || is("New")) {
        Init(argument(args, 0), argument(args, 1));
        return Value(std::static_pointer_cast<THash>(shared_from_this()));
    }
    if (is("Create")) {
        Create(argument(args, 0), argument(args, 1));
        return Value(std::static_pointer_cast<THash>(shared_from_this()));
    }
    if (is("Append") || is("Update")) {
        std::vector<std::string> fields = textsOf(argument(args, 0));
        // The number of fields sets how many values are read; surplus values are ignored.
        std::vector<Value> values = valuesOf(argument(args, 1), fields.size());
        return Value(is("Append") ? Append(fields, values) : Update(fields, values));
    }
    if (is("RefreshCurrent")) {
        RefreshCurrent();
        return Value();
    }
    if (is("GetData"))
        return DataSet::call(m, {});
    return DataSet::call(m, args);
}

} // namespace kelvora
