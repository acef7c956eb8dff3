// TFpHcpBest against the simulated printer service: the documents it sends,
// the replies it reads, and the error box of each failure.

#include "hcp_xml_sim_peer.h"

#include "core/codepage.h"
#include "dravlink/date.h"
#include "fiscal/fp_driver.h"
#include "fiscal/fp_drivers_registry.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"
#include "app/appsys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using Lines = std::vector<std::string>;

namespace {

// The simulator's log shows control and non-ASCII bytes as escapes, so the line ends here are the
// literal characters backslash r backslash n. Strings passed to fp.Message carry real CR LF
// instead.
const std::string Decl = "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\\r\\n";

// Builds a request as sim.requests() returns it. Entries of sim.log() carry "REQ " in front, which
// the caller has to add.
std::string commandRequest(const std::string &data)
{
    return Decl + "<KOMANDE>\\r\\n" + data + "\\r\\n</KOMANDE>\\r\\n";
}

// Records what the driver puts into the article window, so that a test can compare rows and
// progress as plain text.
class ArticleList : public fiscal::FpArticleWindow
{
public:
    QWidget *window() override { return nullptr; }
    void clearRows() override { rows.clear(); }
    void appendRow(const dravlink::NamedValues &row) override
    {
        std::string line;
        // Fields are joined by one space in the order the driver gives them. Numbers go through
        // Decimal, so a price of 120.50 reads "cena=120.5".
        for (const auto &[name, value] : row)
            line += (line.empty() ? "" : " ") + name + "=" + (value.isNumber() ? value.toNumber().toString() : value.toText());
        rows.push_back(line);
    }
    // All three progress calls write into one list, so their order can be checked too: "show 12",
    // then bare counts, then "hide".
    void showProgress(int count) override { progress.push_back("show " + std::to_string(count)); }
    void setProgress(int done) override { progress.push_back(std::to_string(done)); }
    void hideProgress() override { progress.push_back("hide"); }

    Lines rows;
    Lines progress;
};

class DeviceHcpXml : public ::testing::Test
{
protected:
    void SetUp() override { APPSYS(); }

    // Starts the service and makes the driver for it.
    void start(const std::vector<std::string> &simArgs = {})
    {
        if (!sim.start(simArgs))
            GTEST_SKIP() << "hcp_xml_sim is not built";
        make(sim.port);
    }

    // Takes a bare port, so a test can also aim the driver at a port where nothing listens or at a
    // service of its own. The blanks around the address are meant to be trimmed by the driver.
    void make(int port)
    {
        fp.Init({Value(), Value(" 127.0.0.1 "), Value(port), Value(), Value(false)});
        fp.Create();
    }

    Lines boxTexts() const
    {
        Lines out;
        for (const auto &call : boxes.calls())
            out.push_back(call.title + ": " + call.text);
        return out;
    }

    test::HcpXmlSimPeer sim;
    test::HcpXmlProbe fp;
    gui::ScriptedPrompt boxes;
    // Declared after boxes because it is built from it. Members are destroyed in reverse order, so
    // the prompt is released while boxes still exists.
    gui::ScopedPrompt usePrompt{boxes};
};

} // namespace

TEST_F(DeviceHcpXml, DefaultsAndTheGivenAddress)
{
    // The registry can make the driver only after this registration. The lookup key is lower case,
    // while className() gives the mixed-case name.
    drivers::registerHcpXmlDrivers();
    const std::unique_ptr<fiscal::TFpDriver> made = fiscal::fpDriverRegistry().make("tfphcpbest");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->className(), "TFpHcpBest");

    struct Case
    {
        Value host, port;
        std::string wantHost;
        int wantPort;
    };
    for (const Case &c : {Case{Value(), Value(), "127.0.0.1", 3535}, Case{Value("  "), Value(0), "127.0.0.1", 3535},
                          Case{Value(" kasa-1 "), Value(4000), "kasa-1", 4000}}) {
        drivers::TFpHcpBest driver;
        driver.Init({Value(), c.host, c.port, Value(), Value()});
        driver.Create();
        EXPECT_EQ(driver.cHost, c.wantHost);
        EXPECT_EQ(driver.nPort, c.wantPort);
        // Create with arguments replaces them.
        driver.Create({Value(), Value("10.0.0.5"), Value(3600), Value(), Value()});
        EXPECT_EQ(driver.cHost, "10.0.0.5");
        EXPECT_EQ(driver.nPort, 3600);
        // Open and Close must succeed, and show no box, although this test starts no service:
        // reaching the printer is left to each command.
        EXPECT_TRUE(driver.Open());
        EXPECT_TRUE(driver.Close());
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceHcpXml, ClockRequestAndReply)
{
    start();
    // With an empty date and time Vreme asks for the clock, which goes out as STANJE_KASE.
    const std::optional<fiscal::FpClock> clock = fp.Vreme(dravlink::Date(), std::string());
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->date, dravlink::Date::fromYmd(2012, 3, 15));
    EXPECT_EQ(clock->time, "14:05:09");
    EXPECT_EQ(sim.log(), Lines{"REQ " + commandRequest("<DATA CMD='STANJE_KASE'/>")});
    // The connection lasts for one command; after the reply the driver must have let the socket
    // go.
    EXPECT_FALSE(fp.lConnected);
    EXPECT_FALSE(fp.socketOpen());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceHcpXml, NothingListeningShowsTheThreeLines)
{
    make(test::unusedPort());
    const std::optional<fiscal::FpClock> clock = fp.Vreme(dravlink::Date(), std::string());
    // A failed reading still returns a filled optional. The failure shows in the empty date and
    // time, so callers must test the date.
    ASSERT_TRUE(clock);
    EXPECT_TRUE(clock->date.isEmpty());
    EXPECT_EQ(clock->time, "");
    // The three lines separate the sources of an error: the driver's own code, the socket error
    // (10061, connection refused) and the device's error, 0 while no device has answered.
    EXPECT_EQ(boxTexts(), Lines{"Greska: Kod:[14] " + cp852("Port se ne može otvoriti")
                                + "\r\nNet:[10061] Konekcija odbijena\r\nFpp:[0] "});
    EXPECT_FALSE(fp.lConnected);
    EXPECT_FALSE(fp.socketOpen());
}

TEST_F(DeviceHcpXml, ADeviceErrorStaysOnTheThirdLineOfALaterConnectError)
{
    start({"--fault", "status:STANJE_KASE:31"});
    EXPECT_FALSE(fp.Message(std::string("<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\r\n<KOMANDE>\r\n"
                                        "<DATA CMD='STANJE_KASE'/>\r\n</KOMANDE>\r\n")));
    EXPECT_EQ(fp.nErrFp, 31);
    EXPECT_FALSE(fp.cBuffer.empty()); // the reply of a device error is kept
    // Changing the port is enough to make the next command fail to connect, because no connection
    // is kept from the one before.
    fp.nPort = test::unusedPort();
    EXPECT_TRUE(fp.Vreme(dravlink::Date(), std::string())->date.isEmpty());
    const std::string errorBox = "Greska: Kod:[40] FP " + cp852("greška") + "\r\nNet:[0] \r\nFpp:[31] "
                                 + cp852("Započet fiskalni račun.");
    // The second box still ends in Fpp:[31] although no device was reached: a failed connect does
    // not clear nErrFp.
    EXPECT_EQ(boxTexts(), (Lines{errorBox, "Greska: Kod:[14] " + cp852("Port se ne može otvoriti")
                                               + "\r\nNet:[10061] Konekcija odbijena\r\nFpp:[31] "
                                               + cp852("Započet fiskalni račun.")}));
}

TEST_F(DeviceHcpXml, RepliesThatConfirmNothing)
{
    // Each fault makes the reply unusable; the next command works again.
    struct Case
    {
        const char *fault;
        int nErrFp;
    };
    // The part "@1" limits a fault to the first such command. An empty or cut reply gives nErrFp
    // 1, while a status is taken as the device's number, read as decimal even with a leading zero:
    // "038" is 38.
    for (const Case &c : {Case{"empty:STANJE_KASE@1", 1}, Case{"cut:STANJE_KASE@1", 1},
                          Case{"status:STANJE_KASE:038@1", 38}, Case{"status:STANJE_KASE:50@1", 50}}) {
        SCOPED_TRACE(c.fault);
        // Faults are fixed when the service starts, so each case runs its own service and make()
        // points the driver to its port.
        test::HcpXmlSimPeer service;
        ASSERT_TRUE(service.start({"--fault", c.fault}));
        make(service.port);
        boxes.clear();
        EXPECT_TRUE(fp.Vreme(dravlink::Date(), std::string())->date.isEmpty());
 EXPECT_EQ(fp.nErrFp, c.nErrFp);
        ASSERT_EQ(boxes.calls().size(), 1u);
        EXPECT_TRUE(boxes.calls()[0].text.starts_with("Kod:[40] FP "));
        // Of these numbers only 38 has its own text; 1 and 50 get the one for unknown errors.
        EXPECT_TRUE(boxes.calls()[0].text.ends_with("Fpp:[" + std::to_string(c.nErrFp) + "] "
                                                    + (c.nErrFp == 38 ? cp852("Nije započet račun.")
                                                                      : cp852("Nepoznata greška"))));
        EXPECT_FALSE(fp.lConnected);
        // The fault is used up by now, so a good date proves that the failed command left nothing
        // behind that spoils the next one.
        EXPECT_EQ(fp.Vreme(dravlink::Date(), std::string())->date, dravlink::Date::fromYmd(2012, 3, 15));
    }
}

TEST_F(DeviceHcpXml, ASilentServiceRunsOutOfTimeWithoutHoldingTheSocket)
{
    start({"--fault", "silent:STANJE_KASE@1"});
    // The reply limit is measured on this clock, so the test need not sit through the limit in
    // real time.
    platform::FakeClock clock;
    platform::ScopedClock useClock{clock};
    clock.setRealWaitSlice(50);
    EXPECT_TRUE(fp.Vreme(dravlink::Date(), std::string())->date.isEmpty());
    EXPECT_GE(clock.advancedMs(), drivers::TFpHcpBest::ReplyLimitMs);
    EXPECT_FALSE(fp.lConnected);
    EXPECT_FALSE(fp.socketOpen());
    // A timeout after connecting has its own code, 30 with socket error 10060, apart from 14 for a
    // refused connection and 40 for a device error.
    EXPECT_EQ(boxTexts(), Lines{"Greska: Kod:[30] Socket " + cp852("greška")
                                + "\r\nNet:[10060] Istek vremena konekcije\r\nFpp:[0] "});
}

TEST_F(DeviceHcpXml, ArticlesAreProgrammedReadAndDeleted)
{
    // The list comes in two pieces 50 ms apart and is read whole.
    start({"--fault", "pieces:ARTIKLI:50"});
    // The name is given in code page 852 and must arrive as UTF-8 with XML escapes, so its first
    // letter becomes the bytes C4 8C. The price goes out in hundredths: 120.5 becomes PRC 12050.
    EXPECT_TRUE(fp.articleCommand('N', 1, cp852("Čaj 'X' & Co"), 2, Decimal::parse("120.5")));
    for (int plu = 2; plu <= 12; ++plu)
        EXPECT_TRUE(fp.articleCommand('N', plu, "Artikal " + std::to_string(plu), 0, Decimal(plu)));
    EXPECT_EQ(sim.requests().front(),
              Decl + "<ARTICAL>\\r\\n<DATA PLU='1' DESC='\\xC4\\x8Caj &apos;X&apos; &amp; Co' VAT='2' BCR='-1' "
                     "PRC='12050' DEP='0' MES='0' AMN='0' CMD='N'/>\\r\\n</ARTICAL>\\r\\n");

    ArticleList list;
    fp.ArtikleCitaj(&list);
    ASSERT_EQ(list.rows.size(), 12u);
    // Reading reverses both conversions: the name is back in code page 852 and 12050 is 120.5
    // again.
    EXPECT_EQ(list.rows[0], "sifra=1 naziv=" + cp852("Čaj 'X' & Co") + " tarifa=2 cena=120.5");
    EXPECT_EQ(list.rows[11], "sifra=12 naziv=Artikal 12 tarifa=0 cena=12");
    EXPECT_EQ(list.progress.front(), "show 12");
    EXPECT_EQ(list.progress.back(), "hide");

    // Drops the twelve programming requests, so that front() below is the first deletion.
    sim.clearLog();
    EXPECT_TRUE(fp.ArtikalBrisi(12));
    EXPECT_FALSE(fp.ArtikalBrisi(12)); // no longer there: device error 18
    // A deletion names the article by PLU alone; the other numeric fields are sent as -1 and the
    // name is empty.
    EXPECT_EQ(sim.requests().front(), Decl + "<ARTICAL>\\r\\n<DATA PLU='12' DESC='' VAT='-1' BCR='-1' PRC='-1' "
                                             "DEP='-1' MES='-1' AMN='-1' CMD='D'/>\\r\\n</ARTICAL>\\r\\n");
    EXPECT_EQ(fp.nErrFp, 18);
    EXPECT_TRUE(boxes.calls().back().text.ends_with(cp852("Fpp:[18] Nepostojeći artikal.")));

    // With this setting off the test article is expected in VAT group 0. Its PRC of 100 is a price
    // of 1.00.
    SysPos()->set("Kli_Obveznik", false);
    EXPECT_TRUE(fp.ArtikalTest());
    EXPECT_NE(sim.requests().back().find("<DATA PLU='32000' DESC='*** TEST ARTIKAL ***' VAT='0' BCR='-1' PRC='100'"),
              std::string::npos);
    // The literal is split after \x8C because a hex escape takes in all hex digits that follow,
    // and the "a" would count as one. The simulator keeps names in UTF-8, unlike the rows above.
    EXPECT_EQ(sim.state().front(), "article 1 vat=2 prc=12050 desc=\xC4\x8C" "aj 'X' & Co");
}

TEST_F(DeviceHcpXml, ReportsSendTheirCommands)
{
    start();
    // Only the periodic report carries the dates, written as day, month and two-digit year: 1
    // February 2024 is 010224.
    fp.Izvestaj(nullptr, "R", dravlink::Date::fromYmd(2024, 2, 1), dravlink::Date::fromYmd(2024, 2, 9));
    fp.Izvestaj(nullptr, "P");
    fp.Izvestaj(nullptr, "A");
    // The letter's case matters: "d" returns true without a request, whereas "D" sends the daily
    // report. Five calls therefore leave three requests.
    EXPECT_EQ(fp.Izvestaj(nullptr, "d").toBool(), true); // sends nothing
    EXPECT_EQ(fp.Izvestaj(nullptr, "X").toBool(), true);
    EXPECT_EQ(sim.requests(), (Lines{commandRequest("<DATA CMD='PERIODICNI_IZVESTAJ' FROM='010224' TO='090224'/>"),
                                     commandRequest("<DATA CMD='PRESEK_STANJA'/>"),
                                     commandRequest("<DATA CMD='PRODATI_ARTIKLI'/>")}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceHcpXml, AFailedReportAddsItsNotice)
{
    start({"--fault", "status:PRESEK_STANJA:100"});
    fp.Izvestaj(nullptr, "P");
    // The error box of the command comes first and the report's own notice second.
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_EQ(boxes.calls()[1].title + ": " + boxes.calls()[1].text, "Paznja: Komanda preseka neuspesno izvedena.");
}

TEST_F(DeviceHcpXml, TheOpenReceiptIsReadAndPaid)
{
    start();
    // No receipt open: the device's error 38 counts as an answer.
    std::optional<fiscal::FpReceiptState> state = fp.RacunInfo();
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->lOpen);
    EXPECT_TRUE(boxes.empty());

    ASSERT_TRUE(fp.articleCommand('N', 1, "Sok", 2, Decimal::parse("120.5")));
    // The receipt is sent without a PAY line, so it stays open on the device for RacunInfo and
    // RacunPlati. Here PRC is a decimal amount, 120.50, and not hundredths as in the article
    // request.
    ASSERT_TRUE(fp.Message(std::string("<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\r\n<RACUN>\r\n"
                                       "\t<DATA BCR='1' PRC='120.50' AMN='1.000'/>\r\n</RACUN>")));
    state = fp.RacunInfo();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->lOpen);
    EXPECT_EQ(state->nAmount, Decimal::parse("120.5"));

    sim.clearLog();
    // The amount just read from the device is paid back to it, so the payment matches the total
    // exactly and closes the receipt.
    EXPECT_TRUE(fp.RacunPlati(state->nAmount).toBool());
    EXPECT_EQ(sim.requests(), Lines{Decl + "<RACUN>\\r\\n<DATA PAY='G' AMN='120.50'/>\\r\\n</RACUN>\\r\\n"});
    EXPECT_EQ(sim.log().size(), 1u); // nothing refused
    EXPECT_FALSE(fp.RacunInfo()->lOpen);
    EXPECT_TRUE(boxes.empty());
}

// The recovery's close of an open receipt: paper out asks, and paper put in
// pays the receipt once.
TEST_F(DeviceHcpXml, AnOpenReceiptIsPaidOnceAfterPaperOut)
{
    start({"--fault", "paper:PLACANJE@1"});
    ASSERT_TRUE(fp.articleCommand('N', 1, "Sok", 2, Decimal::parse("120.5")));
    ASSERT_TRUE(fp.Message(std::string("<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\r\n<RACUN>\r\n"
                                       "\t<DATA BCR='1' PRC='120.50' AMN='1.000'/>\r\n</RACUN>")));
    // Paper is put in while the box is still shown, before the driver gets its answer and tries
    // again. The handler must be set before RacunPlati.
    boxes.onCall([this](const gui::ScriptedPrompt::Call &call) {
        if (call.text.find("Nema papira") != std::string::npos)
            sim.paperIn();
    });
    boxes.answer("Papir je zamenjen");
    sim.clearLog();

    EXPECT_TRUE(fp.RacunPlati(Decimal::parse("120.5")).toBool());
    const std::string pay = Decl + "<RACUN>\\r\\n<DATA PAY='G' AMN='120.50'/>\\r\\n</RACUN>\\r\\n";
    // Between the two payments the driver asks for the state of the receipt. The first payment was
    // stopped by the paper, so the same request goes out again.
    EXPECT_EQ(sim.requests(), (Lines{pay, commandRequest("<DATA CMD='STANJE_RACUNA'/>"), pay}));
    ASSERT_EQ(boxes.calls().size(), 1u); // the paper box alone
    EXPECT_NE(boxes.calls()[0].text.find("Nema papira"), std::string::npos);
    const Lines state = sim.state();
    // Two payment requests must still leave a single printed receipt, with the whole 120.50 under
    // G.
    EXPECT_EQ(std::count_if(state.begin(), state.end(), [](const std::string &l) { return l.starts_with("receipt "); }),
              1);
    EXPECT_NE(std::find(state.begin(), state.end(), "receipt 1 total=120.50 G=120.50 C=0.00 K=0.00"), state.end());
    boxes.onCall(nullptr);
}

TEST_F(DeviceHcpXml, AnUnreadableReceiptStateIsNoAnswer)
{
    // Error 38 means no open receipt and is a valid answer. Error 100 says nothing about the
    // receipt, so RacunInfo returns an empty optional and not a state with lOpen false.
    start({"--fault", "status:STANJE_RACUNA:100"});
    EXPECT_FALSE(fp.RacunInfo());
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_EQ(boxes.calls()[1].text, "Informacija o stanju racuna nije dostupna.");
}

TEST_F(DeviceHcpXml, RepliesSideBySideOrInsideOneDocumentElement)
{
    // The first shape uses the simulator's default, reply elements next to each other; the second
    // wraps them in one ODGOVOR element. The driver must read the same clock from both.
    for (const std::vector<std::string> &shape : {std::vector<std::string>{}, {"--document", "ODGOVOR"}}) {
        SCOPED_TRACE(shape.empty() ? "side by side" : "inside one element");
        test::HcpXmlSimPeer peer;
        ASSERT_TRUE(peer.start(shape));
        test::HcpXmlProbe driver;
        driver.Init({Value(), Value("127.0.0.1"), Value(peer.port), Value(), Value(false)});
        driver.Create();
        boxes.clear();
        const std::optional<fiscal::FpClock> clock = driver.Vreme(dravlink::Date(), std::string());
        ASSERT_TRUE(clock);
        EXPECT_EQ(clock->date, dravlink::Date::fromYmd(2012, 3, 15));
        EXPECT_EQ(clock->time, "14:05:09");
        driver.Izvestaj(nullptr, "P");
        // The report's result is not looked at; that no box appeared shows that its reply was
        // understood too.
        EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxTexts());
    }
}

TEST_F(DeviceHcpXml, AFailedDailyReportIsReportedAsFailed)
{
    start({"--fault", "status:DNEVNI_IZVESTAJ:100"});
    // Unlike the cash-state report, whose test checks only the notice, the daily report must also
    // hand the failure back as false.
    EXPECT_FALSE(fp.Izvestaj(nullptr, "D").toBool());
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_EQ(boxes.calls()[1].text, "Komanda dnevnog izvestaja neuspesno izvedena.");
}
