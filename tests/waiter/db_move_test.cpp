// Moving a waiter's orders to another table, and putting a table's orders on the house.

#include "waiter/moves.h"

#include "settle_test_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;

namespace {

// Adds nothing to SettleSession and only gives these tests a suite name. In the checks below,
// table(reon, sto) reads as open orders, waiter and amount, so "1|01|300.00" is one order of
// waiter 01 and "0||0.00" is a free table.
class MoveTest : public kelvora::test::SettleSession
{
};

// Joins the captions with a line break after each, so that one comparison checks which tables are
// offered, their order and their text. An empty list gives "".
std::string captions(const std::vector<MoveTarget> &targets)
{
    std::string all;
    for (const MoveTarget &t : targets)
        all += t.caption() + "\n";
    return all;
}

} // namespace

TEST_F(MoveTest, TargetsAreTheOtherFreeTablesAndTheWaitersOwn)
{
    addOrder(1, 2, "01", {{"000001", 1, "1", "150.00"}});
    // Two lines on one order: 1100.00 + 300.00 gives the 1400.00 shown for this table below.
    addOrder(2, 1, "01", {{"000016", 1, "1", "1100.00"}, {"000018", 1, "1", "300.00"}});
    addOrder(1, 3, "02", {{"000002", 1, "1", "180.00"}});

    // Table 1/2 is missing because it is the source, and 1/3 because waiter 02 holds it. Table 2/1
    // stays although it is occupied, since its order is waiter 01's own.
    EXPECT_EQ(captions(moveTargets({1, 2}, "01")), "Reon 1 Sto 1 Iznos 0.00\n"
                                                   "Reon 1 Sto 4 Iznos 0.00\n"
                                                   "Reon 1 Sto 5 Iznos 0.00\n"
                                                   "Reon 1 Sto 6 Iznos 0.00\n"
                                                   "Reon 2 Sto 1 Iznos 1400.00\n"
                                                   "Reon 2 Sto 2 Iznos 0.00\n"
                                                   "Reon 2 Sto 3 Iznos 0.00\n"
                                                   "Reon 2 Sto 4 Iznos 0.00\n");
    // The other waiter sees waiter 01's tables as taken.
    logIn("02", "Jelena", "");
    const std::string forOther = captions(moveTargets({1, 3}, "02"));
    // The space after the number ends the match, so "Sto 2 " cannot match a table such as 20.
    EXPECT_EQ(forOther.find("Reon 1 Sto 2 "), std::string::npos);
    EXPECT_EQ(forOther.find("Reon 2 Sto 1 "), std::string::npos);
    // A free table must still be offered; otherwise an empty list would pass the two checks above.
    EXPECT_NE(forOther.find("Reon 2 Sto 2 "), std::string::npos);
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(MoveTest, MovingOrdersChangesTheirTableAndBothCounters)
{
    // Two orders stand on the source, 2 x 150.00 = 300.00 and 280.00, so that moving one of them
    // leaves the other behind.
    const std::string first = addOrder(1, 2, "01", {{"000001", 1, "2", "150.00"}});
    const std::string second = addOrder(1, 2, "01", {{"000009", 1, "1", "280.00"}});
    const std::string own = addOrder(2, 1, "01", {{"000020", 1, "1", "60.00"}});

    // One of two orders onto a free table: it passes to the waiter.
    MoveResult moved = moveOrders({1, 2}, {1, 5}, {second}, "01");
    EXPECT_TRUE(moved.ok) << shownBoxes();
    EXPECT_EQ(moved.count, 1);
    EXPECT_EQ(moved.amount, Decimal::parse("280.00"));
    EXPECT_EQ(query("select reon, sto, stt, kasir, iznos from kasa_dok where dokid='" + second + "';"),
              "1|5|f|01|280.00");
    // The source keeps its waiter because one order of 300.00 remains on it.
    EXPECT_EQ(table(1, 2), "1|01|300.00");
    EXPECT_EQ(table(1, 5), "1|01|280.00");

    // Every order of a table onto the waiter's own table of another area: the source is freed.
    moved = moveOrders({1, 2}, {2, 1}, {first}, "01");
    EXPECT_EQ(moved.count, 1);
    EXPECT_EQ(table(1, 2), "0||0.00");
    // The moved 300.00 joins the 60.00 already there: two orders, 360.00.
    EXPECT_EQ(table(2, 1), "2|01|360.00");
    // Keys rise in the order the documents were made, so first comes before own.
    EXPECT_EQ(query("select dokid from kasa_dok where reon=2 and sto=1 order by dokid;"), first + "\n" + own);
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(MoveTest, OnlyOpenOrdersStandingOnTheSourceTableMove)
{
    const std::string here = addOrder(1, 2, "01", {{"000001", 1, "1", "150.00"}});
    const std::string settled = addOrder(1, 2, "01", {{"000002", 1, "1", "180.00"}});
    const std::string elsewhere = addOrder(1, 6, "01", {{"000003", 1, "1", "120.00"}});
    // The receipt closes the order of 180.00. ASSERT is used because without a receipt the order
    // would still be open and would rightly move.
    ASSERT_FALSE(addReceipt(1, 2, "01", {settled}, "180", "0", "0", "0", false).empty());

    // A stale list names an order settled meanwhile and one of another table.
    const MoveResult moved = moveOrders({1, 2}, {2, 4}, {here, settled, elsewhere}, "01");
    // Keys that cannot move are passed over without failing the call: count and amount cover only
    // the order of 150.00.
    EXPECT_TRUE(moved.ok);
    EXPECT_EQ(moved.count, 1);
    EXPECT_EQ(moved.amount, Decimal::parse("150.00"));
    // The filter on vd leaves the receipt out and lists orders only. The settled order keeps its
    // old table.
    EXPECT_EQ(query("select dokid, reon, sto from kasa_dok where vd='258' order by dokid;"),
              here + "|2|4\n" + settled + "|1|2\n" + elsewhere + "|1|6");
    // The table is free although the settled order's row still names it, because the counters
    // cover open orders only.
    EXPECT_EQ(table(1, 2), "0||0.00");
    EXPECT_EQ(table(2, 4), "1|01|150.00");
    EXPECT_EQ(table(1, 6), "1|01|120.00");

    // Nothing left to move, or no such target table: nothing changes.
    const struct
    {
        const char *what;
        TableRef to;
        std::vector<std::string> keys;
    } nothing[] = {
        {"already moved", {1, 1}, {here}},
        {"unknown table", {9, 9}, {elsewhere}},
        {"same table", {1, 6}, {elsewhere}},
    };
    for (const auto &c : nothing) {
        SCOPED_TRACE(c.what);
        // The order already moved is asked for from 1/2, the table it has left. The other one
        // really stands on 1/6, so in its two cases only the target can stop the move.
        const TableRef from = c.keys[0] == here ? TableRef{1, 2} : TableRef{1, 6};
        EXPECT_EQ(moveOrders(from, c.to, c.keys, "01").count, 0);
    }
    EXPECT_EQ(query("select dokid, reon, sto from kasa_dok where vd='258' and not stt order by dokid;"),
              here + "|2|4\n" + elsewhere + "|1|6");
    EXPECT_EQ(table(1, 1), "0||0.00");
    EXPECT_EQ(table(1, 6), "1|01|120.00");
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(MoveTest, OnTheHouseClosesTheOrdersWithTheWholeAmountLeftOpen)
{
    const std::string first = addOrder(2, 2, "01", {{"000014", 1, "1", "850.00"}});
    const std::string second = addOrder(2, 2, "01", {{"000010", 1, "2", "250.00"}});
    // The pick is built from the table's stored order list, not from the keys above, so it takes
    // in both orders: 850.00 + 2 x 250.00 = 1350.00.
    const OrderPick orders = ordersToSettle(readOrderList(*orderList(2, 2)));

    const std::string key = putOnHouse({2, 2}, orders);
    // A fatal check, since the queries below look the new document up by this key.
    ASSERT_EQ(key, "001255000001") << shownBoxes();
    EXPECT_EQ(query("select iznos, pl_got, pl_cek, pl_kre, pl_ost, stt_fp, kasir from kasa_dok where dokid='" + key
                    + "';"),
              "1350.00|0.00|0.00|0.00|1350.00|f|01");
    // Both orders are closed and linked to the new document, which is how they can be traced from
    // it.
    EXPECT_EQ(query("select count(*) from kasa_dok where vd='258' and stt and lnk_dokid='" + key + "';"), "2");
    EXPECT_EQ(table(2, 2), "0||0.00");
    EXPECT_EQ(putOnHouse({2, 2}, OrderPick{}), ""); // nothing to put on the house
}
