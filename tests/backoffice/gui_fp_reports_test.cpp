// The fiscal reports of the administrator menu: questions, the fp_report row, the
// article ticket and the device's report, with a recording driver.

#include "core/codepage.h"
#include "backoffice/admin.h"
#include "backoffice/fp_reports.h"
#include "backoffice_session.h"
#include "fiscal/fake_fp_driver.h"
#include "fiscal/fptest.h"
#include "grid/dialog_edit.h"

#include <tuple>

using namespace kelvora;
using kelvora::test::BackOfficeSession;

namespace {

// Runs the fiscal reports of the menu against two kinds of device: this recording one, which shows
// whether and in what order the device was asked, and the simulated one, which takes part in the
// whole daily report. A report goes from the question to the fp_report row, the optional article
// ticket and then the device, and the tests check each of these stages. Answers are queued in the
// order of the questions. The text and date helpers are tested on their own, without a session.
class ReportDriver : public test::FakeFpDriver
{
public:
    ReportDriver() : FakeFpDriver(std::make_shared<test::FakeFpScript>()) {}
    // Notes the report's letter, ignores the dates and answers true, so the menu goes on as after
    // a successful report.
    dravlink::Value Izvestaj(QWidget *, const std::string &cType, const dravlink::Date &, const dravlink::Date &) override
    {
        letters.push_back(cType);
        return true;
    }
    // One letter for each call, in order; an empty list proves that the device was not reached.
    std::vector<std::string> letters;
};

class GuiFpReports : public BackOfficeSession
{
protected:
    void SetUp() override
    {
        BackOfficeSession::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the
        // settings below would be made on a session that was not set up.
        if (IsSkipped())
            return;
        // A driver without a printer, so that a ticket can be accepted in a test and go nowhere.
        SysPos()->set("Nfp_Driver", "NfNoPrinter");
        SysPos()->set("Nfp_Type", "LPT");
        SysPos()->set("Nfp_Port", 1);
        SysPos()->set("Nfp_Speed", 9600);
    }
};

} // namespace

TEST(FpReportText, CentresWithTheOddBlankOnTheRight)
{
    // Three blanks to share out: one goes to the left and two to the right.
    EXPECT_EQ(centredText("ABC", 6), " ABC  ");
    EXPECT_EQ(centredText("IZVESTAJ ARTIKALA FD", 30), "     IZVESTAJ ARTIKALA FD     ");
    // The periodic report has no entry among the kinds, so a caller must be ready for nullptr
    // before using the result.
    EXPECT_EQ(fpReportKind("R"), nullptr);
}

TEST_F(GuiFpReports, DailyReportWritesItsRowThenAsksTheDevice)
{
    TAdmin menu;
    menu.Create();
    ReportDriver fp;

    // The refusal comes before anything is done: neither the device nor fp_report may notice it.
    prompts->answer(cp852("Ne"));
    menu.FpIzvrsi(&menu, fp, "D");
    EXPECT_TRUE(fp.letters.empty());
    EXPECT_EQ(query("select count(*) from fp_report;"), "0");

    prompts->answer(cp852("Da"));
    prompts->answer(cp852("Da")); // the ticket, to no printer
    menu.FpIzvrsi(&menu, fp, "D");
    EXPECT_EQ(fp.letters, std::vector<std::string>{"D"}) << shownPrompts();
    // The type is FD for the letter D, and without any receipts the amount is 0.00.
    EXPECT_EQ(query("select tip||'|'||korisnik||'|'||iznos from fp_report;"), "FD|000000|0.00");
    // The refused question is the first of the three; the two accepted ones follow it.
    ASSERT_EQ(prompts->calls().size(), 3u) << shownPrompts();
    EXPECT_EQ(prompts->calls()[1].text, "Uraditi dnevni izvestaj ?");
    EXPECT_EQ(prompts->calls()[2].text, "Izvestaj artikala fiskalnog preseka ?");

    // The interim cut's period does not start at the daily report.
    const FpReportKind *presek = fpReportKind("P");
    EXPECT_EQ(fpPeriodStart(*presek), "01.01.1970 00:00:00");
    // The row written above gives the daily report a new start. A kind without an earlier row of
    // its own falls back on 01.01.1970, as the interim cut does here.
    EXPECT_NE(fpPeriodStart(*fpReportKind("D")), "01.01.1970 00:00:00");
    EXPECT_EQ(boxes->count(), 0u) << shownPrompts();
    menu.Destroy();
}

TEST_F(GuiFpReports, ArticleTicketOfAnEmptyPeriodHasOnlyItsFrame)
{
    const std::string ticket = fpArticleTicket(*fpReportKind("P"), "01.01.1970 00:00:00", "17.05.2024 14:30:05");
    // Every line is 30 wide. The 19 characters of the time leave 11 blanks, 5 on the left and 6 on
    // the right, and with no articles the two double rules meet.
    EXPECT_EQ(ticket, "     IZVESTAJ ARTIKALA FP     \r\n" + std::string(30, '-') + "\r\n"
                          "     17.05.2024 14:30:05      \r\n" + std::string(30, '=') + "\r\n" + std::string(30, '=')
                          + "\r\n");
}

TEST_F(GuiFpReports, DailyReportOnTheSimulatedDeviceStoresTheTaxGroupTotalsOfItsReceipts)
{
    // Two fiscal receipts of this till (groups 3 and 4, a weighed half, an item whose
    // rate has no row: group 0), and a non-fiscal one that the fiscal report leaves out.
    const auto receipt = [&](const char *broj, const char *iznos, bool fp,
                             std::vector<std::tuple<const char *, int, const char *, const char *>> items) {
        // Dated a minute back, so that the receipt falls safely inside a period that ends when the
        // report is made.
        ASSERT_TRUE(exec(std::string("insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,iznos,pl_got,stt_fp,"
                                     "datum) values ('001','001','255','") + broj + "','001','S','01'," + iznos + ","
                         + iznos + "," + (fp ? "true" : "false") + ",localtimestamp - interval '1 minute');"));
        // dokid joins 001, 255 and the receipt's number, which ties the item to its receipt. The
        // amount is quantity times price, rounded to two decimals.
        for (const auto &[sifra, tarifa, kol, cena] : items)
            ASSERT_TRUE(exec(std::string("insert into kasa_stav (kid,dokid,magacin,datum,sifra,tarifa,stopa,kol,cena,"
                                         "iznos,stt_rob) values ('001','001255") + broj + "','001',current_date,'"
                             + sifra + "'," + std::to_string(tarifa) + ",20," + kol + "," + cena + ",round(" + kol
                             + "*" + cena + ",2),true);"));
    };
    // 2 x 150.00 = 300.00 at rate 1 and 0.5 x 280.00 = 140.00 at rate 2, together 440.00.
    receipt("000001", "440.00", true, {{"000001", 1, "2", "150.00"}, {"000009", 2, "0.5", "280.00"}});
    receipt("000002", "50.00", true, {{"000020", 99, "1", "50.00"}});
    receipt("000003", "1000.00", false, {{"000001", 1, "1", "1000.00"}});

    TAdmin menu;
    menu.Create();
    fiscal::TFpTest device;
    device.Init({});
    device.Create();
    // Three answers, used up in this order; one missing or out of place would shift all that
    // follow.
    prompts->answer(cp852("Da")); // the daily report
    prompts->answer(cp852("Ne")); // no article ticket
    prompts->answer(cp852("Ne")); // the device keeps its articles
    menu.FpIzvrsi(&menu, device, "D");

    // Rate 1 lands in t3 and rate 2 in t4, while rate 99, which has no row, lands in t0. Together
    // 300 + 140 + 50 = 490.00; the 1000.00 of the non-fiscal receipt is absent.
    EXPECT_EQ(query("select tip, objekat, iznos, t0, t1, t2, t3, t4, t5, t6, t7, t8, t9 from fp_report;"),
              "FD|001|490.00|50.00|0.00|0.00|300.00|140.00|0.00|0.00|0.00|0.00|0.00")
        << shownPrompts();
    EXPECT_NE(shownPrompts().find("Dnevni izvestaj."), std::string::npos) << shownPrompts();

    // The interim cut's ticket of the same receipts: the weighed quantity with its decimals.
    const std::string ticket = fpArticleTicket(*fpReportKind("P"), "01.01.1970 00:00:00", "17.05.2024 14:30:05");
    // The line end straight after the number proves that no zeros are added: 0.5 keeps its decimal
    // and 2 has none.
    EXPECT_NE(ticket.find(" 0.5\r\n"), std::string::npos) << ticket;
    EXPECT_NE(ticket.find(" 2\r\n"), std::string::npos) << ticket;
    menu.Destroy();
}

TEST(FpReportText, PeriodicReportDates)
{
    // A fixed day, so the cases do not depend on the clock.
    const dravlink::Date today = dravlink::Date::fromYmd(2024, 5, 17);
    // The end may be today but not later. When the start is after the end and the end is also in
    // the future, as in the fifth case, the order of the dates is reported first. A missing date
    // on either side asks for both.
    const struct
    {
        dravlink::Date from, to;
        std::string error;
    } cases[] = {
        {today, today, ""},
        {today.addDays(-30), today.addDays(-1), ""},
        {today, today.addDays(-1), cp852("Početni datum je posle krajnjeg.")},
        {today.addDays(-1), today.addDays(1), cp852("Krajnji datum je posle današnjeg.")},
        {today.addDays(2), today.addDays(1), cp852("Početni datum je posle krajnjeg.")},
        {{}, today, "Unesite oba datuma."},
        {today, {}, "Unesite oba datuma."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(periodicReportDateError(c.from, c.to, today), c.error) << c.from.toString() << " - " << c.to.toString();
}

TEST_F(GuiFpReports, PeriodicReportRefusesWrongDatesBeforeTheDevice)
{
    TAdmin menu;
    menu.Create();
    ReportDriver fp;
    // Taken from the computer's clock, because the menu compares the dates with the current day
    // and not with one given by the test.
    const dravlink::Date today = computerTime().date;
    std::vector<std::string> refusals;
    // Runs while FpIzvrsi below is waiting in the form, so the local variables captured by
    // reference are still alive.
    test::whenModal([&](QWidget *modal) {
        auto *form = dynamic_cast<grid::TDialogEdit *>(modal);
        ASSERT_NE(form, nullptr);
        form->SetData("DatumOd", today);
        form->SetData("DatumDo", today.addDays(-1));
        test::clickButton(form, QStringLiteral("Ok"));
        form->SetData("DatumDo", today.addDays(1));
        test::clickButton(form, QStringLiteral("Ok"));
        // Collected before the valid dates are sent, so the list holds just the two refusals.
        for (const auto &call : prompts->calls())
            refusals.push_back(call.text);
        EXPECT_TRUE(fp.letters.empty());
        // A refused date keeps the form open for correction, and the same form is then filled in
        // again.
        EXPECT_TRUE(form->isVisible());
        form->SetData("DatumOd", today.addDays(-7));
        form->SetData("DatumDo", today);
        test::clickButton(form, QStringLiteral("Ok"));
    });
    menu.FpIzvrsi(&menu, fp, "R");
    EXPECT_EQ(refusals, (std::vector<std::string>{cp852("Početni datum je posle krajnjeg."), cp852("Krajnji datum je posle današnjeg.")}));
    // Three presses of Ok, but a single call to the device.
    EXPECT_EQ(fp.letters, std::vector<std::string>{"R"});
    menu.Destroy();
}
