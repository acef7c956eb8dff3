// The fiscal reports of the administrator menu: questions, the fp_report row, the
// article ticket and the device's report, with a recording driver.

#include "backoffice/admin.h"
#include "backoffice/fp_reports.h"
#include "backoffice_session.h"
#include "fiscal/fake_fp_driver.h"

using namespace kelvora;
using kelvora::test::BackOfficeSession;

namespace {

class ReportDriver : public test::FakeFpDriver
{
public:
    ReportDriver() : FakeFpDriver(std::make_shared<test::FakeFpScript>()) {}
    dravlink::Value Izvestaj(QWidget *, const std::string &cType, const dravlink::Date &, const dravlink::Date &) override
    {
        letters.push_back(cType);
        return true;
    }
    std::vector<std::string> letters;
};

class GuiFpReports : public BackOfficeSession
{
protected:
    void SetUp() override
    {
        BackOfficeSession::SetUp();
        if (IsSkipped())
            return;
        SysPos()->set("Nfp_Driver", "NfNoPrinter");
        SysPos()->set("Nfp_Type", "LPT");
        SysPos()->set("Nfp_Port", 1);
        SysPos()->set("Nfp_Speed", 9600);
    }
};

} // namespace

TEST(FpReportText, CentresWithTheOddBlankOnTheRight)
{
    EXPECT_EQ(centredText("ABC", 6), " ABC  ");
    EXPECT_EQ(centredText("IZVESTAJ ARTIKALA FD", 30), "     IZVESTAJ ARTIKALA FD     ");
    EXPECT_EQ(fpReportKind("R"), nullptr);
}

TEST_F(GuiFpReports, DailyReportWritesItsRowThenAsksTheDevice)
{
    TAdmin menu;
    menu.Create();
    ReportDriver fp;

    prompts->answer(cp852("Ne"));
    menu.FpIzvrsi(&menu, fp, "D");
    EXPECT_TRUE(fp.letters.empty());
    EXPECT_EQ(query("select count(*) from fp_report;"), "0");

    prompts->answer(cp852("Da"));
    prompts->answer(cp852("Da")); // the ticket, to no printer
    menu.FpIzvrsi(&menu, fp, "D");
    EXPECT_EQ(fp.letters, std::vector<std::string>{"D"}) << shownPrompts();
    EXPECT_EQ(query("select tip||'|'||korisnik||'|'||iznos from fp_report;"), "FD|000000|0.00");
    ASSERT_EQ(prompts->calls().size(), 3u) << shownPrompts();
    EXPECT_EQ(prompts->calls()[1].text, "Uraditi dnevni izvestaj ?");
    EXPECT_EQ(prompts->calls()[2].text, "Izvestaj artikala fiskalnog preseka ?");

    // The interim cut's period does not start at the daily report.
    const FpReportKind *presek = fpReportKind("P");
    EXPECT_EQ(fpPeriodStart(*presek), "01.01.1970 00:00:00");
    EXPECT_NE(fpPeriodStart(*fpReportKind("D")), "01.01.1970 00:00:00");
    EXPECT_EQ(boxes->count(), 0u) << shownPrompts();
    menu.Destroy();
}

TEST_F(GuiFpReports, ArticleTicketOfAnEmptyPeriodHasOnlyItsFrame)
{
    const std::string ticket = fpArticleTicket(*fpReportKind("P"), "01.01.1970 00:00:00", "17.05.2024 14:30:05");
    EXPECT_EQ(ticket, "     IZVESTAJ ARTIKALA FP     \r\n" + std::string(30, '-') + "\r\n"
                          "     17.05.2024 14:30:05      \r\n" + std::string(30, '=') + "\r\n" + std::string(30, '=')
                          + "\r\n");
}
