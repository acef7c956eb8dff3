/*
 * Gives cursor access to one client-library result: a row position that moves over the rows, and
 * cells converted from the library's text to typed values. TResult::New reads the counts, names
 * and types once, and later calls rely on them. FieldGet is the central path: columnNumber
 * resolves the column, the text comes from the current row and typedValue converts it; GetData,
 * FieldBlock and column reads by name go through it. The cursor methods change only the position
 * and the end marks. After destroy the cells are gone, while the counts and names stay.
 */
#include "dravlink/tresult.h"

#include "dravlink/host.h"
#include "dravlink/tdravlink.h"

#include <cstdint>

namespace dravlink {

// The order matters: handle and result are stored first, then the counts, because GetFieldNames
// loops over m_cols and asks the library for each name. The constructor is private, so the object
// is made with new rather than make_shared. From here on the object owns the client result and
// clears it in destroy.
TResultPtr TResult::New(const std::shared_ptr<TDravlink> &connection, pg_result *result,
                        const TypeTable &types, PqHandle handle)
{
    TResultPtr r(new TResult);
    r->m_handle = std::move(handle);
    r->m_connection = connection;
    r->m_result = result;
    PqLibrary *h = r->m_handle.get();
    r->m_rows = PQNTUPLES(h, result);
    r->m_cols = PQNFIELDS(h, result);
    r->m_curTuple = 0;
    // An empty result starts with both end marks set; otherwise the cursor stands on row 0 with
    // neither.
    r->m_eof = r->m_rows == 0;
    r->m_bof = r->m_rows == 0;
    r->m_fieldNames = r->GetFieldNames();
    r->m_getTpl = pqGetValueFunction(h);
    // Types and conversions are filled together, one entry per column, or both stay empty.
    // FieldGet tests m_fieldTypes and then indexes m_conversions, so the two must keep the same
    // length.
    if (!types.empty()) {
        r->m_fieldTypes.reserve(r->m_cols);
        for (int i = 0; i < r->m_cols; ++i)
            r->m_fieldTypes.push_back(typeNameOf(types, r->ftype(i)));
        for (const std::string &type : r->m_fieldTypes)
            r->m_conversions.push_back(cellConversion(type));
    }
    return r;
}

TResult::~TResult()
{
    destroy();
}

// The result is cleared before the handle is let go, since PQCLEAR needs the library that the
// handle keeps loaded. The null m_result makes a second call, such as the destructor's, skip the
// clearing. m_rows is not reset, so exist() answers as before.
void TResult::destroy()
{
    if (m_result) {
        PQCLEAR(m_handle.get(), m_result);
        m_result = nullptr;
    }
    // Nothing of the client library is used after this.
    m_getTpl = nullptr;
    m_handle.reset();
}

// Names are compared with the stored lower-case names, and the first match wins when two columns
// share a name. Numbers are checked as 64-bit values before narrowing, so a huge number gives 0
// instead of wrapping into the valid range. Any other kind of value also gives 0.
int TResult::columnNumber(const Value &column) const
{
    if (column.isText()) {
        const std::string &name = column.toText();
        for (size_t i = 0; i < m_fieldNames.size(); ++i)
            if (sameName(m_fieldNames[i], name))
                return static_cast<int>(i) + 1;
        return 0;
    }
    if (column.isNumber()) {
        int64_t n = column.toInt();
        return n >= 1 && n <= m_cols ? static_cast<int>(n) : 0;
    }
    return 0;
}

// An unknown column is reported before the rows are looked at, so the box appears for an empty
// result too. With no rows the answer is the type's empty value, such as 0 or false. A cursor
// outside the rows, or a destroyed result, converts an empty text instead. Without a type table
// the raw text is returned.
Value TResult::FieldGet(const Value &column)
{
    int n = columnNumber(column);
    if (n <= 0) {
        host::messageBox("Paznja", "Trazeno polje ne postoji [" + column.toDisplay() + "] !");
        return Value();
    }
    bool typed = !m_fieldTypes.empty();
    if (m_rows == 0)
        return typed ? emptyValueOfType(m_fieldTypes[n - 1]) : Value();
    // The text is read where the client library keeps it, without a copy.
    const char *text = m_getTpl && m_result && m_curTuple >= 0 && m_curTuple < m_rows
                           ? m_getTpl(m_result, m_curTuple, n - 1)
                           : nullptr;
    std::string_view s = text ? std::string_view(text) : std::string_view();
    if (!typed)
        return Value(s);
    return typedValue(m_conversions[n - 1], s);
}

// Unlike FieldGet this shows no box. Columns count from 1 here and from 0 in getValue, hence n -
// 1.
std::string TResult::FieldValue(const Value &column)
{
    int n = columnNumber(column);
    return n > 0 ? getValue(m_curTuple, n - 1) : std::string();
}

NamedValues TResult::GetData()
{
    NamedValues pairs;
    pairs.reserve(m_cols);
    // FieldGet counts columns from 1 and fname from 0, so column 1 is named by fname(0).
    for (int i = 1; i <= m_cols; ++i)
        pairs.emplace_back(fname(i - 1), FieldGet(Value(i)));
    return pairs;
}

// Rows and column are checked once, when the block is made; the name is looked up again at each
// run. The block holds only a weak reference, so it does not keep the result alive, and it gives
// "" once the result object is gone.
Block TResult::FieldBlock(const std::string &name)
{
    int n = m_rows > 0 ? columnNumber(Value(name)) : 0;
    if (n <= 0)
        return [](const std::vector<Value> &) { return Value(""); };
    std::weak_ptr<TResult> weak = std::static_pointer_cast<TResult>(shared_from_this());
    return [weak, name](const std::vector<Value> &) {
        TResultPtr self = weak.lock();
        return self ? self->FieldGet(Value(name)) : Value("");
    };
}

std::vector<std::string> TResult::GetFieldNames()
{
    std::vector<std::string> names;
    names.reserve(m_cols);
    for (int i = 0; i < m_cols; ++i)
        names.push_back(toLower(fname(i)));
    return names;
}

// With no rows the position becomes -1, which getValue answers with an empty text.
void TResult::GoTop()
{
    if (m_rows > 0) {
        m_curTuple = 0;
        m_eof = false;
    } else {
        m_curTuple = -1;
        m_eof = true;
    }
    m_bof = false;
}

void TResult::GoBottom()
{
    m_curTuple = m_rows - 1;
    m_eof = false;
    m_bof = false;
}

// A number outside the rows leaves the position alone and only sets an end mark. With 10 rows,
// GoTo(10) sets the end mark and returns the row that was current before. A value that is not a
// number changes nothing.
int TResult::GoTo(const Value &row)
{
    if (!row.isNumber())
        return m_curTuple;
    int64_t n = row.toInt();
    if (n >= 0 && n <= m_rows - 1) {
        m_curTuple = static_cast<int>(n);
        m_eof = false;
        m_bof = false;
    } else if (n < 0) {
        m_eof = false;
        m_bof = true;
    } else {
        m_eof = true;
        m_bof = false;
    }
    return m_curTuple;
}

// The target is computed in 64 bits so that a large n cannot overflow. With 10 rows and the cursor
// on row 7, Skip(5) aims at 12, moves 2 to row 9 and sets m_eof; Skip(-9) aims at -2, moves -7 to
// row 0 and sets m_bof. Landing exactly on the first or last row sets no mark, so a loop ends only
// when it tries to step past the last row.
int TResult::Skip(int n)
{
    int c = m_curTuple;
    int moved;
    if (m_rows == 0) {
        m_eof = true;
        m_bof = true;
        return 0;
    }
    if (static_cast<int64_t>(c) + n < 0) {
        moved = -c;
        m_eof = false;
        m_bof = true;
    } else if (static_cast<int64_t>(c) + n > m_rows - 1) {
        moved = m_rows - 1 - c;
        m_eof = true;
        m_bof = false;
    } else {
        moved = n;
        m_eof = false;
        m_bof = false;
    }
    m_curTuple = c + moved;
    return moved;
}

// Rows count from 0, so row 5 of 20 gives 25 and the last row gives 95, not 100. RecNo() becomes a
// Decimal first, which keeps the division from dropping the fraction.
Decimal TResult::Position() const
{
    if (m_rows == 0)
        return Decimal();
    return Decimal(RecNo()) * 100 / m_rows;
}

// The reverse of Position: 25 percent of 20 rows is row 5. 100 percent computes row 20 and is
// pulled back to row 19. With no rows the result is -1. The end marks stay as they were.
int TResult::GoPosition(const Decimal &percent)
{
    int64_t row = (Decimal(m_rows) * percent / 100).toInt64();
    if (row > m_rows - 1)
        row = m_rows - 1;
    // Below the first row there is none to stand on.
    if (row < 0 && m_rows > 0)
        row = 0;
    m_curTuple = static_cast<int>(row);
    return m_curTuple;
}

std::string TResult::fname(int column)
{
    return _XBPPGDEREF(PQFNAME(m_handle.get(), m_result, column));
}

int TResult::fnumber(const std::string &name)
{
    return PQFNUMBER(m_handle.get(), m_result, name.c_str());
}

unsigned int TResult::ftype(int column)
{
    return PQFTYPE(m_handle.get(), m_result, column);
}

int TResult::fmod(int column)
{
    return PQFMOD(m_handle.get(), m_result, column);
}

int TResult::fsize(int column)
{
    return PQFSIZE(m_handle.get(), m_result, column);
}

std::string TResult::getValue(int row, int column)
{
    // Outside the result the client library has no text (and would complain about it).
    if (!m_getTpl || !m_result || row < 0 || row >= m_rows || column < 0 || column >= m_cols)
        return std::string();
    return _XBPPGDEREF(m_getTpl(m_result, row, column));
}

int TResult::getLength(int row, int column)
{
    return PQGETLENGTH(m_handle.get(), m_result, row, column);
}

bool TResult::getIsNULL(int row, int column)
{
    return PQGETISNULL(m_handle.get(), m_result, row, column) == 1;
}

bool TResult::binaryTuples()
{
    return PQBINARYTUPLES(m_handle.get(), m_result) == 1;
}

std::string TResult::cmdStatus()
{
    return _XBPPGDEREF(PQCMDSTATUS(m_handle.get(), m_result));
}

std::string TResult::cmdTuples()
{
    return _XBPPGDEREF(PQCMDTUPLES(m_handle.get(), m_result));
}

unsigned int TResult::oidValue()
{
    return PQOIDVALUE(m_handle.get(), m_result);
}

std::string TResult::oidStatus()
{
    return _XBPPGDEREF(PQOIDSTATUS(m_handle.get(), m_result));
}

int TResult::resultStatus()
{
    return PQRESULTSTATUS(m_handle.get(), m_result);
}

std::string TResult::resStatus(int status)
{
    return _XBPPGDEREF(PQRESSTATUS(m_handle.get(), status));
}

std::string TResult::resultErrorMessage()
{
    return _XBPPGDEREF(PQRESULTERRORMESSAGE(m_handle.get(), m_result));
}

const char *TResult::resultErrorField(int field)
{
    return PQRESULTERRORFIELD(m_handle.get(), m_result, field);
}

// The connection is held weakly, so it may already be gone; then there is no result to give. The
// escape functions below answer an empty text in that case.
TResultPtr TResult::makeEmptyPGResult(int status)
{
    TDravlinkPtr c = connID();
    return c ? c->makeEmptyPGResult(status) : nullptr;
}

std::string TResult::escapeString(const std::string &text)
{
    TDravlinkPtr c = connID();
    return c ? c->escapeString(text) : std::string();
}

std::string TResult::escapeBytea(const std::string &bytes)
{
    TDravlinkPtr c = connID();
    return c ? c->escapeBytea(bytes) : std::string();
}

std::string TResult::unescapeBytea(const std::string &text)
{
    TDravlinkPtr c = connID();
    return c ? c->unescapeBytea(text) : std::string();
}

namespace {

Value textArray(const std::vector<std::string> &texts)
{
    Array a;
    a.reserve(texts.size());
    for (const std::string &t : texts)
        a.emplace_back(t);
    return Value::array(std::move(a));
}

// Hands a pointer to callers by name as a plain number; a null pointer becomes Nil.
Value address(const void *p)
{
    return p ? Value(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p))) : Value();
}

// A missing argument reads as Nil, so the calls by name need no count check.
Value arg(const std::vector<Value> &args, size_t i)
{
    return i < args.size() ? args[i] : Value();
}

int intArg(const std::vector<Value> &args, size_t i, int fallback = 0)
{
    Value v = arg(args, i);
    return v.isNumber() ? static_cast<int>(v.toInt()) : fallback;
}

} // namespace

// Declared members are tested before columns, so a column called "rows" is hidden here and has to
// be read with FieldGet. A name that is neither reaches GetNoIVar, which shows the unknown-column
// box.
Value TResult::get(std::string_view name)
{
    if (sameName(name, "Handle"))
        return address(m_handle.get());
    if (sameName(name, "resID"))
        return address(m_result);
    if (sameName(name, "curTuple"))
        return Value(m_curTuple);
    if (sameName(name, "connID")) {
        TDravlinkPtr c = connID();
        return c ? Value(c) : Value();
    }
    if (sameName(name, "rows"))
        return Value(m_rows);
    if (sameName(name, "cols"))
        return Value(m_cols);
    // Answered with Nil here so that these two names do not fall through to the column lookup and
    // its box.
    if (sameName(name, "message") || sameName(name, "GetTpl"))
        return Value();
    if (sameName(name, "FieldNames"))
        return textArray(m_fieldNames);
    if (sameName(name, "FieldTypes"))
        return textArray(m_fieldTypes);
    if (sameName(name, "eofMark"))
        return Value(m_eof);
    if (sameName(name, "bofMark"))
        return Value(m_bof);
    return GetNoIVar(std::string(name));
}

bool TResult::set(std::string_view, const Value &)
{
    // Columns of a result set are read-only.
    return false;
}

// Missing or non-numeric integer arguments become 0, except for Skip, which then moves by one row.
// An unknown method name gives Nil without a box.
Value TResult::call(std::string_view m, const std::vector<Value> &args)
{
    auto is = [m](const char *name) { return sameName(m, name); };
    if (is("Exist"))
        return Value(exist());
    if (is("Get") || is("FieldGet"))
        return FieldGet(arg(args, 0));
    // The argument is turned into text first, so it is looked up as a column name, not as a column
    // number.
    if (is("GetNoIVar"))
        return FieldGet(Value(arg(args, 0).toText()));
    if (is("FieldValue") || is("Value"))
        return Value(FieldValue(arg(args, 0)));
    if (is("GetData")) {
        // Each column becomes a two-element array of name and value.
        Array pairs;
        for (auto &[name, value] : GetData())
            pairs.push_back(Value::array({Value(name), value}));
        return Value::array(std::move(pairs));
    }
    if (is("FieldBlock") || is("Block"))
        return Value(FieldBlock(arg(args, 0).toText()));
    if (is("GetFieldNames"))
        return textArray(GetFieldNames());
    if (is("GoTop")) {
        GoTop();
        return Value();
    }
    if (is("GoBottom")) {
        GoBottom();
        return Value();
    }
    if (is("GoTo"))
        return Value(GoTo(arg(args, 0)));
    if (is("Skip"))
        return Value(Skip(intArg(args, 0, 1)));
    if (is("Eof"))
        return Value(Eof());
    if (is("Bof"))
        return Value(Bof());
    if (is("RecNo"))
        return Value(RecNo());
    if (is("Position"))
        return Value(Position());
    if (is("GoPosition"))
        return Value(GoPosition(arg(args, 0).toNumber()));
    if (is("Destroy") || is("Clear")) {
        destroy();
        return Value();
    }
    if (is("Rows"))
        return Value(m_rows);
    if (is("Cols"))
        return Value(m_cols);
    if (is("fname"))
        return Value(fname(intArg(args, 0)));
    if (is("fnumber"))
        return Value(fnumber(arg(args, 0).toText()));
    if (is("ftype"))
        return Value(ftype(intArg(args, 0)));
    if (is("fmod"))
        return Value(fmod(intArg(args, 0)));
    if (is("fsize"))
        return Value(fsize(intArg(args, 0)));
    if (is("getValue"))
        return Value(getValue(intArg(args, 0), intArg(args, 1)));
    if (is("getLength"))
        return Value(getLength(intArg(args, 0), intArg(args, 1)));
    if (is("getIsNULL"))
        return Value(getIsNULL(intArg(args, 0), intArg(args, 1)));
    if (is("binaryTuples"))
        return Value(binaryTuples());
    if (is("cmdStatus"))
        return Value(cmdStatus());
    if (is("cmdTuples"))
        return Value(cmdTuples());
    if (is("oidValue"))
        return Value(oidValue());
    if (is("oidStatus"))
        return Value(oidStatus());
    if (is("resultStatus"))
        return Value(resultStatus());
    if (is("resStatus"))
        return Value(resStatus(intArg(args, 0)));
    if (is("resultErrorMessage"))
        return Value(resultErrorMessage());
    // The caller gets the address of the text as a number, or Nil when the field is absent.
    if (is("resultErrorField"))
        return address(resultErrorField(intArg(args, 0)));
    if (is("escapeString"))
        return Value(escapeString(arg(args, 0).toText()));
    if (is("escapeBytea"))
        return Value(escapeBytea(arg(args, 0).toText()));
    if (is("unescapeBytea"))
        return Value(unescapeBytea(arg(args, 0).toText()));
    if (is("makeEmptyPGResult")) {
        TResultPtr r = makeEmptyPGResult(intArg(args, 0));
        return r ? Value(r) : Value();
    }
    return Value();
}

} // namespace dravlink
