// Table states, colours and captions of the waiter panel, the shared table
// record, and the marking of open orders by key.

#include "waiter/table_states.h"

#include "core/thash.h"
#include "gui/colors.h"
#include "gui/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;

// The holder decides first: a blank one, even of spaces, gives "S" whoever asks. Otherwise the
// first two characters of both codes are compared as text, "A" when they agree and "Z" when not,
// so "0512" matches "05" while "1" does not match "10".
TEST(TableStates, StateComesFromTheHolderAndTheFirstTwoCharactersOfTheCodes)
{
    struct Case
    {
        const char *konobar;
        const char *waiter;
        const char *state;
    };
    const Case cases[] = {
        {"", "01    ", "S"},
        {"  ", "01", "S"},
        {"01", "01    ", "A"},  // the user code as korisnik gives it, padded to six
        {"05", "05", "A"},
        {"05", "01", "Z"},
        {"0512", "05", "A"},    // only two characters count
        {"05", "0599", "A"},
        {"1", "10", "Z"},
    };
    // The cases share one expectation, so both codes are streamed to tell which pair failed.
    for (const Case &c : cases)
        EXPECT_EQ(TableStates::stateOf(c.konobar, c.waiter), c.state) << c.konobar << " / " << c.waiter;
}

TEST(TableStates, ColoursOfEachState)
{
    using namespace gui::color;
    EXPECT_EQ(TableStates::colorsOf("A"), (TableColors{Neutral, Blue}));
    EXPECT_EQ(TableStates::colorsOf("S"), (TableColors{Cyan, Blue}));
    EXPECT_EQ(TableStates::colorsOf("Z"), (TableColors{Pink, Background}));
    EXPECT_EQ(TableStates::colorsOf("N"), (TableColors{Blue, Background}));
    // An empty state takes the same pair as "N", so a table whose state was not filled in still
    // has colours.
    EXPECT_EQ(TableStates::colorsOf(""), (TableColors{Blue, Background}));

    EXPECT_TRUE(TableStates::selectable("A"));
    EXPECT_TRUE(TableStates::selectable("S"));
    EXPECT_FALSE(TableStates::selectable("Z"));
    EXPECT_FALSE(TableStates::selectable("N"));
}

TEST(TableStates, CaptionShowsCodeOrdersAndAmountOnTwoLines)
{
    // The amount is filled up to two decimals and grouped by commas, 1250.5 becoming "1,250.50";
    // zero orders and a zero amount are written out too, not left blank.
    EXPECT_EQ(TableStates::caption(5, 2, Decimal::parse("1250.5")), "Sto:5 Por:2\r\n1,250.50");
    EXPECT_EQ(TableStates::caption(12, 0, Decimal::parse("0.00")), "Sto:12 Por:0\r\n0.00");
    EXPECT_EQ(TableStates::caption(3, 1, Decimal::parse("123456.78")), "Sto:3 Por:1\r\n123,456.78");
    EXPECT_EQ(TableStates::missingCaption(7), "Sto:7");
}

// Both records must refer to one array. If value() gave a copy, the button would still read 2
// orders and 100.00 after the change made through the chosen table.
TEST(TableRecord, IsSharedSoTheChosenTableSeesChangesOfItsButton)
{
    const TableRecord button = TableRecord::make(1, 5, 2, Decimal::parse("100.00"), "A");
    const Value chosen = button.value(); // what the panel keeps as its chosen table

    TableRecord(chosen).setCounts(3, Decimal::parse("250.00"), "A");
    EXPECT_EQ(button.porudzbina(), 3);
    EXPECT_EQ(button.iznos(), Decimal::parse("250.00"));

    // Now the other way round: the state is the fifth element, index 4, and writing it through the
    // button's array must show in the chosen table.
    button.value().toArray()->at(4) = Value("S");
    EXPECT_EQ(TableRecord(chosen).state(), "S");
}

TEST(TableRecord, NoRecordReadsAsATableWithoutRow)
{
    // The last cargo holds two values but is too short for a record, so even its first value is
    // ignored and reon reads 0, not 1.
    for (const Value &cargo : {Value(), Value::array(), Value::array({Value(1), Value(2)})}) {
        EXPECT_TRUE(TableRecord::isEmpty(cargo));
        const TableRecord record(cargo);
        EXPECT_EQ(record.reon(), 0);
        EXPECT_EQ(record.sifra(), 0);
        EXPECT_EQ(record.porudzbina(), 0);
        EXPECT_EQ(record.iznos(), Decimal(0));
        EXPECT_EQ(record.state(), "N");
    }
    // Zero orders and a zero amount do not make a record empty.
    EXPECT_FALSE(TableRecord::isEmpty(TableRecord::make(1, 1, 0, Decimal(0), "S").value()));
}

namespace {

// An open-order list of three orders, the second one current.
THashPtr threeOrders()
{
    THashPtr orders = THash::New(Value::array({Value::array({Value("SEL"), Value("L"), Value(1), Value(0)}),
                                               Value::array({Value("DOKID"), Value("C"), Value(12), Value(0)}),
                                               Value::array({Value("IZNOS"), Value("N"), Value(15), Value(2)})}));
    orders->Create();
    for (const char *key : {"001258000003", "001258000002", "001258000001"})
        orders->Append({"sel", "dokid", "iznos"}, {Value(false), Value(key), Value(Decimal::parse("100.00"))});
    // Starting on the middle row lets the tests tell a kept position from a jump to the first or
    // last row.
    orders->GoTo(2);
    return orders;
}

// Cells are read by row number without a GoTo, so the RecNo checks that follow still see the row
// markOrders left.
std::vector<bool> marks(dravlink::DataSet &orders)
{
    std::vector<bool> result;
    for (int row = 1; row <= orders.RowCount(); ++row)
        result.push_back(orders.cell(row, orders.ColPos("sel")).toBool());
    return result;
}

} // namespace

// Each step starts from the marks the previous one left, so their order matters.
TEST(MarkOrders, KeysMarkUnmarkAndTurnOverKeepingTheCurrentRow)
{
    THashPtr orders = threeOrders();

    EXPECT_TRUE(markOrders(*orders, gui::key::CtrlA));
    EXPECT_EQ(marks(*orders), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(orders->RecNo(), 2);

    EXPECT_TRUE(markOrders(*orders, gui::key::Tab));
    EXPECT_EQ(marks(*orders), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(orders->RecNo(), 2);

    EXPECT_TRUE(markOrders(*orders, gui::key::Space));
    EXPECT_EQ(marks(*orders), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(orders->RecNo(), 2);

    orders->GoTo(3);
    // Mixed marks show that Tab inverts each row: false, true, false becomes true, false, true.
    // From the fully marked list above, plain clearing would have looked the same.
    EXPECT_TRUE(markOrders(*orders, gui::key::Tab));
    EXPECT_EQ(marks(*orders), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(orders->RecNo(), 3);

    EXPECT_TRUE(markOrders(*orders, gui::key::CtrlD));
    EXPECT_EQ(marks(*orders), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(orders->RecNo(), 3);
}

TEST(MarkOrders, OtherKeysAndAnEmptyListChangeNothing)
{
    THashPtr orders = threeOrders();
    // False tells the caller that the key was not used for marking.
    for (int key : {gui::key::Enter, gui::key::Esc, int('a'), gui::key::Down})
        EXPECT_FALSE(markOrders(*orders, key)) << key;
    EXPECT_EQ(marks(*orders), (std::vector<bool>{false, false, false}));

    // With no row to mark, even the marking keys must return false, and Space must not add a row.
    THashPtr empty = THash::New(Value::array({Value::array({Value("SEL"), Value("L"), Value(1), Value(0)})}));
    empty->Create();
    EXPECT_FALSE(markOrders(*empty, gui::key::Space));
    EXPECT_FALSE(markOrders(*empty, gui::key::CtrlA));
    EXPECT_TRUE(empty->Empty());
}
