/*
 * Runs a THash through two shared typed test suites, then checks what is particular to it: a
 * column structure becomes a set of rows once Create has run. The tests follow one path: New takes
 * the structure and optional data, Create builds columns and a blank row, Append and Update check
 * values against column types, and Get reads the current row. Refusals show up as recorded message
 * boxes and successful changes as event codes, so many tests compare both. The last test repeats
 * the work through calls by name.
 */
#include "core/thash.h"

#include "support/dataset_suite.h"

#include <gtest/gtest.h>

using dravlink::Array;
using dravlink::Date;
using dravlink::Decimal;
using dravlink::Value;
using kelvora::THash;
using kelvora::test::EventLog;
using kelvora::test::SuiteRow;

namespace {

// Gives the suite its five columns as name, type, width and decimals, covering the types C, M, N,
// D and L. The names mix upper and lower case on purpose of lookup: code that compared them
// exactly would miss some of them.
Value suiteStructure()
{
    return Value::array({Value::array({"SIFRA", "C", 10, 0}), Value::array({"naziv", "M", 0, 0}),
                         Value::array({"Cena", "N", 10, 2}), Value::array({"datum", "D", 10, 0}),
                         Value::array({"aktivan", "L", 1, 0})});
}

// Adapter through which the typed suites obtain their data set: they are written once against a
// maker type, and make turns neutral SuiteRow records into a THash that is ready to use.
struct HashMaker
{
    static bool available() { return true; }
    dravlink::DataSetPtr make(const std::vector<SuiteRow> &rows)
    {
        // The values of a row carry no names, so their order here must stay that of
        // suiteStructure: a swap would put a value under the wrong column.
        Array data;
        for (const SuiteRow &r : rows)
            data.push_back(Value::array({Value(kelvora::test::padded(r.sifra)), Value(r.naziv),
                                         kelvora::test::number(r.cena.c_str()),
                                         Value(Date::parse(r.datum, dravlink::DateOrder::YMD)),
                                         r.aktivan ? Value(*r.aktivan) : Value()}));
        // The rows travel with New and not through Append. That matters for a row without aktivan,
        // which holds nil there, a value that Append refuses in an L column.
        auto h = THash::New(suiteStructure(), Value::array(std::move(data)));
        h->Create();
        return h;
    }
};

// The lookup information window's set: ID (number), NAZIV, T, VREDNOST.
std::shared_ptr<THash> infoSet()
{
    // Without a data argument the set starts empty. Create has to run before the set is handed
    // out, because the columns exist from then on.
    auto h = THash::New(Value::array({Value::array({"ID", "N", 2, 0}), Value::array({"NAZIV", "C", 20, 0}),
                                      Value::array({"T", "C", 1, 0}), Value::array({"VREDNOST", "C", 60, 0})}));
    h->Create();
    return h;
}

} // namespace

namespace kelvora::test {
// The two instantiations stand in kelvora::test because the suites they name are looked up in that
// namespace. HashMaker is still found there, since its unnamed namespace belongs to the enclosing
// global scope.
INSTANTIATE_TYPED_TEST_SUITE_P(THash, DataSetNavigation, HashMaker);
INSTANTIATE_TYPED_TEST_SUITE_P(THash, DataSetChanges, HashMaker);
} // namespace kelvora::test

class THashTest : public ::testing::Test
{
protected:
    // Collects the message boxes a test raises. GoogleTest builds a new fixture for each test, so
    // counts start at zero there but add up within one test unless cleared.
    dravlink::host::MessageRecorder boxes;
};

TEST_F(THashTest, CreateBuildsColumnsAndBlanksFromTheStructure)
{
    // A fifth element in a column description is that column's starting value: C5 begins with
    // three dashes instead of empty text, while C, which has four elements, gets the default of
    // its type.
    auto h = THash::New(Value::array({Value::array({"C", "C", 5, 0}), Value::array({"N", "N", 5, 0}),
                                      Value::array({"D", "D", 8, 0}), Value::array({"M", "M", 10, 0}),
                                      Value::array({"L", "L", 1, 0}), Value::array({"B", "B", 0, 0}),
                                      Value::array({"O", "O", 0, 0}), Value::array({"N5", "N", 5, 0, 0}),
                                      Value::array({"C5", "C", 5, 0, "---"}),
                                      Value::array({"STT", "L", 1, 0, false})}));
    EXPECT_FALSE(h->IsCreated());
    h->Create();
    EXPECT_TRUE(h->IsCreated());
    EXPECT_EQ(h->ColCount(), 10);
    EXPECT_EQ(h->RowCount(), 0);
    // An empty set still reports record 1, with both end marks true, so a loop that tests Eof ends
    // at once without looking at RowCount.
    EXPECT_EQ(h->RecNo(), 1);
    EXPECT_TRUE(h->Eof());
    EXPECT_TRUE(h->Bof());

    Value blank = h->Blank();
    ASSERT_EQ(blank.size(), 10u);
    EXPECT_EQ(blank.at(0), Value(""));
    EXPECT_EQ(blank.at(1), Value(0));
    EXPECT_EQ(blank.at(2), Value(Date()));
    EXPECT_EQ(blank.at(3), Value(""));
    EXPECT_EQ(blank.at(4), Value(false));
    // The blank of a B column is a real block that evaluates to nil, so it can be evaluated
    // without a test first. An O column has plain nil.
    EXPECT_TRUE(blank.at(5).isBlock());
    EXPECT_TRUE(blank.at(5).eval().isNil());
    EXPECT_TRUE(blank.at(6).isNil());
    EXPECT_EQ(blank.at(7), Value(0));
    EXPECT_EQ(blank.at(8), Value("---"));
    // New rows start from the blank row.
    ASSERT_TRUE(h->Append({"c"}, {Value("x")}));
    EXPECT_EQ(h->Get(Value("C5")), Value("---"));
    EXPECT_EQ(h->Get(Value("stt")), Value(false));
    EXPECT_EQ(h->Get(Value("c")), Value("x"));

    // No row-number column; the names stay as declared.
    EXPECT_EQ(h->ColName(1), "C");
    // Column positions count from 1, as ColName(1) shows, which leaves 0 free to mean that there
    // is no such column.
    EXPECT_EQ(h->ColPos("RecId"), 0);
}

TEST_F(THashTest, CreateCopiesTheCallersArrays)
{
    Value structure = suiteStructure();
    // This row stays reachable from the test after it went into data, so a write that reached the
    // caller's array would be seen in row.at(1) below.
    Value row = Value::array({Value("A01"), Value("Kafa"), Value(1), Value(Date()), Value(true)});
    Value data = Value::array({row});
    auto h = THash::New(structure, data);
    h->Create();
    ASSERT_EQ(h->RowCount(), 1);
    // Three kinds of change follow: a value in place, a new row and a sort. They would disturb the
    // caller's row, its length or its order if the set worked on the arrays it was given.
    h->SetNoIVar("naziv", Value("Promenjen"));
    ASSERT_TRUE(h->Append({"naziv"}, {Value("Drugi")}));
    h->IndexOn(Value("naziv"), "DES");
    EXPECT_EQ(row.at(1), Value("Kafa"));
    EXPECT_EQ(data.size(), 1u);
    // toArray gives the shared array itself, so this compares identity and not content: the set
    // must hold a structure array of its own.
    EXPECT_NE(h->Structure().toArray(), structure.toArray());

    // A second Create starts from the given columns again instead of adding to them.
    h->Create(Value::array({Value::array({"ID", "N", 2, 0})}), Value::array());
    EXPECT_EQ(h->ColCount(), 1);
    EXPECT_EQ(h->Blank().size(), 1u);
    EXPECT_EQ(h->RowCount(), 0);
}

TEST_F(THashTest, ValuesMustHaveTheirColumnsType)
{
    struct Case { const char *column; Value value; bool ok; };
    // An object of a class at hand serves as the value for the O column; nothing in it is used.
    auto object = std::make_shared<THash>();
    const Case cases[] = {
        {"ID", Value(1), true},
        {"ID", Value("1"), false},
        {"NAZIV", Value("Kafa"), true},
        {"NAZIV", Value(2), false},
        {"OPIS", Value("dug tekst"), true}, // memo takes text
        {"OPIS", Value(3), false},
        {"DATUM", Value(Date::fromYmd(2009, 5, 17)), true},
        {"DATUM", Value("17.05.2009"), false},
        {"STT", Value(true), true},
        {"STT", Value(), false},
        {"FN", Value(dravlink::Block([](const std::vector<Value> &) { return Value(); })), true},
        {"OBJ", Value(object), true},
        {"OBJ", Value::array(), false},
    };
    for (const Case &c : cases) {
        // A new set for each case keeps the expected row count at 1 or 0, whatever the cases
        // before it added.
        auto h = THash::New(Value::array({Value::array({"ID", "N", 2, 0}), Value::array({"NAZIV", "C", 20, 0}),
                                          Value::array({"OPIS", "M", 10, 0}), Value::array({"DATUM", "D", 8, 0}),
                                          Value::array({"STT", "L", 1, 0}), Value::array({"FN", "B", 0, 0}),
                                          Value::array({"OBJ", "O", 0, 0})}));
        h->Create();
        EventLog log;
        log.attach(*h);
        // The recorder outlives the loop round, so without this the single-box check would also
        // count boxes of earlier refusals.
        boxes.clear();
        EXPECT_EQ(h->Append({c.column}, {c.value}), c.ok) << c.column << " " << c.value.toDisplay();
        EXPECT_EQ(h->RowCount(), c.ok ? 1 : 0) << c.column;
        EXPECT_EQ(log.codes().size(), c.ok ? 1u : 0u) << c.column;
        if (!c.ok) {
            ASSERT_EQ(boxes.count(), 1u) << c.column;
            EXPECT_EQ(boxes.messages()[0].title, "Paznja");
            EXPECT_EQ(boxes.messages()[0].text, "Pogresna struktura podataka !");
        } else {
            EXPECT_EQ(boxes.count(), 0u) << c.column;
        }
    }
}

TEST_F(THashTest, AppendMatchesNamesAndSkipsUnknownOnes)
{
    auto h = infoSet();
    // ID and NAZIV with two numbers: one box at NAZIV, nothing added.
    EXPECT_FALSE(h->Append({"ID", "NAZIV"}, {Value(1), Value(2)}));
    EXPECT_EQ(h->RowCount(), 0);
    EXPECT_EQ(boxes.count(), 1u);

    EXPECT_TRUE(h->Append({"naziv", "id"}, {Value("Sifra"), Value(1)}));
    EXPECT_EQ(h->Get(Value("NAZIV")), Value("Sifra"));
    EXPECT_EQ(h->Get(Value("ID")), Value(1));
    EXPECT_EQ(h->Get(Value("T")), Value(""));

    // Only names that are no column: a row of blank values.
    EXPECT_TRUE(h->Append({"nepostoji"}, {Value(5)}));
    EXPECT_EQ(h->RowCount(), 2);
    EXPECT_EQ(h->Get(Value("ID")), Value(0));
    EXPECT_EQ(boxes.count(), 1u);

    // The pairs of GetData() are named as declared, without a prefix.
    auto pairs = h->GetData();
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0].first, "ID");
    EXPECT_EQ(pairs[1].first, "NAZIV");
    // The prefix x_ is passed but has no effect: the first name is still ID and not x_ID, unlike a
    // TType record, which puts the prefix in front.
    Value asArray = h->call("GetData", {Value("x_")});
    EXPECT_EQ(asArray.at(0).at(0), Value("ID"));
}

TEST_F(THashTest, UpdateRefusedLeavesTheRowAsItWas)
{
    auto h = infoSet();
    ASSERT_TRUE(h->Append({"ID", "NAZIV"}, {Value(1), Value("Prvi")}));
    EventLog log;
    log.attach(*h);
    Value before = h->GetRow();
    // The good value comes first and the bad one second. Had the values been written one by one,
    // NAZIV would already read Drugi when ID is refused.
    EXPECT_FALSE(h->Update({"NAZIV", "ID"}, {Value("Drugi"), Value("x")}));
    EXPECT_EQ(h->Get(Value("NAZIV")), Value("Prvi"));
    // Compares the arrays by identity, so even a replacement row with equal values would fail
    // here.
    EXPECT_EQ(h->GetRow().toArray(), before.toArray());
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(boxes.count(), 1u);

    // A successful update puts a new row array in place of the old one.
    EXPECT_TRUE(h->Update({"NAZIV"}, {Value("Drugi")}));
    EXPECT_EQ(h->Get(Value("NAZIV")), Value("Drugi"));
    // The old row taken earlier still reads Prvi, so code that keeps a row from GetRow does not
    // see later updates in it.
    EXPECT_EQ(before.at(1), Value("Prvi"));
    EXPECT_EQ(log.codes(), (std::vector<int>{2}));
}

TEST_F(THashTest, SeekWithoutIndexAsksWithoutATitle)
{
    auto h = infoSet();
    // Ordering by a name that is no column leaves the set without an active index and raises no
    // box itself; the one box counted below comes with Seek.
    h->IndexOn(Value("nepostoji"));
    h->Seek(Value(1));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.messages()[0].title, "");
    EXPECT_EQ(boxes.messages()[0].text, "Nema aktivnog indeksa u DataSet-u !");
}

TEST_F(THashTest, ZapKeepsTheMarksAndRefreshOnlyTells)
{
    auto h = infoSet();
    for (int i = 1; i <= 3; ++i)
        h->Append({"ID"}, {Value(i)});
    h->GoTo(2);
    h->Skip(0);
    EventLog log;
    log.attach(*h);
    EXPECT_TRUE(h->Zap());
    EXPECT_EQ(h->RowCount(), 0);
    EXPECT_EQ(kelvora::test::marks(*h), "--F") << "the marks stay until the next positioning";
    h->GoTop();
    EXPECT_EQ(kelvora::test::marks(*h), "BE-");
    h->ReFresh();
    EXPECT_TRUE(h->call("RefreshCurrent", {}).isNil());
    // The whole list is compared in order, so an additional, missing or swapped event fails the
    // test.
    EXPECT_EQ(log.codes(), (std::vector<int>{4, 5, 6}));
}

TEST_F(THashTest, DynamicCallsAsTheScreensMakeThem)
{
    // The fiscal device's article list: Zap, then Append by arrays of names and values.
    auto hs = THash::New(Value::array({Value::array({"SIFRA", "N", 5, 0}), Value::array({"NAZIV", "C", 30, 0}),
                                       Value::array({"TARIFA", "N", 2, 0}), Value::array({"CENA", "N", 10, 2}),
                                       Value::array({"STT", "L", 1, 0, false})}));
    dravlink::Object &o = *hs;
    o.call("Create", {});
    EXPECT_EQ(o.call("IsCreated", {}), Value(true));
    EXPECT_EQ(o.call("Zap", {}), Value(true));
    Value names = Value::array({"sifra", "naziv", "tarifa", "cena"});
    Value kafa = Value::array({Value(12), Value("Kafa"), Value(0), Value(Decimal::parse("120.00"))});
    EXPECT_EQ(o.call("Append", {names, kafa}), Value(true));
    // Four names meet two values. The third name, tarifa, finds nothing to take and nil does not
    // fit an N column, so the call fails and the row count below stays at 1.
    EXPECT_EQ(o.call("Append", {names, Value::array({Value(13), Value("Caj")})}), Value(false))
        << "a missing value is no number";
    EXPECT_EQ(o.call("RowCount", {}), Value(1));
    EXPECT_EQ(o.get("naziv"), Value("Kafa"));
    EXPECT_EQ(o.get("stt"), Value(false));
    EXPECT_EQ(o.call("Delete", {}), Value(true));
    // The first Delete removed the single row, so the second has nothing to delete and answers
    // false.
    EXPECT_EQ(o.call("Delete", {}), Value(false));
    o.call("Destroy", {});
    // Destroying twice must do no harm, and afterwards the set can still be asked for its columns
    // and reports none.
    o.call("Destroy", {});
    EXPECT_EQ(o.call("ColCount", {}), Value(0));
}
