// The waiter's interim cut and daily report: their texts, their fp_report rows, the
// periods they cover, and the fiscal device's reports after the rows.

#include "waiter/reports.h"

#include "settle_test_session.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using kelvora::test::RecordingFpDriver;

namespace {

// Stores a known day of receipts and compares each report's text, its fp_report row and the calls
// made to the fiscal device with totals worked out by hand. The rows are more than a record: the
// last one of a kind, and for the interim cut of a waiter also of that user, marks where the next
// period starts. Tests therefore shift stored times to place receipts before or after a report.
// The fiscal functions write their row first and then call the driver, here a recorder that can
// look at the table at that moment.
std::string lines(std::initializer_list<std::string> all)
{
    std::string text;
    for (const std::string &line : all)
        text += line + "\r\n";
    return text;
}

// Parentheses give thirty copies of the character, the width of the ticket; braces would pick the
// initializer list and give a string of two characters.
const std::string Equals(30, '=');
const std::string Dashes(30, '-');
const std::string Stamp = "     17.05.2024 14:30:05      ";

// The statement is left open so that a test can add a filter or an order before the semicolon. The
// time of the row is not selected, since the tests compare the output as fixed text.
const char *const RowColumns = "select tip, korisnik, got, cek, kre, iznos, t0, t1, t2, t3, t4, t5, t6, t7, t8, t9"
                               " from fp_report";

// Adds a fixed day of sales and a way to age it to the settling session. The expected figures in
// the tests below all derive from salesDay(), so changing an amount there means recalculating
// texts, rows and period totals together.
class ReportTest : public kelvora::test::SettleSession
{
protected:
    // A day of this client: waiter 01 at till 001 with a fiscal receipt in cash, a
    // non-fiscal one by card (Espresso also under tax group 4, bread under a tax rate
    // that tarife lacks) and one on the house; waiter 02 with a fiscal receipt of
    // cheque and an open rest at till 001 and a fiscal one in cash at till 002.
    void salesDay()
    {
        // Each item is article, tax rate key, quantity and price. This order comes to 2 x 150.00 +
        // 1 x 750.00 = 1050.00, which the receipt below pays fully in cash; the amounts of a
        // receipt are cash, cheque, card and rest, in that order.
        const std::string a = addOrder(1, 1, "01", {{"000001", 1, "2", "150.00"}, {"000015", 1, "1", "750.00"}});
        ASSERT_FALSE(addReceipt(1, 1, "01", {a}, "1050", "0", "0", "0", true).empty());
        // Three rate keys in one order spread it over the tax columns: 1 x 150.00 under key 2
        // lands in t4, 3 x 220.00 under key 1 in t3, and 2 x 60.00 under the unknown key 99 in t0.
        // Together they make the 930.00 paid by card.
        const std::string b = addOrder(1, 2, "01", {{"000001", 2, "1", "150.00"},
                                                    {"000005", 1, "3", "220.00"},
                                                    {"000020", 99, "2", "60.00"}});
        ASSERT_FALSE(addReceipt(1, 2, "01", {b}, "0", "0", "930", "0", false).empty());
        const std::string c = addOrder(1, 3, "01", {{"000008", 1, "1", "220.00"}});
        ASSERT_FALSE(addReceipt(1, 3, "01", {c}, "0", "0", "0", "220", false).empty());
        // The 2 x 280.00 = 560.00 are split into 500 by cheque and a rest of 60. The non-fiscal
        // reports show only the 500 as cheque, while the fiscal rows show 560.
        const std::string d = addOrder(2, 1, "02", {{"000009", 1, "2", "280.00"}});
        ASSERT_FALSE(addReceipt(2, 1, "02", {d}, "0", "500", "0", "60", true).empty());
        const std::string e = addOrder(2, 2, "02", {{"000004", 1, "1", "150.00"}}, "002");
        ASSERT_FALSE(addReceipt(2, 2, "02", {e}, "150", "0", "0", "0", true, "002").empty());
    }

    // Moves everything stored so far ten minutes into the past.
    void earlier()
    {
        // Receipts and reports move by the same amount, so their order in time is kept and each
        // receipt stays in the period it was in. What is stored afterwards falls clearly later.
        ASSERT_TRUE(exec("update kasa_dok set datum=datum-interval '10 minutes';"
                         "update fp_report set vreme=vreme-interval '10 minutes';"));
    }
};

} // namespace

TEST_F(ReportTest, InterimCutOfADayWithSales)
{
    salesDay();
    const WaiterReport report = makeInterimCut();
    ASSERT_TRUE(report.written) << shownBoxes();
    // Articles are sorted by name, not by code. Espresso takes two lines because it was sold under
    // two tax rates, and their quantities, 2 and 1, are not added up. Limunada is listed although
    // it was on the house.
    EXPECT_EQ(report.text, lines({
                               "    PRESEK STANJA KONOBARA    ",
                               "        Marko " + cp852("Petrović") + "        ",
                               Equals,
                               Stamp,
                               "",
                               "      IZVESTAJ ARTIKALA       ",
                               Equals,
                               "000005 Coca-Cola 0,25    3",
                               "000001 Espresso    2",
                               "000001 Espresso    1",
                               "000020 Hleb    2",
                               "000008 Limunada    1",
                               "000015 Pljeskavica    1",
                               "",
                               "       IZVESTAJ IZNOSA        ",
                               Equals,
                               "GOTOVINA              1,050.00",
                               "CEK                       0.00",
                               "KARTICA                 930.00",
                               Dashes,
                               "UKUPNO                2,200.00",
                           }));
    // The amount on the house is only in the total; tax groups 3, 4 and 0 (no rate row).
    EXPECT_EQ(query(std::string(RowColumns) + ";"),
              "NP|01    |1050.00|0.00|930.00|2200.00|120.00|0.00|0.00|1930.00|150.00|0.00|0.00|0.00|0.00|0.00");
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(ReportTest, DailyReportOfADayWithSales)
{
    salesDay();
    const WaiterReport report = makeDailyReport();
    ASSERT_TRUE(report.written) << shownBoxes();
    // Covers both waiters and both tills. In the waiter block the first line holds the full total
    // and the second the cash, cheque and card parts, so they need not add up: Jelena's 710.00 is
    // 560.00 + 150.00, but only 650.00 shows below it because the rest of 60.00 has no column.
    EXPECT_EQ(report.text, lines({
                               "       DNEVNI IZVESTAJ        ",
                               Equals,
                               Stamp,
                               "",
                               "      IZVESTAJ ARTIKALA       ",
                               Equals,
                               "000005 Coca-Cola 0,25    3",
                               // By the Serbian alphabet: Č after C.
                               "000004 " + cp852("Čaj") + "    1",
                               "000001 Espresso    2",
                               "000001 Espresso    1",
                               "000020 Hleb    2",
                               "000008 Limunada    1",
                               "000009 " + cp852("Pivo točeno 0,5") + "    2",
                               "000015 Pljeskavica    1",
                               "",
                               "      IZVESTAJ KONOBARA       ",
                               Equals,
                               "  GOTOVINA       CEK   KARTICA",
                               Dashes,
                               "Marko " + cp852("Petrović") + "         2200.00",
                               "   1050.00      0.00    930.00",
                               Dashes,
                               "Jelena " + cp852("Đorđević") + "         710.00",
                               "    150.00    500.00      0.00",
                               "",
                               "       IZVESTAJ IZNOSA        ",
                               Equals,
                               "GOTOVINA              1,200.00",
                               "CEK                     500.00",
                               "KARTICA                 930.00",
                               Dashes,
                               "UKUPNO                2,910.00",
                           }));
    // The user is 000000 because the row belongs to no single waiter. The total exceeds cash,
    // cheque and card by 280.00, the 220.00 on the house plus the rest of 60.00, while the tax
    // columns account for all of it: 120.00 + 2640.00 + 150.00 = 2910.00.
    EXPECT_EQ(query(std::string(RowColumns) + ";"),
              "ND|000000|1200.00|500.00|930.00|2910.00|120.00|0.00|0.00|2640.00|150.00|0.00|0.00|0.00|0.00|0.00");
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(ReportTest, AnEmptyPeriodGivesZeroTotals)
{
    const WaiterReport cut = makeInterimCut();
    ASSERT_TRUE(cut.written) << shownBoxes();
    const std::string sums = lines({
        "GOTOVINA                  0.00",
        "CEK                       0.00",
        "KARTICA                   0.00",
        Dashes,
        "UKUPNO                    0.00",
    });
    EXPECT_EQ(cut.text, lines({"    PRESEK STANJA KONOBARA    ", "        Marko " + cp852("Petrović") + "        ",
                               Equals, Stamp, "", "      IZVESTAJ ARTIKALA       ", Equals, "",
                               "       IZVESTAJ IZNOSA        ", Equals})
                            + sums);
    const WaiterReport daily = makeDailyReport();
    ASSERT_TRUE(daily.written);
    // With no waiter to list, the heading of the waiter block is followed by the blank line at
    // once, without the dashes that otherwise precede each waiter.
    EXPECT_EQ(daily.text, lines({"       DNEVNI IZVESTAJ        ", Equals, Stamp, "", "      IZVESTAJ ARTIKALA       ",
                                 Equals, "", "      IZVESTAJ KONOBARA       ", Equals,
                                 "  GOTOVINA       CEK   KARTICA", "", "       IZVESTAJ IZNOSA        ", Equals})
                              + sums);
    EXPECT_TRUE(makeFiscalInterimRow(true).written);
    EXPECT_TRUE(makeFiscalDailyRow().written);
    // An empty period still writes its row, with zeros rather than nulls, so it also moves the
    // start of the next period. Ordering by oid returns the four rows as they were inserted.
    EXPECT_EQ(query(std::string(RowColumns) + " order by oid;"),
              "NP|01    |0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "ND|000000|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "FP|000000|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "FD|000000|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00");
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(ReportTest, EachKindStartsWhereItsLastReportEnded)
{
    salesDay();
    earlier();
    ASSERT_TRUE(makeDailyReport().written); // moves no waiter's interim cut
    logIn("02", "Jelena", "");
    ASSERT_TRUE(makeInterimCut().written); // moves only waiter 02's
    earlier();

    // Waiter 01's first interim cut covers his whole day; waiter 02's next one nothing.
    const std::string a = addOrder(1, 4, "02", {{"000006", 1, "1", "150.00"}});
    const std::string late = addReceipt(1, 4, "02", {a}, "150", "0", "0", "0", false);
    logIn("01", "Marko", "");
    // The full 2200.00 shows that neither the daily report nor the cut of waiter 02 moved the
    // start for waiter 01. The next two checks give 150.00, since the older sales were already
    // covered by her own cut and by the first daily report.
    EXPECT_EQ(makeInterimCut().iznos, Decimal::parse("2200.00"));
    logIn("02", "Jelena", "");
    EXPECT_EQ(makeInterimCut().iznos, Decimal::parse("150.00"));
    EXPECT_EQ(makeDailyReport().iznos, Decimal::parse("150.00"));

    // A start stored with a fraction of a second is compared as stored: a receipt in
    // the same second but before it belongs to the earlier period.
    ASSERT_TRUE(exec("update kasa_dok set datum='2024-05-17 12:00:00.3' where dokid='" + late + "';"
                     "delete from fp_report where tip='ND';"
                     "insert into fp_report (tip, korisnik, vreme) values ('ND','000000','2024-05-17 12:00:00.5');"
                     "update kasa_dok set datum='2024-05-17 11:00:00' where vd='255' and dokid<>'" + late + "';"));
    const std::string b = addOrder(1, 5, "01", {{"000007", 1, "1", "250.00"}});
    const std::string next = addReceipt(1, 5, "01", {b}, "250", "0", "0", "0", false);
    ASSERT_TRUE(exec("update kasa_dok set datum='2024-05-17 12:00:00.7' where dokid='" + next + "';"));
    // The report start is at 12:00:00.5, the late receipt at .3 and this one at .7. A start cut to
    // the whole second would let the late 150.00 in as well and give 400.00.
    EXPECT_EQ(makeDailyReport().iznos, Decimal::parse("250.00"));
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(ReportTest, FiscalInterimCutCountsThisTillsFiscalReceiptsBeforeTheDeviceReport)
{
    salesDay();
    RecordingFpDriver fp;
    std::string rowsAtDevice;
    // Counts the rows at the moment the driver is called, which is the only way to see that the
    // row was stored before the device reported. Each call overwrites the value, so the last call
    // is the one checked.
    fp.onCall = [&](const RecordingFpDriver::Call &) { rowsAtDevice = query("select count(*) from fp_report;"); };

    const WaiterReport ticket = makeFiscalInterimRow(true);
    ASSERT_TRUE(ticket.written) << shownBoxes();
    EXPECT_EQ(ticket.text, lines({
                               "     IZVESTAJ ARTIKALA FP     ",
                               Dashes,
                               Stamp,
                               Equals,
                               "000001 Espresso    2",
                               "000009 " + cp852("Pivo točeno 0,5") + "    2",
                               "000015 Pljeskavica    1",
                               Equals,
                           }));
    // Cheque and the open rest together; till 002's receipt is not this device's.
    EXPECT_EQ(query(std::string(RowColumns) + ";"),
              "FP|000000|1050.00|560.00|0.00|1610.00|0.00|0.00|0.00|1610.00|0.00|0.00|0.00|0.00|0.00|0.00");

    // Without the article ticket the row still carries its tax-group totals; the device
    // reports after the row.
    earlier();
    const std::string a = addOrder(1, 6, "01", {{"000012", 1, "1", "200.00"}});
    ASSERT_FALSE(addReceipt(1, 6, "01", {a}, "200", "0", "0", "0", true).empty());
    // The last argument leaves out the article ticket only. The period starts at the row written
    // above, so just the new receipt of 200.00 counts, and the device sees two rows: that one and
    // its own.
    EXPECT_TRUE(fiscalInterimCut(nullptr, fp, false));
    ASSERT_EQ(fp.calls.size(), 1u);
    EXPECT_EQ(fp.calls[0].argument, "P");
    EXPECT_EQ(rowsAtDevice, "2");
    EXPECT_EQ(query(std::string(RowColumns) + " order by oid desc limit 1;"),
              "FP|000000|200.00|0.00|0.00|200.00|0.00|0.00|0.00|200.00|0.00|0.00|0.00|0.00|0.00|0.00");
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(ReportTest, FiscalDailyReportHandsTheArticlePeriodBetweenItsRowsToTheDevice)
{
    salesDay();
    // The day is taken from the database and not from the fixed time of the tickets, since the
    // period handed to the device follows the times stored in the rows.
    const dravlink::Date today = dravlink::Date::parse(query("select to_char(current_date,'DD.MM.YYYY');"));
    RecordingFpDriver fp;
    std::string rowsAtDevice;
    fp.onCall = [&](const RecordingFpDriver::Call &) { rowsAtDevice = query("select count(*) from fp_report;"); };

    // The first daily report ever: the articles' period has no start.
    EXPECT_TRUE(fiscalDailyReport(nullptr, fp, [] { return true; }));
    ASSERT_EQ(fp.calls.size(), 2u);
    EXPECT_EQ(fp.calls[0].argument, "A");
    EXPECT_TRUE(fp.calls[0].from.isEmpty());
    EXPECT_EQ(fp.calls[0].to, today);
    EXPECT_EQ(fp.calls[1].argument, "D");
    EXPECT_EQ(rowsAtDevice, "1");
    EXPECT_EQ(query(std::string(RowColumns) + ";"),
              "FD|000000|1050.00|560.00|0.00|1610.00|0.00|0.00|0.00|1610.00|0.00|0.00|0.00|0.00|0.00|0.00");

    // The next one runs from the previous row to its own; declined, only the daily report.
    ASSERT_TRUE(exec("update kasa_dok set datum=datum-interval '3 days';"
                     "update fp_report set vreme=vreme-interval '2 days';"));
    fp.calls.clear();
    EXPECT_TRUE(fiscalDailyReport(nullptr, fp, [] { return true; }));
    ASSERT_EQ(fp.calls.size(), 2u);
    // The previous row was moved back two days and the receipts three, so the receipts stay before
    // it and the new period starts two days ago with nothing sold in it.
    EXPECT_EQ(fp.calls[0].from, today.addDays(-2));
    EXPECT_EQ(fp.calls[0].to, today);
    fp.calls.clear();
    EXPECT_TRUE(fiscalDailyReport(nullptr, fp, [] { return false; }));
    ASSERT_EQ(fp.calls.size(), 1u);
    EXPECT_EQ(fp.calls[0].argument, "D");
    // Three rows but still 1610.00: the second and third report found no new receipts and added
    // zeros.
    EXPECT_EQ(query("select count(*), sum(iznos) from fp_report where tip='FD';"), "3|1610.00");
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(ReportTest, ARefusedRowLeavesNoReportButTheDeviceStillReports)
{
    salesDay();
    // Taking away the right to insert makes the database itself refuse the row, while receipts can
    // still be read and totalled.
    ASSERT_TRUE(db->exec("revoke insert on fp_report from tovik;"));

    EXPECT_FALSE(nonFiscalInterimCut(nullptr));
    EXPECT_FALSE(makeDailyReport().written);
    // The text stays empty together with the refused row, so no totals can be printed for a period
    // that was not stored.
    EXPECT_EQ(makeDailyReport().text, "");
    EXPECT_GE(boxes->count(), 1u); // the refusal was shown by the database library
    RecordingFpDriver fp;
    // The result speaks for the row, not for the device: both functions return false here, yet the
    // driver gets its P and D calls.
    EXPECT_FALSE(fiscalInterimCut(nullptr, fp, true));
    EXPECT_FALSE(fiscalDailyReport(nullptr, fp, [] { return false; }));
    ASSERT_EQ(fp.calls.size(), 2u);
    EXPECT_EQ(fp.calls[0].argument, "P");
    EXPECT_EQ(fp.calls[1].argument, "D");

    // Nothing was left open on the connection: the next report, once allowed, is whole.
    ASSERT_TRUE(db->exec("grant insert on fp_report to tovik;"));
    // Drops the boxes of the refusals so that the final count covers only the report made after
    // the right is back.
    boxes->clear();
    const WaiterReport report = makeInterimCut();
    EXPECT_TRUE(report.written) << shownBoxes();
    // The full 2200.00 proves that the refused attempts did not move the start of the period; the
    // single row below proves that they left nothing behind.
    EXPECT_EQ(report.iznos, Decimal::parse("2200.00"));
    EXPECT_EQ(query("select tip, iznos from fp_report;"), "NP|2200.00");
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}
