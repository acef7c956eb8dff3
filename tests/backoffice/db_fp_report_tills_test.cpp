// Two tills on one database: the fiscal report rows of the waiter station and of
// the back office form one chain per till, so each till's fiscal receipts are in
// exactly one of its rows.

#include "backoffice/fp_reports.h"
#include "waiter/reports.h"
#include "waiter/settle_test_session.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelvora;
using dravlink::Decimal;

namespace {

class FpReportTills : public test::SettleSession
{
protected:
    static void atTill(const char *till) { SysPos()->set("Pos_Sifra", till); }

    // A fiscal receipt paid in cash at a till.
    void sale(int sto, const char *sifra, const char *cena, const char *till)
    {
        const std::string order = addOrder(1, sto, "01", {{sifra, 1, "1", cena}}, till);
        ASSERT_FALSE(addReceipt(1, sto, "01", {order}, cena, "0", "0", "0", true, till).empty());
    }

    // Moves everything stored so far ten minutes into the past.
    void earlier()
    {
        ASSERT_TRUE(exec("update kasa_dok set datum=datum-interval '10 minutes';"
                         "update fp_report set vreme=vreme-interval '10 minutes';"));
    }

    std::string rows() { return query("select tip, objekat, iznos from fp_report order by oid;"); }
};

} // namespace

TEST_F(FpReportTills, WaiterAndBackOfficeKeepOneChainPerTill)
{
    sale(1, "000001", "1050.00", "001");
    sale(2, "000004", "150.00", "002");
    const FpReportKind &daily = *fpReportKind("D");

    // Till 001's daily report at the waiter station does not end till 002's period.
    atTill("001");
    EXPECT_EQ(makeFiscalDailyRow().iznos, Decimal::parse("1050.00"));
    atTill("002");
    const std::string start = fpPeriodStart(daily);
    EXPECT_EQ(start, "01.01.1970 00:00:00");
    const std::string ticket = fpArticleTicket(daily, start, "17.05.2024 14:30:05");
    EXPECT_NE(ticket.find("000004 "), std::string::npos) << ticket;
    EXPECT_EQ(ticket.find("000001 "), std::string::npos) << ticket;
    ASSERT_TRUE(recordFpReport(daily, start));
    atTill("001");
    EXPECT_NE(fpPeriodStart(daily), "01.01.1970 00:00:00");
    EXPECT_EQ(rows(), "FD|001|1050.00\nFD|002|150.00");

    // The back office's row starts till 002's next period at the waiter station too;
    // the interim cut keeps a chain of its own.
    earlier();
    sale(3, "000015", "750.00", "001");
    atTill("002");
    EXPECT_EQ(makeFiscalDailyRow().iznos, Decimal::parse("0.00"));
    EXPECT_EQ(makeFiscalInterimRow(false).iznos, Decimal::parse("150.00"));
    atTill("001");
    EXPECT_EQ(makeFiscalDailyRow().iznos, Decimal::parse("750.00"));
    EXPECT_EQ(query("select objekat, sum(iznos) from fp_report where tip='FD' group by objekat order by 1;"),
              "001|1800.00\n002|150.00");
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(FpReportTills, ARowWithoutATillEndsEveryTillsPeriod)
{
    sale(1, "000001", "1050.00", "001");
    sale(2, "000004", "150.00", "002");
    // A daily report stored before rows carried their till.
    ASSERT_TRUE(exec("insert into fp_report (tip, korisnik, iznos) values ('FD', '000000', 1200.00);"));
    earlier();
    sale(3, "000015", "750.00", "002");

    atTill("001");
    EXPECT_EQ(makeFiscalDailyRow().iznos, Decimal::parse("0.00"));
    atTill("002");
    const FpReportKind &daily = *fpReportKind("D");
    const std::string start = fpPeriodStart(daily);
    EXPECT_NE(start, "01.01.1970 00:00:00");
    ASSERT_TRUE(recordFpReport(daily, start));
    EXPECT_EQ(rows(), "FD|   |1200.00\nFD|001|0.00\nFD|002|750.00");
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}
