/*
 * Tests DataSet through a small set whose rows wait in a memory table until they are read. The set
 * is given either an entry per row or just a row count, and the base class then asks it for one
 * cell or a whole row by source number. A counter on each converted cell shows what a read costs.
 * The shared navigation suite runs over both ways of holding rows, and the tests after it cover
 * sorting, replaced data, access by name, destruction and listeners.
 */
#include "dravlink/dataset.h"

#include "support/dataset_suite.h"

#include <gtest/gtest.h>

using namespace dravlink;
using kelvora::test::SuiteRow;

namespace {

// How a set's unconverted rows are held: an entry per row, or only their count while
// they stay in the source's order (as TPgTable holds a loaded result).
enum class Holding { Indexed, SourceOrder };

// A data set whose rows stay in a source table until they are read, the way TPgTable
// keeps its query's result; it counts the cells it converts.
class SourceSet : public DataSet
{
public:
    using Source = std::vector<std::vector<Value>>;

    // Fills the source table before any row refers to it. Row entries hold positions in that
    // table, so it must not be reordered or shortened afterwards.
    static std::shared_ptr<SourceSet> make(ArrayPtr structure, ArrayPtr blank, Source source, Holding holding)
    {
        auto s = std::make_shared<SourceSet>();
        s->m_source = std::move(source);
        s->setColumns(std::move(structure), std::move(blank));
        if (holding == Holding::SourceOrder) {
            s->setSourceRows(static_cast<int>(s->m_source.size()));
        } else {
            // Source numbers count from 0, while the rows and columns a caller sees count from 1.
            std::vector<Row> rows(s->m_source.size());
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i].source = static_cast<uint32_t>(i);
            s->setRows(std::move(rows));
        }
        s->setCreated(true);
        return s;
    }

    std::string className() const override { return "SourceSet"; }
    bool Append(const std::vector<std::string> &, const std::vector<Value> &) override { return false; }
    bool Update(const std::vector<std::string> &, const std::vector<Value> &) override { return false; }
    bool Delete() override { return false; }
    void ReFresh() override {}
    bool RefreshCurrent() override { return false; }
    bool Zap() override { return false; }

    // Mutable because sourceCell is const and still has to count.
    mutable int conversions = 0;

protected:
    // Takes a source row from 0 and a column from 1. A column outside the row gives nil, and that
    // read is counted too.
    Value sourceCell(uint32_t source, int column) const override
    {
        ++conversions;
        const std::vector<Value> &row = m_source[source];
        if (column < 1 || static_cast<size_t>(column) > row.size())
            return Value();
        return row[static_cast<size_t>(column - 1)];
    }
    // Goes through sourceCell for each column, so making a whole row adds ColCount() to the
    // counter.
    ArrayPtr sourceRow(uint32_t source) const override
    {
        auto row = std::make_shared<Array>();
        for (int c = 1; c <= ColCount(); ++c)
            row->push_back(sourceCell(source, c));
        return row;
    }

private:
    Source m_source;
};

// Builds the five-column set the shared suite expects, from the suite's own row records.
std::shared_ptr<SourceSet> suiteSet(const std::vector<SuiteRow> &rows, Holding holding = Holding::Indexed)
{
    auto structure = std::make_shared<Array>(Array{
        Value::array({"sifra", "C", 10, 0}), Value::array({"naziv", "M", 0, 0}),
        Value::array({"cena", "N", 10, 2}), Value::array({"datum", "D", 10, 0}),
        Value::array({"aktivan", "L", 1, 0})});
    auto blank = std::make_shared<Array>(Array{Value(std::string(10, ' ')), Value("MEMO"),
                                               Value(Decimal::fromMantissa(0, 2)), Value(Date()), Value(false)});
    SourceSet::Source source;
    // The code is padded to match its fixed-width column, and a missing logical becomes nil rather
    // than false.
    for (const SuiteRow &r : rows)
        source.push_back({Value(kelvora::test::padded(r.sifra)), Value(r.naziv), kelvora::test::number(r.cena.c_str()),
                          Value(Date::parse(r.datum, DateOrder::YMD)),
                          r.aktivan ? Value(*r.aktivan) : Value()});
    return SourceSet::make(structure, blank, std::move(source), holding);
}

// Typed suites choose their maker by type, so the way of holding rows is a template argument. No
// server is needed, hence the maker is always available.
template<Holding holding>
struct SourceMaker
{
    static bool available() { return true; }
    DataSetPtr make(const std::vector<SuiteRow> &rows) { return suiteSet(rows, holding); }
};

} // namespace

namespace kelvora::test {
INSTANTIATE_TYPED_TEST_SUITE_P(SourceRows, DataSetNavigation, SourceMaker<Holding::Indexed>);
INSTANTIATE_TYPED_TEST_SUITE_P(SourceOrderRows, DataSetNavigation, SourceMaker<Holding::SourceOrder>);
// This set does not change; THash and TPgTable run the changes.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DataSetChanges);
} // namespace kelvora::test

TEST(DataSet, SourceRowsConvertOnlyWhatIsReadAndOnce)
{
    for (Holding holding : {Holding::Indexed, Holding::SourceOrder}) {
        SCOPED_TRACE(holding == Holding::Indexed ? "indexed" : "source order");
        auto ds = suiteSet(kelvora::test::suiteRows(5), holding);
        EXPECT_EQ(ds->conversions, 0) << "loading converts nothing";

        // A single cell is converted without building its row.
        EXPECT_EQ(ds->cell(4, 2), Value("Voda"));
        EXPECT_EQ(ds->conversions, 1);

        // Handing a row out turns it into the set's own array; later reads use that array.
        ds->GoTo(4);
        // Building the array converts all 5 columns, including the one read before, so the counter
        // goes from 1 to 6.
        Value row = ds->GetRow();
        EXPECT_EQ(ds->conversions, 1 + ds->ColCount());
        ds->Get(Value("naziv"));
        ds->cell(4, 3);
        EXPECT_EQ(ds->conversions, 1 + ds->ColCount());
        EXPECT_EQ(ds->GetRow().toArray(), row.toArray());
        // Changes the row's array and not the source, so the new value has to survive the sort
        // below.
        ds->SetNoIVar("naziv", Value("Mineralna"));

        // A sort reads its key column only and carries arrays and source rows along.
        ds->conversions = 0;
        ds->IndexOn(Value("naziv"), "DES");
        // Of the 5 rows, row 4 is already an array and gives its key from there, which leaves 4
        // keys to convert.
        EXPECT_EQ(ds->conversions, 4);
        EXPECT_EQ(ds->cell(1, 2), Value("Sok"));
        // "Mineralna" takes A04 to third place, where the next lines look for the same array.
        EXPECT_EQ(kelvora::test::order(*ds), "A03 A05 A04 A01 A02");
        ds->GoTo(3);
        EXPECT_EQ(ds->GetRow().toArray(), row.toArray());
        EXPECT_EQ(ds->cell(3, 2), Value("Mineralna"));
    }
}

TEST(DataSet, DataCanBeReplaced)
{
    auto ds = suiteSet(kelvora::test::suiteRows(3));
    ds->GoTo(3);
    Value data = ds->Data();
    ASSERT_EQ(data.size(), 3u);
    // Elements of a Value count from 0, so this is row 3, column 2.
    EXPECT_EQ(data.at(2).at(1), Value("Sok"));

    // The new data reuses the old third row's array. The position goes from 3 to 1, since the old
    // one would lie past the two new rows.
    ds->set("Data", Value::array({data.at(2), Value("not a row")}));
    EXPECT_EQ(ds->RowCount(), 2);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(ds->Get(Value("naziv")), Value("Sok"));
    EXPECT_EQ(ds->GetRow().toArray(), data.at(2).toArray());
    ds->GoTo(2);
    EXPECT_TRUE(ds->Get(Value("naziv")).isNil()) << "an element that is no row reads as an empty row";

    // An emptied set still shows one element in Data(), the blank row, although it counts as
    // empty.
    ds->setData(Value::array());
    EXPECT_TRUE(ds->Empty());
    EXPECT_EQ(ds->Data().at(0).toArray(), ds->Blank().toArray());
}

TEST(DataSet, MethodsAndMembersByName)
{
    auto ds = suiteSet(kelvora::test::suiteRows(4));
    Object &o = *ds;
    // Calls through the base class with Value arguments, the way code that knows just the method's
    // name does.
    o.call("GoTo", {Value(3)});
    EXPECT_EQ(o.call("RecNo", {}), Value(3));
    EXPECT_EQ(o.call("Skip", {}), Value(1)) << "Skip moves one row when given none";
    // Skip answers the rows really moved: from row 4, -9 stops at row 1 and gives -3.
    EXPECT_EQ(o.call("Skip", {Value(-9)}), Value(-3));
    EXPECT_EQ(o.call("Bof", {}), Value(true));
    EXPECT_EQ(o.call("RowCount", {}), Value(4));
    EXPECT_EQ(o.call("ColName", {Value(2)}), Value("naziv"));
    // Column names are found whatever their case.
    EXPECT_EQ(o.call("ColPos", {Value("CENA")}), Value(3));
    EXPECT_EQ(o.call("Get", {Value("naziv")}), Value("Kafa"));
    // Row 1 of 4 is a quarter of the way, so 25.
    EXPECT_EQ(o.call("Position", {}), Value(25));
    // IndexOn answers the number of the key column, which Idx then holds, and Seek below relies on
    // that order.
    EXPECT_EQ(o.call("IndexOn", {Value("naziv")}), Value(2));
    EXPECT_EQ(o.get("Idx"), Value(2));
    EXPECT_EQ(o.call("Seek", {Value("Sok")}), Value(true));
    EXPECT_EQ(o.call("RecNo", {}), Value(3));
    // The block reads its column from the row the set stands on when it is evaluated.
    EXPECT_EQ(o.call("Block", {Value(2)}).eval(), Value("Sok"));
    EXPECT_EQ(o.call("ImgBlock", {Value(5)}).eval(), Value(22));
    EXPECT_EQ(o.call("IsCreated", {}), Value(true));

    // Gives a name and value pair for each column, with the prefix put before the name.
    Value pairs = o.call("GetData", {Value("x_")});
    ASSERT_EQ(pairs.size(), 5u);
    EXPECT_EQ(pairs.at(1).at(0), Value("x_naziv"));
    EXPECT_EQ(pairs.at(1).at(1), Value("Sok"));

    // Members the class does not declare are the columns.
    EXPECT_EQ(o.get("NAZIV"), Value("Sok"));
    o.set("naziv", Value("Limunada"));
    EXPECT_EQ(o.call("GetField", {Value(2)}), Value("Limunada"));
    // With no index Seek cannot search. It shows a box and returns what the last search left, here
    // true from "Sok".
    o.set("Idx", Value(0));
    host::MessageRecorder boxes;
    EXPECT_EQ(o.call("Seek", {Value("Kafa")}), Value(true)) << "Found() stays as it was";
    EXPECT_EQ(boxes.count(), 1u);
}

TEST(DataSet, DestroyDropsEverythingOnce)
{
    auto ds = suiteSet(kelvora::test::suiteRows(3));
    kelvora::test::EventLog log;
    log.attach(*ds);
    ds->Destroy();
    EXPECT_FALSE(ds->IsCreated());
    EXPECT_EQ(ds->RowCount(), 0);
    EXPECT_EQ(ds->ColCount(), 0);
    // A destroyed set gives no blank row here, unlike one that was merely emptied.
    EXPECT_EQ(ds->Data().size(), 0u);
    EXPECT_TRUE(ds->RegisterEvent()->empty());
    // The block can still be called after the columns are gone, and answers nil.
    EXPECT_TRUE(ds->Block(1)({}).isNil());
    // Reading a column of a destroyed set gives the text "NIL", not a nil value.
    EXPECT_EQ(ds->Get(Value(1)), Value("NIL"));
    ds->Destroy();
    ds->SendEvent(5);
    // The listeners are dropped without being told, so neither Destroy nor the later SendEvent
    // reaches the log.
    EXPECT_TRUE(log.events.empty());
}

TEST(DataSet, ListenerAnswersHandleEvent)
{
    std::vector<std::pair<int, int>> got;
    // The callback writes to the local vector by reference, so the vector is declared first and
    // outlives the listener.
    auto l = DataSetListener::New([&](int e, int c) { got.emplace_back(e, c); });
    l->call("handleevent", {Value(DataSetEvent), Value(6)});
    // A call by another name is ignored and does not reach the callback.
    l->call("Other", {Value(1), Value(2)});
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{DataSetEvent, 6}}));
}
