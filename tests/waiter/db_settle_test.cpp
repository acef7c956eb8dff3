// Settling a table: which orders a settlement takes, the receipt porudzbina makes of
// them, the final bill, and the fiscal receipt handed to the driver after the bill.

#include "waiter/settle.h"

#include "fiscal/placanje.h"
#include "settle_test_session.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using kelvora::test::RecordingFpDriver;

namespace {

// Runs the settlement path end to end against a real database session and checks what each step
// leaves behind. Most tests write orders first, read them back as a list, let the marks in that
// list pick the orders, and pass the pick with a payment to settleTable. Results are then read
// from the document and table rows, from the recorded driver calls and from the message boxes
// shown. The order matters: a pick is a snapshot, so whatever changes in the database after the
// list is read makes it stale, and one test relies on this.
Decimal d(const char *text)
{
    // Parsing from text keeps expected amounts such as 250.50 exact, with no detour through a
    // binary double.
    return Decimal::parse(text);
}

// Every line gets its CR LF, the last one too, so a bill that lacks its final line end does not
// compare equal; an empty string stands for a blank line.
std::string lines(std::initializer_list<std::string> all)
{
    std::string text;
    for (const std::string &line : all)
        text += line + "\r\n";
    return text;
}

class SettleTest : public kelvora::test::SettleSession
{
};

} // namespace

TEST(OrderSelection, SettlementTakesTheMarkedOrdersElseAllAndMovesOnlyMarked)
{
    const std::vector<OpenOrder> none = {{"001258000003", d("100.00"), false}, {"001258000002", d("250.50"), false}};
    const std::vector<OpenOrder> two = {{"001258000003", d("100.00"), true},
                                        {"001258000002", d("250.50"), false},
                                        {"001258000001", d("40.00"), true}};
    // The marked order is worth nothing on purpose: a pick that fell back to all orders when the
    // marked amount is 0 would also take the second one and give 90.00.
    const std::vector<OpenOrder> zero = {{"001258000002", d("0.00"), true}, {"001258000001", d("90.00"), false}};

    // The settled column is what ordersToSettle must return, moved what markedOrders must return.
    // They differ only when nothing is marked: settling then takes both orders, 100.00 + 250.50 =
    // 350.50, while markedOrders stays empty.
    const struct
    {
        const char *what;
        std::vector<OpenOrder> list;
        std::vector<std::string> settled;
        const char *settledAmount;
        std::vector<std::string> moved;
    } cases[] = {
        {"nothing marked", none, {"001258000003", "001258000002"}, "350.50", {}},
        {"two of three marked", two, {"001258000003", "001258000001"}, "140.00", {"001258000003", "001258000001"}},
        {"marked orders worth 0", zero, {"001258000002"}, "0.00", {"001258000002"}},
        {"empty list", {}, {}, "0", {}},
    };
    for (const auto &c : cases) {
        // Names the row of the table in a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.what);
        const OrderPick settled = ordersToSettle(c.list);
        EXPECT_EQ(settled.keys, c.settled);
        EXPECT_EQ(settled.amount, d(c.settledAmount));
        EXPECT_EQ(markedOrders(c.list).keys, c.moved);
    }
    // The keys become the text of a PostgreSQL array, quoted and in the order given; no keys give
    // the empty array, not an empty string.
    EXPECT_EQ(porudzbinaList({"001258000002", "001258000001"}), "{\"001258000002\",\"001258000001\"}");
    EXPECT_EQ(porudzbinaList({}), "{}");
}

TEST_F(SettleTest, TwoOpenOrdersPaidInCashBecomeOneFiscalReceipt)
{
    // The amounts to follow through the test: 2 x 150.00 = 300.00 here, then 750.00 + 1.5 x 60.00
    // = 840.00 for the second order, 1140.00 together.
    const std::string first = addOrder(1, 2, "01", {{"000001", 1, "2", "150.00"}});
    const std::string second = addOrder(1, 2, "01", {{"000015", 1, "1", "750.00"}, {"000020", 1, "1.5", "60.00"}});
    // The final bill prints each order's time, so the times are set to known values before
    // anything is settled.
    ASSERT_TRUE(exec("update kasa_dok set datum='2024-05-17 13:05:10' where dokid='" + first + "';"
                     "update kasa_dok set datum='2024-05-17 13:07:45' where dokid='" + second + "';"));
    ASSERT_EQ(table(1, 2), "2|01|1140.00");

    dravlink::TPgTablePtr list = orderList(1, 2);
    const OrderPick orders = ordersToSettle(readOrderList(*list));
    // Nothing is marked, so both orders are taken, and the keys keep the order of the list, newest
    // first.
    EXPECT_EQ(orders.keys, (std::vector<std::string>{second, first}));
    EXPECT_EQ(orders.amount, d("1140.00"));

    // 1200.00 is handed over for 1140.00, so 60.00 is change; the receipt row and the driver's
    // payment below treat that change differently.
    const TTypePtr payment = fiscal::newPlacanje(orders.amount, d("1200.00"));
    RecordingFpDriver fp;
    std::vector<std::string> steps;
    std::string tableAtRefresh;
    // The driver and the refresh callback write into the same vector, which is what makes their
    // relative order visible.
    fp.onCall = [&](const RecordingFpDriver::Call &call) { steps.push_back(call.operation); };

    // The table is read inside the callback because a read after settleTable returns could not
    // tell whether it was already free at the time of the refresh.
    const std::string key = settleTable(&fp, nullptr, {1, 2}, orders, payment, true, [&](const std::string &k) {
        steps.push_back("refresh " + k);
        tableAtRefresh = table(1, 2);
    });

    // The receipt is number 000001 although two orders already exist: numbers count separately for
    // kinds 255 and 258.
    ASSERT_EQ(key, "001255000001") << shownBoxes();
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
    // The refresh comes before the fiscal call, so the panel is up to date before the device
    // starts on the receipt.
    EXPECT_EQ(steps, (std::vector<std::string>{"refresh 001255000001", "Racun"}));
    EXPECT_EQ(tableAtRefresh, "0||0.00"); // the table is free when the panel re-reads it

    // The receipt: the orders' total, the change taken off the cash, fiscal.
    EXPECT_EQ(query("select vd, kasir, reon, sto, iznos, pl_got, pl_cek, pl_kre, pl_ost, stt_fp"
                    " from kasa_dok where dokid='001255000001';"),
              "255|01|1|2|1140.00|1140.00|0.00|0.00|0.00|t");
    // The line numbers run on across both orders, and the first order's line leads although its
    // key was passed last.
    EXPECT_EQ(query("select dokstav, sifra, kol, iznos from kasa_stav where dokid='001255000001' order by dokstav;"),
              "1|000001|2.000|300.00\n2|000015|1.000|750.00\n3|000020|1.500|90.00");
    EXPECT_EQ(query("select dokid, stt, lnk_dokid from kasa_dok where vd='258' order by dokid;"),
              first + "|t|001255000001\n" + second + "|t|001255000001");
    EXPECT_EQ(table(1, 2), "0||0.00");

    // The driver got the receipt key and a copy of the payment as the dialog left it.
    ASSERT_EQ(fp.calls.size(), 1u);
    EXPECT_EQ(fp.calls[0].argument, "001255000001");
    // Must hold before the checks below dereference the payment.
    ASSERT_TRUE(fp.calls[0].payment);
    EXPECT_NE(fp.calls[0].payment, payment);
    // Got still says 1200.00 while the receipt row stores 1140.00 as pl_got: taking off the change
    // must not alter the payment the driver receives.
    EXPECT_EQ(fp.calls[0].payment->get("Got").toNumber(), d("1200.00"));
    EXPECT_EQ(fp.calls[0].payment->get("Izn").toNumber(), d("1140.00"));

    // The full lines are 30 characters wide. The name is converted to cp852, where ć is one byte,
    // so 8 spaces, 14 letters and 8 spaces fill the line exactly; in UTF-8 it would be a byte
    // longer.
    EXPECT_EQ(finalBillText(key), lines({
                                      "KONACNI OBRACUN 001-255-000001",
                                      "------------------------------",
                                      "  000001 13:05:10     300.00",
                                      "  000002 13:07:45     840.00",
                                      "------------------------------",
                                      "     17.05.2024 14:30:05      ",
                                      "------------------------------",
                                      " 1 Espresso",
                                      "    2.000x   150.00=    300.00",
                                      " 2 Pljeskavica",
                                      "    1.000x   750.00=    750.00",
                                      " 3 Hleb",
                                      "    1.500x    60.00=     90.00",
                                      "------------------------------",
                                      "   SVEGA:             1,140.00",
                                      "",
                                      "        Marko " + cp852("Petrović") + "        ",
                                      "",
                                      "  * dobili ste porudzbinu *   ",
                                      " * sacekajte fiskalni racun * ",
                                  }));
}

TEST_F(SettleTest, MarkedOrdersPaidByCardLeaveTheRestOpenWithoutAFiscalReceipt)
{
    const std::string first = addOrder(2, 3, "01", {{"000005", 1, "2", "220.00"}});
    const std::string second = addOrder(2, 3, "01", {{"000009", 1, "1", "280.00"}});
    const std::string third = addOrder(2, 3, "01", {{"000017", 1, "1", "450.00"}});

    dravlink::TPgTablePtr list = orderList(2, 3); // third, second, first
    // SetNoIVar writes to the current row and rows count from 1, so each mark needs its GoTo
    // first; row 1 is the third order, row 3 the first.
    list->GoTo(1);
    list->SetNoIVar("sel", true);
    list->GoTo(3);
    list->SetNoIVar("sel", true);
    // The cursor is parked on the middle, unmarked row, so that a reader which left it on the
    // first or last row would be noticed.
    list->GoTo(2);
    const OrderPick orders = ordersToSettle(readOrderList(*list));
    EXPECT_EQ(list->RecNo(), 2); // reading the marks leaves the cursor where it was
    EXPECT_EQ(orders.keys, (std::vector<std::string>{third, first}));
    // 450.00 for the third order plus 2 x 220.00 for the first; the 280.00 of the second stays
    // out.
    EXPECT_EQ(orders.amount, d("890.00"));

    RecordingFpDriver fp;
    // The whole amount goes in as the card part, the fiscal flag is false, and no refresh callback
    // is given, which settleTable accepts.
    const std::string key = settleTable(&fp, nullptr, {2, 3}, orders,
                                        fiscal::newPlacanje(orders.amount, 0, 0, orders.amount), false);
    ASSERT_FALSE(key.empty()) << shownBoxes();
    EXPECT_TRUE(fp.calls.empty());
    EXPECT_EQ(query("select iznos, pl_got, pl_kre, stt_fp from kasa_dok where dokid='" + key + "';"),
              "890.00|0.00|890.00|f");
    // Getting exactly one key back shows both that the unmarked order is still open and that the
    // two marked ones are closed.
    EXPECT_EQ(query("select dokid from kasa_dok where vd='258' and not stt;"), second);
    EXPECT_EQ(table(2, 3), "1|01|280.00");
}

TEST_F(SettleTest, AnOrderSettledElsewhereMeanwhileStopsTheWholeSettlement)
{
    const std::string first = addOrder(1, 4, "01", {{"000003", 1, "1", "120.00"}});
    const std::string second = addOrder(1, 4, "01", {{"000004", 1, "1", "150.00"}});
    dravlink::TPgTablePtr list = orderList(1, 4);
    const OrderPick orders = ordersToSettle(readOrderList(*list));
    // Settles the first order behind the back of the pick, which was read before and still names
    // both orders.
    ASSERT_FALSE(addReceipt(1, 4, "01", {first}, "120", "0", "0", "0", false).empty());

    RecordingFpDriver fp;
    bool refreshed = false;
    const std::string key = settleTable(&fp, nullptr, {1, 4}, orders, fiscal::newPlacanje(orders.amount, orders.amount),
                                        true, [&](const std::string &) { refreshed = true; });
    EXPECT_EQ(key, "");
    EXPECT_GE(boxes->count(), 1u); // the refusal was shown by the database library
    EXPECT_FALSE(refreshed);
    EXPECT_TRUE(fp.calls.empty());
    // The one receipt is the one addReceipt wrote; a second would mean that the refused settlement
    // had left something behind.
    EXPECT_EQ(query("select count(*) from kasa_dok where vd='255';"), "1");
    // The second order could still have been settled by itself, but a refusal applies to the whole
    // pick, so it stays open with its 150.00 on the table.
    EXPECT_EQ(query("select dokid from kasa_dok where vd='258' and not stt;"), second);
    EXPECT_EQ(table(1, 4), "1|01|150.00");
}

TEST_F(SettleTest, FinalBillOfAReceiptWithoutLinkedOrdersListsItsItemsAndTotal)
{
    // A receipt written by hand: no order points to it, one item's article is unknown.
    ASSERT_TRUE(exec("insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,reon,sto,iznos)"
                     " values ('001','001','255','000007','001','S','01',1,1,1355.25);"
                     "insert into kasa_stav (kid,dokid,sifra,tarifa,stopa,kol,cena,iznos) values"
                     " ('001','001255000007','000016',1,20,1,1100.00,1100.00),"
                     " ('001','001255000007','999999',1,20,0.25,1021.00,255.25);"));
    // The receipt belongs to waiter 01, yet the bill carries the name of whoever is logged in,
    // here waiter 02.
    logIn("02", "Jelena", "Jovanovic-Stevanovic Markovic");
    // Without linked orders the two rules stand next to each other with nothing between. The
    // unknown article keeps its number and amount but has an empty name, and it counts in the
    // total: 1,100.00 + 255.25 = 1,355.25.
    EXPECT_EQ(finalBillText("001255000007"),
              lines({
                  "KONACNI OBRACUN 001-255-000007",
                  "------------------------------",
                  "------------------------------",
                  "     17.05.2024 14:30:05      ",
                  "------------------------------",
                  " 1 " + cp852("Karađorđeva šnicla"),
                  "    1.000x 1,100.00=  1,100.00",
                  " 2 ",
                  "    0.250x 1,021.00=    255.25",
                  "------------------------------",
                  "   SVEGA:             1,355.25",
                  "",
                  "Jelena Jovanovic-Stevanovic Ma", // a name longer than the line is cut
                  "",
                  "  * dobili ste porudzbinu *   ",
                  " * sacekajte fiskalni racun * ",
              }));
}

// Another till holds the table's row (its own settle hangs): this settle waits a bounded
// time, says in Serbian that the data is busy, writes nothing, and works once the row
// is free. A statement time the database sets is shown the same way.
TEST_F(SettleTest, ATableHeldByAnotherTillIsBusyForABoundedTime)
{
    const std::string order = addOrder(1, 5, "01", {{"000003", 1, "2", "120.00"}});
    dravlink::TPgTablePtr list = orderList(1, 5);
    const OrderPick orders = ordersToSettle(readOrderList(*list));

    // A second connection is needed, because a row lock does not block the session that holds it.
    auto other = dravlink::TDravlink::New();
    ASSERT_TRUE(other->connect(db->conninfo("tovik")));
    // The transaction is left open on purpose: the lock lasts until the rollback further down.
    ASSERT_TRUE(other->exec("begin; select * from stolovi where reon=1 and sifra=5 for update;"));

    RecordingFpDriver fp;
    // The other till keeps the row until its rollback below: a settle that waited
    // without a limit would never come back.
    EXPECT_EQ(settleTable(&fp, nullptr, {1, 5}, orders, fiscal::newPlacanje(orders.amount, orders.amount), true), "");
    // Checked with ASSERT because the next line indexes the first message.
    ASSERT_EQ(boxes->count(), 1u);
    EXPECT_EQ(boxes->messages()[0].text, cp852("Podaci su zauzeti na drugoj kasi.\r\nNišta nije upisano: ponovite radnju."));
    EXPECT_TRUE(fp.calls.empty());
    EXPECT_EQ(query("select count(*) from kasa_dok where vd='255';"), "0");
    EXPECT_EQ(query("select dokid from kasa_dok where vd='258' and not stt;"), order);

    ASSERT_TRUE(other->exec("rollback;"));
    // The same pick is used again without rereading the list: the refused attempt changed nothing,
    // so its keys are still open.
    const std::string key =
        settleTable(&fp, nullptr, {1, 5}, orders, fiscal::newPlacanje(orders.amount, orders.amount), true);
    EXPECT_FALSE(key.empty()) << shownBoxes();
    // Boxes add up over the test, so a count still at 1 means that the second attempt showed none.
    EXPECT_EQ(boxes->count(), 1u);
    EXPECT_EQ(query("select count(*) from kasa_dok where vd='258' and not stt;"), "0");

    // The database's own statement time: the same kind of box, not the server's text.
    ASSERT_TRUE(pg->exec("set statement_timeout to '50ms';"));
    // Five seconds of sleep far exceed the 50 ms limit, so the server cancels the statement and
    // the caller gets nil. The limit stays set for this session, which is why this part comes
    // last.
    EXPECT_TRUE(dravlink::PGGET(dravlink::Value("select pg_sleep(5);")).isNil());
    ASSERT_EQ(boxes->count(), 2u);
    EXPECT_EQ(boxes->messages()[1].title, "Paznja");
    EXPECT_EQ(boxes->messages()[1].text,
              cp852("Server nije završio radnju na vreme.\r\nNišta nije upisano: ponovite radnju."));
}
