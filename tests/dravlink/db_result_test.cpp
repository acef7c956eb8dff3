/*
 * Runs queries through PGUSE and checks how the result set presents them: typed cells, columns by
 * name or number, cursor movement and release. Get converts a cell according to the type table the
 * fixture loaded into pg->Types, while FieldValue gives the client library's text. The cursor
 * starts on row 0, and reads follow it, so the order of the move calls within a test matters. Each
 * result is closed with PGCLOSE or destroy once its checks are done.
 */
#include "pg_session.h"

using namespace dravlink;

namespace {

Decimal D(const char *text)
{
    return Decimal::parse(text);
}

// One column of every type the type table knows, and some it does not.
const char *kTypesQuery =
    "select %s::numeric(15,2) as num, %s::int2 as i2, %s::int4 as i4, %s::int8 as i8,"
    " %s::float4 as f4, %s::float8 as f8, %s::oid as o, %s::date as d, %s::bool as b,"
    " %s::char(6) as bp, %s::\"char\" as ch, %s::name as nm, %s::text as tx, %s::time as tm,"
    " %s::timestamp as ts, %s::varchar as vc, %s::timestamptz as tz, %s::bytea as by";

// Fills the placeholders from left to right: each pass replaces the first "%s" still left, so the
// values must be SQL expressions in column order. There are 18 placeholders; a 19th value would
// make find return npos and replace throw, and too few would leave "%s" in the SQL. The tail, such
// as " where false", goes in before the semicolon.
std::string typesQuery(const std::vector<std::string> &values, const std::string &tail = "")
{
    std::string q = kTypesQuery;
    for (const std::string &v : values) {
        size_t p = q.find("%s");
        q.replace(p, 2, v);
    }
    return q + tail + ";";
}

} // namespace

TEST_F(PgSession, ValuesAreTypedByTheirTypeGroup)
{
    // With the session's day-first order '01.02.2009' is 1 February, not 2 January.
    TResultPtr res = PGUSE(pg, Value(typesQuery({"-12.50", "7", "123456", "9000000000", "1.5",
        "2.25", "26", "'01.02.2009'", "true", "'ABC123'", "'x'", "'ime'", "'tekst  '",
        "'14:23:45'", "'17.05.2009 14:23:45.123456'", "'vc'", "now()", "'ab'"})));
    ASSERT_NE(res, nullptr);
    ASSERT_EQ(res->rows(), 1);
    // The last three columns have types that the type table lacks, so Get gives nil for them
    // without a message box. The timestamp loses its fraction, 14:23:45.123456 becoming 14:23:45,
    // and text keeps its trailing spaces.
    const std::pair<const char *, Value> expected[] = {
        {"num", Value(D("-12.50"))},
        {"i2", Value(7)},
        {"i4", Value(123456)},
        {"i8", Value(9000000000LL)},
        {"f4", Value(D("1.5"))},
        {"f8", Value(D("2.25"))},
        {"o", Value(26)},
        {"d", Value(Date::fromYmd(2009, 2, 1))},
        {"b", Value(true)},
        {"bp", Value("ABC123")},
        {"ch", Value("x")},
        {"nm", Value("ime")},
        {"tx", Value("tekst  ")},
        {"tm", Value("14:23:45")},
        {"ts", Value("17.05.2009 14:23:45")},
        {"vc", Value()},
        {"tz", Value()},
        {"by", Value()},
    };
    for (const auto &[name, value] : expected)
        EXPECT_EQ(res->Get(Value(name)), value) << name << ": " << res->Get(Value(name)).toDisplay();
    // Decimal equality ignores scale, so the two decimals of numeric(15,2) need a check of their
    // own.
    EXPECT_EQ(res->Get(Value("num")).toNumber().scale(), 2);
    EXPECT_EQ(res->FieldTypes()[0], "_numeric");
    // Index 15 is the varchar column "vc"; a type outside the table has an empty name.
    EXPECT_EQ(res->FieldTypes()[15], "");
    // The client library's text is still there for any column.
    EXPECT_EQ(res->FieldValue(Value("vc")), "vc");
    EXPECT_EQ(res->FieldValue(Value("num")), "-12.50");
    EXPECT_EQ(boxes->count(), 0u);
    PGCLOSE(res);
}

TEST_F(PgSession, NullCellsAndEmptyResults)
{
    std::vector<std::string> nulls(18, "null");
    // A null cell reads as the empty value of its type, except that a null bool is nil.
    const std::pair<const char *, Value> nullRow[] = {
        {"num", Value(0)}, {"i4", Value(0)}, {"d", Value(Date())}, {"b", Value()},
        {"bp", Value("")}, {"tx", Value("")}, {"ts", Value("")}, {"vc", Value()},
    };
    // Without a row a bool is false instead of nil, so the two tables can't be merged.
    const std::pair<const char *, Value> noRow[] = {
        {"num", Value(0)}, {"i4", Value(0)}, {"d", Value(Date())}, {"b", Value(false)},
        {"bp", Value("")}, {"tx", Value("")}, {"tm", Value("")}, {"ts", Value("")},
        {"vc", Value()},
    };

    TResultPtr res = PGUSE(pg, Value(typesQuery(nulls)));
    ASSERT_TRUE(res->exist());
    for (const auto &[name, value] : nullRow)
        EXPECT_EQ(res->Get(Value(name)), value) << name;
    PGCLOSE(res);

    res = PGUSE(pg, Value(typesQuery(nulls, " where false")));
    EXPECT_FALSE(res->exist());
    EXPECT_TRUE(res->Eof());
    EXPECT_TRUE(res->Bof());
    EXPECT_EQ(res->RecNo(), 1);
    for (const auto &[name, value] : noRow)
        EXPECT_EQ(res->Get(Value(name)), value) << name;
    // The block and FieldValue give empty text here even for a numeric column, where Get gives 0.
    EXPECT_EQ(res->FieldBlock("num")({}), Value(""));
    EXPECT_EQ(res->FieldValue(Value("num")), "");
    EXPECT_EQ(boxes->count(), 0u);
    PGCLOSE(res);
}

TEST_F(PgSession, ColumnsByNameOrNumber)
{
    TResultPtr res = PGUSE(pg, Value("select 'A'::text as sifra, 'Kafa'::text as \"Naziv\", 3 as rows;"));
    // FieldNames holds names in lower case, while GetData below keeps the server's spelling
    // "Naziv".
    EXPECT_EQ(res->FieldNames(), (std::vector<std::string>{"sifra", "naziv", "rows"}));
    for (const char *name : {"NAZIV", "naziv", "Naziv"})
        EXPECT_EQ(res->Get(Value(name)), Value("Kafa"));
    EXPECT_EQ(res->get("NAZIV"), Value("Kafa"));
    // Column numbers start at 1, unlike row numbers, so 0 is a missing column further down.
    EXPECT_EQ(res->Get(Value(1)), Value("A"));
    // A member read answers the declared member; Get reads the column.
    EXPECT_EQ(res->get("rows"), Value(1));
    EXPECT_EQ(res->Get(Value("rows")), Value(3));

    NamedValues data = res->GetData();
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].first, "sifra");
    EXPECT_EQ(data[1].first, "Naziv");
    EXPECT_EQ(data[1].second, Value("Kafa"));

    EXPECT_EQ(boxes->count(), 0u);
    // Three lookups miss but two boxes appear: Get reports a missing column, FieldValue returns
    // empty text silently.
    EXPECT_TRUE(res->Get(Value("nepostoji")).isNil());
    EXPECT_TRUE(res->Get(Value(0)).isNil());
    EXPECT_EQ(res->FieldValue(Value("nepostoji")), "");
    ASSERT_EQ(boxes->count(), 2u);
    EXPECT_EQ(boxes->messages()[0].title, "Paznja");
    EXPECT_EQ(boxes->messages()[0].text, "Trazeno polje ne postoji [nepostoji] !");
    EXPECT_EQ(boxes->messages()[1].text, "Trazeno polje ne postoji [0] !");
    PGCLOSE(res);
}

TEST_F(PgSession, CursorMovesAndMarks)
{
    TResultPtr res = PGUSE(pg, Value("select g as n from generate_series(10, 12) g;"));
    ASSERT_EQ(res->rows(), 3);
    EXPECT_EQ(res->curTuple(), 0);
    EXPECT_FALSE(res->Eof());
    EXPECT_FALSE(res->Bof());
    EXPECT_EQ(res->RecNo(), 0);
    EXPECT_EQ(res->Position(), Decimal(0));

    // The block reads the row that is current when it is called, not the one current when it was
    // made.
    Block block = res->FieldBlock("n");
    EXPECT_EQ(res->GoTo(Value(1)), 1);
    EXPECT_EQ(block({}), Value(11));
    // Skip returns the rows really moved. From row 1 only one step is left, so it returns 1, stays
    // on row 2 and raises Eof; Skip(-10) then returns -2 and raises Bof.
    EXPECT_EQ(res->Skip(5), 1);
    EXPECT_EQ(res->curTuple(), 2);
    EXPECT_TRUE(res->Eof());
    EXPECT_EQ(block({}), Value(12));
    // Position is a percentage of the row count: row 2 of 3 gives 200 / 3.
    EXPECT_EQ(res->Position(), Decimal(200) / 3);
    EXPECT_EQ(res->Skip(-10), -2);
    EXPECT_EQ(res->curTuple(), 0);
    EXPECT_TRUE(res->Bof());
    EXPECT_FALSE(res->Eof());
    EXPECT_EQ(res->Skip(), 1);
    EXPECT_FALSE(res->Bof());
    EXPECT_FALSE(res->Eof());

    // Row 1 is current. A target outside the rows leaves it there and raises Eof or Bof, and a
    // text argument changes neither the row nor Eof.
    EXPECT_EQ(res->GoTo(Value(7)), 1);
    EXPECT_TRUE(res->Eof());
    EXPECT_EQ(res->GoTo(Value("1")), 1);
    EXPECT_TRUE(res->Eof());
    EXPECT_EQ(res->GoTo(Value(-1)), 1);
    EXPECT_TRUE(res->Bof());
    // 50 percent of 3 rows is 1.5, cut to row 1; anything past the end lands on the last row.
    EXPECT_EQ(res->GoPosition(50), 1);
    EXPECT_EQ(res->GoPosition(150), 2);

    // GoTop, then Skip while not Eof, visits every row once.
    std::vector<Value> seen;
    res->GoTop();
    // Eof must stay false while the last row is current and turn true on the Skip after it, or 12
    // would be missed.
    while (!res->Eof()) {
        seen.push_back(res->Get(Value("n")));
        res->Skip();
    }
    EXPECT_EQ(seen, (std::vector<Value>{10, 11, 12}));
    PGCLOSE(res);

    // On an empty result the flags depend on the last move: after GoBottom both are false, and a
    // Skip that moves 0 rows sets both.
    res = PGUSE(pg, Value("select 1 as n where false;"));
    res->GoTop();
    EXPECT_EQ(res->curTuple(), -1);
    EXPECT_TRUE(res->Eof());
    EXPECT_FALSE(res->Bof());
    res->GoBottom();
    EXPECT_EQ(res->curTuple(), -1);
    EXPECT_FALSE(res->Eof());
    EXPECT_FALSE(res->Bof());
    EXPECT_EQ(res->Skip(1), 0);
    EXPECT_TRUE(res->Eof());
    EXPECT_TRUE(res->Bof());
    PGCLOSE(res);
}

TEST_F(PgSession, ResultWithoutTypeTableGivesTheServerText)
{
    // With no type table each Get gives text, so true arrives as "t" and a number as "12.50".
    pg->Types.clear();
    TResultPtr res = PGUSE(pg, Value("select 12.50::numeric as n, true as b;"));
    EXPECT_TRUE(res->FieldTypes().empty());
    EXPECT_EQ(res->Get(Value("n")), Value("12.50"));
    EXPECT_EQ(res->Get(Value("b")), Value("t"));
    PGCLOSE(res);
}

TEST_F(PgSession, DestroyReleasesOnceAndResultsOutliveTheNextStatement)
{
    TResultPtr a = PGUSE(pg, Value("select 'a'::text as x;"));
    TResultPtr b = PGUSE(pg, Value("select 'b'::text as x;"));
    EXPECT_EQ(a->Get(Value("x")), Value("a"));
    EXPECT_EQ(b->Get(Value("x")), Value("b"));
    a->destroy();
    EXPECT_EQ(a->resID(), nullptr);
    // The handle is already null, so a second destroy must do nothing, and neither call may touch
    // b.
    a->destroy();
    // What init filled stays readable.
    EXPECT_EQ(a->rows(), 1);
    EXPECT_EQ(a->FieldNames()[0], "x");
    EXPECT_EQ(b->Get(Value("x")), Value("b"));
    PGCLOSE(b);
    PGCLOSE(nullptr);
}

TEST_F(PgSession, DatesFollowTheSessionDateStyle)
{
    TResultPtr res = PGUSE(pg, Value("select '2024-03-05'::date as d, '2024-03-05 07:08:09'::timestamp as ts;"));
    // The raw text follows the session style with slashes; Get turns the timestamp into the dotted
    // form.
    EXPECT_EQ(res->FieldValue(Value("d")), "05/03/2024");
    EXPECT_EQ(res->Get(Value("d")), Value(Date::fromYmd(2024, 3, 5)));
    EXPECT_EQ(res->Get(Value("ts")), Value("05.03.2024 07:08:09"));
    PGCLOSE(res);
}
