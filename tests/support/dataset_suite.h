/*
 * Checks the cursor, lookup, sorting, sharing and event rules of a data set against small fixed
 * rows, independent of how the set stores them. A Maker turns the fixed rows into a set, and the
 * typed tests drive that set through its public calls and compare short texts for the marks and
 * the row order. DataSetChanges builds on the fixture of DataSetNavigation, so both skip when the
 * Maker is unavailable and both count message boxes with a fresh recorder per test. A kind of set
 * runs these tests only once it instantiates the suites with its Maker.
 */
#pragma once

// The behaviour every data set shares, written once and run on each kind of data set.
//
// A kind of data set provides a Maker:
//   struct Maker {
//       static bool available();            // false skips (no test cluster, ...)
//       dravlink::DataSetPtr make(const std::vector<kelvora::test::SuiteRow> &rows);
//   };
// make() gives a created set whose columns include sifra ("C", 10 characters, padded),
// naziv ("M"), cena ("N", 2 decimals), datum ("D") and aktivan ("L"), holding `rows` in
// their order. Other columns (oid, RecId) may follow or precede; the tests find columns
// by name.
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(THash, DataSetNavigation, HashMaker);
//   INSTANTIATE_TYPED_TEST_SUITE_P(THash, DataSetChanges, HashMaker);   // sets that change

#include "dravlink/dataset.h"
#include "dravlink/host.h"
#include "dravlink/value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvora::test {

struct SuiteRow
{
    std::string sifra;
    std::string naziv;
    std::string cena; // decimal text, "12.50"
    std::string datum; // "yyyy-mm-dd"
    // No value stands for nil in the column, a third state next to true and false that sorts and
    // draws differently from both.
    std::optional<bool> aktivan;
};

inline std::vector<SuiteRow> suiteRows(size_t count)
{
    static const SuiteRow all[] = {
        {"A01", "Kafa", "120.00", "2009-05-17", true},
        {"A02", "Caj", "80.50", "2009-05-18", false},
        {"A03", "Sok", "150.00", "2009-05-19", std::nullopt},
        {"A04", "Voda", "60.00", "2009-05-20", true},
        {"A05", "Pivo", "200.00", "2009-05-21", false},
    };
    // Gives the first `count` rows; a count above five is cut to five, so a test cannot get more
    // rows by asking for them.
    return std::vector<SuiteRow>(all, all + std::min(count, std::size(all)));
}

// sifra as the set holds it: padded with blanks to 10 characters.
inline std::string padded(const std::string &text)
{
    std::string s = text;
    // resize also cuts, so a text longer than 10 characters would lose its end.
    s.resize(10, ' ');
    return s;
}

// Goes through Decimal so that the value has a numeric column's type; number("120") and
// number("120.00") compare equal, while a text "120.00" would not match.
inline dravlink::Value number(const char *text)
{
    return dravlink::Value(dravlink::Decimal::parse(text));
}

// Records the events a data set sends, in order.
struct EventLog
{
    std::vector<std::pair<int, int>> events;
    // The callback holds the address of this log. A log must therefore stay where it is while
    // attached, not be copied or moved, and no event may be sent to it after it is gone.
    std::shared_ptr<dravlink::DataSetListener> listener =
        dravlink::DataSetListener::New([this](int event, int code) { events.emplace_back(event, code); });

    // One log can be attached to several sets; their codes then land in one list in the order
    // sent.
    void attach(dravlink::DataSet &ds) { ds.RegisterEvent()->push_back(dravlink::Value(listener)); }
    // The codes sent, each checked to carry DataSetEvent.
    std::vector<int> codes() const
    {
        std::vector<int> c;
        for (auto [event, code] : events) {
            EXPECT_EQ(event, dravlink::DataSetEvent);
            c.push_back(code);
        }
        return c;
    }
};

// Writes the three flags as fixed places, B for Bof, E for Eof and F for Found, with "-" for one
// not set: "-EF" is at the end with a row found.
inline std::string marks(const dravlink::DataSet &ds)
{
    return std::string(ds.Bof() ? "B" : "-") + (ds.Eof() ? "E" : "-") + (ds.Found() ? "F" : "-");
}

inline std::string sifraOf(dravlink::DataSet &ds)
{
    return ds.Get(dravlink::Value("sifra")).toText();
}

// The sifra column's values of all rows, trimmed, in row order.
inline std::string order(dravlink::DataSet &ds)
{
    // Reads through cell(), which leaves the cursor and its marks alone, so a test can call this
    // between two checks of the position. Without a blank in the text, find gives npos and substr
    // keeps it whole.
    std::string s;
    int col = ds.ColPos("sifra");
    for (int row = 1; row <= ds.RowCount(); ++row) {
        std::string v = ds.cell(row, col).toText();
        s += (row > 1 ? " " : "") + v.substr(0, v.find(' '));
    }
    return s;
}

template<class Maker>
class DataSetNavigation : public ::testing::Test
{
protected:
    // A skip in SetUp also keeps the test body from running, so the body may rely on maker and
    // boxes. The recorder is new for each test, hence counts of message boxes start at zero.
    void SetUp() override
    {
        if (!Maker::available())
            GTEST_SKIP() << "data set not available here";
        boxes = std::make_unique<dravlink::host::MessageRecorder>();
    }

    dravlink::DataSetPtr make(size_t rows) { return maker.make(suiteRows(rows)); }
    dravlink::DataSetPtr make(const std::vector<SuiteRow> &rows) { return maker.make(rows); }

    Maker maker;
    std::unique_ptr<dravlink::host::MessageRecorder> boxes;
};

TYPED_TEST_SUITE_P(DataSetNavigation);

TYPED_TEST_P(DataSetNavigation, SkipMovesAndSetsMarksOnlyWhenPassingAnEnd)
{
    auto ds = this->make(5);
    ASSERT_EQ(ds->RowCount(), 5);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(marks(*ds), "B-F");

    ds->GoTo(3);
    // Skip returns the rows really moved, with their sign: from row 3 only two rows lie above, so
    // -5 gives -2. The blocked rest is what sets Bof.
    EXPECT_EQ(ds->Skip(-5), -2);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(marks(*ds), "B-F");

    ds->GoTo(3);
    EXPECT_EQ(ds->Skip(10), 2);
    EXPECT_EQ(ds->RecNo(), 5);
    EXPECT_EQ(marks(*ds), "-EF");
    // Skip(0) moves nothing but clears Bof and Eof; other tests use it to start from "--F".
    EXPECT_EQ(ds->Skip(0), 0);
    EXPECT_EQ(marks(*ds), "--F");

    // Landing exactly on an end sets no mark.
    ds->GoTo(2);
    EXPECT_EQ(ds->Skip(3), 3);
    EXPECT_EQ(ds->RecNo(), 5);
    EXPECT_FALSE(ds->Eof());
    // Skip without an argument tries one row forward. On the last row it moves 0, and only this
    // failed step sets Eof.
    EXPECT_EQ(ds->Skip(), 0);
    EXPECT_TRUE(ds->Eof());

    // GoTop, then work and Skip(1) while not Eof: every row once.
    std::string seen;
    // The loop depends on Eof staying off when the last row is reached: A05 is read first, then
    // the next Skip fails, sets Eof and ends the loop with the cursor still on row 5.
    for (ds->GoTop(); !ds->Eof(); ds->Skip(1))
        seen += sifraOf(*ds).substr(0, 3) + " ";
    EXPECT_EQ(seen, "A01 A02 A03 A04 A05 ");
    EXPECT_EQ(ds->RecNo(), 5);
}

TYPED_TEST_P(DataSetNavigation, GoTopGoBottomAndGoTo)
{
    auto ds = this->make(5);
    ds->GoBottom();
    EXPECT_EQ(ds->RecNo(), 5);
    EXPECT_EQ(marks(*ds), "-EF");
    EXPECT_EQ(ds->Skip(-1), -1);
    EXPECT_EQ(ds->RecNo(), 4);
    EXPECT_EQ(marks(*ds), "--F");

    struct Case { int64_t row; int recNo; const char *marks; };
    // A row number outside the set is brought to the nearest end and sets that end's mark: 9 of 5
    // gives row 5 with "-EF". Naming the last row itself, 5, sets none.
    const Case cases[] = {{0, 1, "B-F"}, {-7, 1, "B-F"}, {9, 5, "-EF"}, {3, 3, "--F"}, {5, 5, "--F"}};
    for (const Case &c : cases) {
        ds->GoTo(c.row);
        EXPECT_EQ(ds->RecNo(), c.recNo) << c.row;
        EXPECT_EQ(marks(*ds), c.marks) << c.row;
    }
}

TYPED_TEST_P(DataSetNavigation, EmptySetReadsTheBlankRow)
{
    auto ds = this->make(0);
    EXPECT_TRUE(ds->Empty());
    EXPECT_EQ(ds->RowCount(), 0);
    // The row number stays 1 in an empty set, so RecNo() alone does not prove that there is a row;
    // Empty() or RowCount() does.
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_TRUE(ds->GetRow().isNil());
    EXPECT_EQ(ds->Position(), 0);
    EXPECT_EQ(ds->Skipper(dravlink::Decimal(3)), 0);
    EXPECT_EQ(ds->GoPosition(dravlink::Decimal(50)), 0);
    EXPECT_EQ(ds->Skip(1), 0);
    for (int64_t row : {int64_t(1), int64_t(3)}) {
        ds->GoTo(row);
        EXPECT_EQ(marks(*ds), "BE-");
        EXPECT_EQ(ds->RecNo(), 1);
    }
    ds->GoBottom();
    EXPECT_EQ(marks(*ds), "BE-");

    EXPECT_EQ(ds->Get(dravlink::Value("SIFRA")), dravlink::Value(""));
    EXPECT_EQ(ds->Get(dravlink::Value("naziv")), dravlink::Value(""));
    EXPECT_EQ(ds->Get(dravlink::Value("cena")), dravlink::Value(0));
    EXPECT_EQ(ds->Get(dravlink::Value("datum")), dravlink::Value(dravlink::Date()));
    EXPECT_TRUE(ds->Get(dravlink::Value("aktivan")).isNil());
    // An unknown column, by name or by number, reads as the text "NIL" and not as nil. Only an
    // argument that is neither a name nor a number, such as true, gives nil.
    EXPECT_EQ(ds->Get(dravlink::Value("nepostoji")), dravlink::Value("NIL"));
    EXPECT_EQ(ds->Get(dravlink::Value(0)), dravlink::Value("NIL"));
    EXPECT_TRUE(ds->Get(dravlink::Value(true)).isNil());

    // Grid columns show the blank row; it is what cell(1, n) reads too.
    dravlink::Value blank = ds->Blank();
    int cena = ds->ColPos("cena");
    EXPECT_EQ(ds->Block(cena)({}), blank.at(static_cast<size_t>(cena - 1)));
    EXPECT_EQ(ds->cell(1, cena), blank.at(static_cast<size_t>(cena - 1)));
    EXPECT_TRUE(ds->cell(2, cena).isNil());
    // An empty set draws image 20, the same as false, even though Get reads aktivan as nil here; a
    // nil in a real row draws 22.
    EXPECT_EQ(ds->ImgBlock(ds->ColPos("aktivan"))({}), dravlink::Value(20));
    // Data holds the blank row itself as the placeholder.
    ASSERT_EQ(ds->Data().size(), 1u);
    EXPECT_EQ(ds->Data().at(0).toArray(), blank.toArray());

    // Writing a member without a row leaves the blank row alone.
    ds->SetNoIVar("naziv", dravlink::Value("X"));
    size_t naziv = static_cast<size_t>(ds->ColPos("naziv") - 1);
    EXPECT_EQ(ds->Blank().at(naziv), blank.at(naziv));
    EXPECT_EQ(this->boxes->count(), 0u);
}

TYPED_TEST_P(DataSetNavigation, ColumnsByNameInAnyCaseOrByNumber)
{
    auto ds = this->make(2);
    int n = ds->ColCount();
    int naziv = ds->ColPos("NaZiV");
    ASSERT_GT(naziv, 0);
    EXPECT_EQ(ds->ColPos("naziv"), naziv);
    EXPECT_EQ(ds->ColPos("nepostoji"), 0);
    // Only the length is compared, which holds whether a kind of set gives its names in upper or
    // lower case.
    EXPECT_EQ(ds->ColName(naziv).size(), 5u);
    EXPECT_EQ(ds->ColName(0), "");
    EXPECT_EQ(ds->ColName(n + 1), "");
    EXPECT_EQ(ds->ColType(ds->ColPos("cena")), "N");
    EXPECT_EQ(ds->Structure().size(), static_cast<size_t>(n));

    EXPECT_EQ(ds->Get(dravlink::Value("NAZIV")), dravlink::Value("Kafa"));
    EXPECT_EQ(ds->Get(dravlink::Value(naziv)), dravlink::Value("Kafa"));
    EXPECT_EQ(ds->GetField(dravlink::Value("naziv")), dravlink::Value("Kafa"));
    EXPECT_EQ(ds->get("Naziv"), dravlink::Value("Kafa"));
    EXPECT_EQ(ds->Get(dravlink::Value("cena")), number("120.00"));
    EXPECT_EQ(ds->Get(dravlink::Value("datum")), dravlink::Value(dravlink::Date::fromYmd(2009, 5, 17)));
    EXPECT_EQ(ds->Get(dravlink::Value("aktivan")), dravlink::Value(true));
    EXPECT_EQ(ds->Get(dravlink::Value(0)), dravlink::Value("NIL"));
    EXPECT_EQ(ds->Get(dravlink::Value(n + 1)), dravlink::Value("NIL"));
    EXPECT_EQ(ds->Get(dravlink::Value("nepostoji")), dravlink::Value("NIL"));

    // GetData gives one pair per column in column order, with the prefix put before each name, and
    // so the entry for column n is at n - 1.
    auto pairs = ds->GetData("old_");
    ASSERT_EQ(pairs.size(), static_cast<size_t>(n));
    EXPECT_EQ(pairs[static_cast<size_t>(naziv - 1)].first, "old_" + ds->ColName(naziv));
    EXPECT_EQ(pairs[static_cast<size_t>(naziv - 1)].second, dravlink::Value("Kafa"));
    EXPECT_EQ(ds->GetData().front().first, ds->ColName(1));
}

TYPED_TEST_P(DataSetNavigation, PositionAndGoPosition)
{
    auto ds = this->make(4);
    ds->GoTo(3);
    // The position is the row's share of all rows in percent: row 3 of 4 is 75.
    EXPECT_EQ(ds->Position(), 75);
    ds->GoTo(1);
    EXPECT_EQ(ds->Position(), 25);

    struct Case { const char *percent; int row; };
    // The percentage is turned into a row by cutting off the fraction, then kept within the set:
    // 99.9 percent of 4 is 3.996, hence row 3, 150 percent stops at row 4, and 0 or less gives row
    // 1.
    const Case cases[] = {{"50", 2}, {"150", 4}, {"100", 4}, {"99.9", 3}, {"0", 1}, {"-20", 1}};
    for (const Case &c : cases) {
        ds->GoTo(3);
        ds->Skip(0); // clears the marks, which GoPosition keeps
        EXPECT_EQ(ds->GoPosition(dravlink::Decimal::parse(c.percent)), c.row) << c.percent;
        EXPECT_EQ(ds->RecNo(), c.row) << c.percent;
        EXPECT_EQ(marks(*ds), "--F") << c.percent;
    }
    // Skipper moves by a share of the rows: 50 * 100 / 4 rows is past the end.
    ds->GoTop();
    // 50 * 100 / 4 asks for 1250 rows; from row 1 of 4 only three can be moved, and that is what
    // comes back.
    EXPECT_EQ(ds->Skipper(dravlink::Decimal(50)), 3);
}

TYPED_TEST_P(DataSetNavigation, IndexOnSortsInPlace)
{
    auto ds = this->make(5);
    int naziv = ds->ColPos("naziv");
    struct Case { dravlink::Value column; const char *order; int idx; const char *rows; };
    // Each case sorts what the one before left. "Des" and "des" sort downwards like the full word,
    // while an unknown order such as "xyz" sorts upwards. The prices sort as numbers: as text,
    // "60.00" would come after "200.00".
    const Case cases[] = {
        {dravlink::Value("NAZIV"), "ASCENDING", naziv, "A02 A01 A05 A03 A04"},
        {dravlink::Value(naziv), "descending", naziv, "A04 A03 A05 A01 A02"},
        {dravlink::Value("naziv"), "Des", naziv, "A04 A03 A05 A01 A02"},
        {dravlink::Value("naziv"), "xyz", naziv, "A02 A01 A05 A03 A04"},
        {dravlink::Value("cena"), "asc", ds->ColPos("cena"), "A04 A02 A01 A03 A05"},
        {dravlink::Value("datum"), "des", ds->ColPos("datum"), "A05 A04 A03 A02 A01"},
    };
    for (const Case &c : cases) {
        ds->GoTo(4);
        EXPECT_EQ(ds->IndexOn(c.column, c.order), c.idx) << c.order;
        EXPECT_EQ(ds->Idx(), c.idx);
        EXPECT_EQ(order(*ds), c.rows) << c.order;
        EXPECT_EQ(ds->RecNo(), 1);
        EXPECT_EQ(marks(*ds), "B-F");
    }
    // Equal keys keep their order: nil, false, false, true, true by aktivan.
    ds->IndexOn(dravlink::Value("sifra"));
    ds->IndexOn(dravlink::Value("aktivan"));
    EXPECT_EQ(order(*ds), "A03 A02 A05 A01 A04");

    // No such column: nothing sorted, cursor kept, and Seek has no index.
    ds->GoTo(3);
    EXPECT_EQ(ds->IndexOn(dravlink::Value("nepostoji")), 0);
    EXPECT_EQ(ds->IndexOn(dravlink::Value(ds->ColCount() + 1)), 0);
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(order(*ds), "A03 A02 A05 A01 A04");
    // Without an index Seek shows its message and returns the Found value from before, neither
    // moving nor clearing anything. The failed IndexOn is what took the index away, though the
    // rows keep their last order.
    bool before = ds->Found();
    EXPECT_EQ(ds->Seek(dravlink::Value("Sok")), before);
    ASSERT_EQ(this->boxes->count(), 1u);
    EXPECT_EQ(this->boxes->messages()[0].text, "Nema aktivnog indeksa u DataSet-u !");
    EXPECT_EQ(ds->RecNo(), 3);
}

TYPED_TEST_P(DataSetNavigation, SeekFindsExactValuesOnly)
{
    auto ds = this->make(5);
    EXPECT_EQ(ds->Idx(), 1) << "before any IndexOn Seek searches column 1";
    ds->IndexOn(dravlink::Value("sifra"));
    ds->GoTo(2);
    // Clears the marks, so that the check after the successful Seek shows that Seek itself sets
    // neither Bof nor Eof.
    ds->Skip(0);

    // The three letters alone are not the padded text.
    EXPECT_FALSE(ds->Seek(dravlink::Value("A04")));
    EXPECT_FALSE(ds->Found());
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_TRUE(ds->Seek(dravlink::Value(padded("A04"))));
    EXPECT_EQ(ds->RecNo(), 4);
    EXPECT_EQ(marks(*ds), "--F") << "Seek leaves bof and eof alone";

    ds->IndexOn(dravlink::Value("cena"));
    // 150 finds 150.00 because decimals compare by value. The text "150.00" finds nothing, as no
    // conversion is made between text and number, and the cursor stays on A03.
    EXPECT_TRUE(ds->Seek(number("150")));
    EXPECT_EQ(sifraOf(*ds), padded("A03"));
    EXPECT_FALSE(ds->Seek(dravlink::Value("150.00")));
    EXPECT_EQ(sifraOf(*ds), padded("A03"));

    ds->IndexOn(dravlink::Value("datum"));
    EXPECT_TRUE(ds->Seek(dravlink::Value(dravlink::Date::fromYmd(2009, 5, 21))));
    EXPECT_EQ(sifraOf(*ds), padded("A05"));
    EXPECT_EQ(this->boxes->count(), 0u);
}

TYPED_TEST_P(DataSetNavigation, RowArraysAreSharedWithTheSet)
{
    auto ds = this->make(3);
    ds->GoTo(2);
    int naziv = ds->ColPos("naziv");
    dravlink::Value row = ds->GetRow();
    ASSERT_TRUE(row.isArray());
    EXPECT_EQ(row.size(), static_cast<size_t>(ds->ColCount()));
    // toArray() is a pointer, so these comparisons ask for the very same array and not for equal
    // contents.
    EXPECT_EQ(ds->GetRow().toArray(), row.toArray());
    EXPECT_EQ(ds->Data().at(1).toArray(), row.toArray());

    (*row.toArray())[static_cast<size_t>(naziv - 1)] = dravlink::Value("Promenjen");
    EXPECT_EQ(ds->Get(dravlink::Value("naziv")), dravlink::Value("Promenjen"));

    // A member write changes the row in memory only.
    ds->SetNoIVar("NAZIV", dravlink::Value("Opet"));
    EXPECT_EQ(row.at(static_cast<size_t>(naziv - 1)), dravlink::Value("Opet"));
    EXPECT_TRUE(ds->set("naziv", dravlink::Value("Treci")));
    EXPECT_EQ(ds->cell(2, naziv), dravlink::Value("Treci"));
    // An unknown name is ignored: no column is added, and reading it still gives "NIL".
    ds->SetNoIVar("nepostoji", dravlink::Value("X"));
    EXPECT_EQ(ds->Get(dravlink::Value("nepostoji")), dravlink::Value("NIL"));
    EXPECT_EQ(ds->cell(1, naziv), dravlink::Value("Kafa"));
    EXPECT_EQ(ds->cell(3, naziv), dravlink::Value("Sok"));
}

TYPED_TEST_P(DataSetNavigation, CellsOfAnyRowWithoutMovingTheCursor)
{
    auto ds = this->make(5);
    ds->GoTo(2);
    ds->Skip(0);
    int naziv = ds->ColPos("naziv");
    EXPECT_EQ(ds->cell(5, naziv), dravlink::Value("Pivo"));
    EXPECT_EQ(ds->cell(1, ds->ColPos("cena")), number("120"));
    // Row and column numbers start at 1. Outside the set cell() gives nil, unlike Get, which gives
    // the text "NIL" for an unknown column.
    EXPECT_TRUE(ds->cell(0, naziv).isNil());
    EXPECT_TRUE(ds->cell(6, naziv).isNil());
    EXPECT_TRUE(ds->cell(1, 0).isNil());
    EXPECT_TRUE(ds->cell(1, ds->ColCount() + 1).isNil());
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(marks(*ds), "--F");
}

TYPED_TEST_P(DataSetNavigation, BlocksFollowTheCurrentRow)
{
    auto ds = this->make(3);
    auto naziv = ds->Block(ds->ColPos("naziv"));
    auto aktivan = ds->ImgBlock(ds->ColPos("aktivan"));
    // The images are passed in the order nil, true, false: 7 goes to Sok, 8 to Kafa and 9 to Caj.
    // The defaults in that order are 22, 21 and 20.
    auto custom = ds->ImgBlock(ds->ColPos("aktivan"), 7, 8, 9);
    const char *names[] = {"Kafa", "Caj", "Sok"};
    const int images[] = {21, 20, 22};
    const int customImages[] = {8, 9, 7};
    for (int row = 1; row <= 3; ++row) {
        ds->GoTo(row);
        EXPECT_EQ(naziv({dravlink::Value("ignored")}), dravlink::Value(names[row - 1]));
        EXPECT_EQ(aktivan({}), dravlink::Value(images[row - 1]));
        EXPECT_EQ(custom({}), dravlink::Value(customImages[row - 1]));
    }
    // The blocks do not keep the set alive.
    ds.reset();
    EXPECT_TRUE(naziv({}).isNil());
}

TYPED_TEST_P(DataSetNavigation, SendEventCallsListenersInOrder)
{
    auto ds = this->make(2);
    std::vector<std::string> calls;
    auto recorder = [&](const char *who) {
        // `who` is captured by value because the listener outlives this call, while `calls`
        // belongs to the test and is shared by both recorders.
        return dravlink::DataSetListener::New([&calls, who](int e, int c) {
            calls.push_back(std::string(who) + ":" + std::to_string(e) + ":" + std::to_string(c));
        });
    };
    auto first = recorder("1");
    auto second = recorder("2");
    ds->RegisterEvent()->push_back(dravlink::Value(first));
    // The member as code sees it: appending to it registers.
    ds->get("RegisterEvent").toArray()->push_back(dravlink::Value(second));
    ds->SendEvent(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:134217828:2", "2:134217828:2"}));

    // A listener may destroy the set while it is told.
    calls.clear();
    auto destroyer = dravlink::DataSetListener::New([&](int, int) { ds->Destroy(); });
    // Put in front so that the set is destroyed before the other two are told. Both still get the
    // event, so sending must not depend on the list that Destroy empties; the next SendEvent then
    // reaches no one.
    ds->RegisterEvent()->insert(ds->RegisterEvent()->begin(), dravlink::Value(destroyer));
    ds->SendEvent(5);
    EXPECT_EQ(calls.size(), 2u);
    ds->SendEvent(5);
    EXPECT_EQ(calls.size(), 2u) << "Destroy dropped the listeners";
    EXPECT_EQ(ds->RowCount(), 0);
}

// Each test of the suite has to be listed here; googletest stops the program at start if a defined
// test is left out.
REGISTER_TYPED_TEST_SUITE_P(DataSetNavigation, SkipMovesAndSetsMarksOnlyWhenPassingAnEnd, GoTopGoBottomAndGoTo,
                            EmptySetReadsTheBlankRow, ColumnsByNameInAnyCaseOrByNumber, PositionAndGoPosition,
                            IndexOnSortsInPlace, SeekFindsExactValuesOnly, RowArraysAreSharedWithTheSet,
                            CellsOfAnyRowWithoutMovingTheCursor, BlocksFollowTheCurrentRow,
                            SendEventCallsListenersInOrder);

// Changes that both kinds make the same way in memory; what a TPgTable writes to its
// table is tested with the table.
template<class Maker>
class DataSetChanges : public DataSetNavigation<Maker>
{
protected:
    // These names and the result of values() are matched by position, so a change to one needs the
    // same change in the other.
    static std::vector<std::string> fields() { return {"sifra", "naziv", "cena", "datum", "aktivan"}; }
    static std::vector<dravlink::Value> values(const char *sifra, const char *naziv)
    {
        return {dravlink::Value(padded(sifra)), dravlink::Value(naziv), number("9.90"),
                dravlink::Value(dravlink::Date::fromYmd(2010, 1, 2)), dravlink::Value(true)};
    }
};

TYPED_TEST_SUITE_P(DataSetChanges);

TYPED_TEST_P(DataSetChanges, AppendMakesTheNewRowLastAndCurrent)
{
    auto ds = this->make(0);
    EventLog log;
    log.attach(*ds);
    ASSERT_TRUE(ds->Append(this->fields(), this->values("B01", "Novi")));
    EXPECT_EQ(ds->RowCount(), 1);
    EXPECT_EQ(ds->RecNo(), 1);
    // Append leaves the cursor on the new row with Eof set, unlike a GoTo to the last row, so a
    // loop on Eof needs a GoTop before it.
    EXPECT_EQ(marks(*ds), "-EF");
    EXPECT_EQ(ds->Data().size(), 1u) << "the placeholder is gone";
    EXPECT_EQ(ds->Get(dravlink::Value("naziv")), dravlink::Value("Novi"));
    EXPECT_EQ(ds->Get(dravlink::Value("cena")), number("9.90"));

    auto three = this->make(3);
    // The same log now hears both sets, which is why two codes 1, one per Append, are expected at
    // the end.
    log.attach(*three);
    three->GoTop();
    ASSERT_TRUE(three->Append(this->fields(), this->values("B02", "Drugi")));
    EXPECT_EQ(three->RowCount(), 4);
    EXPECT_EQ(three->RecNo(), 4);
    EXPECT_TRUE(three->Eof());
    EXPECT_EQ(order(*three), "A01 A02 A03 B02");
    EXPECT_EQ(log.codes(), (std::vector<int>{1, 1}));
    EXPECT_EQ(this->boxes->count(), 0u);
}

TYPED_TEST_P(DataSetChanges, UpdateKeepsTheRowNumberAndMarks)
{
    auto ds = this->make(3);
    EventLog log;
    log.attach(*ds);
    ds->GoTo(2);
    ds->Skip(0);
    // Columns not named keep their values, as sifra does below, and names match in any case.
    ASSERT_TRUE(ds->Update({"NAZIV", "cena"}, {dravlink::Value("Caj od nane"), number("95.00")}));
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(marks(*ds), "--F");
    EXPECT_EQ(ds->Get(dravlink::Value("naziv")), dravlink::Value("Caj od nane"));
    EXPECT_EQ(ds->Get(dravlink::Value("cena")), number("95"));
    EXPECT_EQ(ds->Get(dravlink::Value("sifra")), dravlink::Value(padded("A02")));
    EXPECT_EQ(order(*ds), "A01 A02 A03");
    EXPECT_EQ(log.codes(), (std::vector<int>{2}));

    // No current row: nothing to update, no event.
    auto empty = this->make(0);
    log.attach(*empty);
    // Update returns false on an empty set, sends no code 2 and leaves the blank row as it was.
    EXPECT_FALSE(empty->Update({"naziv"}, {dravlink::Value("X")}));
    EXPECT_EQ(log.codes(), (std::vector<int>{2}));
    EXPECT_EQ(empty->Get(dravlink::Value("naziv")), dravlink::Value(""));
}

TYPED_TEST_P(DataSetChanges, DeleteMakesTheNextOrTheNewLastRowCurrent)
{
    struct Case { size_t rows; int at; const char *left; int current; const char *marks; };
    // After a Delete the row number stays unless it is past the new end: row 2 of 3 now holds A03,
    // while row 3 falls back to 2. No end mark is set as long as a row is left; deleting the only
    // one gives the marks of an empty set.
    const Case cases[] = {
        {3, 2, "A01 A03", 2, "--F"},
        {3, 3, "A01 A02", 2, "--F"},
        {3, 1, "A02 A03", 1, "--F"},
        {1, 1, "", 1, "BE-"},
    };
    for (const Case &c : cases) {
        auto ds = this->make(c.rows);
        EventLog log;
        log.attach(*ds);
        ds->GoTo(c.at);
        ASSERT_TRUE(ds->Delete()) << c.rows << "/" << c.at;
        EXPECT_EQ(order(*ds), c.left);
        EXPECT_EQ(ds->RecNo(), c.current);
        EXPECT_EQ(marks(*ds), c.marks);
        EXPECT_EQ(log.codes(), (std::vector<int>{3}));
        if (c.rows == 1) {
            // The set goes back to its blank row as placeholder, the very same array, and a second
            // Delete fails without an event.
            EXPECT_EQ(ds->Data().at(0).toArray(), ds->Blank().toArray());
            EXPECT_FALSE(ds->Delete()) << "nothing left to delete";
            EXPECT_EQ(log.codes(), (std::vector<int>{3}));
        }
    }
}

TYPED_TEST_P(DataSetChanges, ZapEmptiesAndRefreshesTell)
{
    auto ds = this->make(3);
    EventLog log;
    log.attach(*ds);
    ds->GoTo(2);
    ASSERT_TRUE(ds->Zap());
    EXPECT_EQ(ds->RowCount(), 0);
    EXPECT_TRUE(ds->Empty());
    EXPECT_EQ(ds->Get(dravlink::Value("naziv")), dravlink::Value(""));
    // Zap removes the rows but keeps the columns, so the set takes an Append right away.
    ASSERT_TRUE(ds->Append(this->fields(), this->values("C01", "Posle")));
    EXPECT_EQ(ds->RowCount(), 1);
    ds->ReFresh();
    // The codes in order are 4 for Zap, 1 for Append and 5 for ReFresh; Zap sends one event for
    // all rows, not a 3 for each.
    EXPECT_EQ(log.codes(), (std::vector<int>{4, 1, 5}));
}

REGISTER_TYPED_TEST_SUITE_P(DataSetChanges, AppendMakesTheNewRowLastAndCurrent, UpdateKeepsTheRowNumberAndMarks,
                            DeleteMakesTheNextOrTheNewLastRowCurrent, ZapEmptiesAndRefreshesTell);

} // namespace kelvora::test
