// The HCP XML receipt and the operations that touch the mirror fp_artikli,
// against the simulated service and a real database.

#include "hcp_xml_sim_peer.h"
#include "device_test_support.h"

#include "core/codepage.h"
#include "fiscal/fiscal_db_session.h"
#include "fiscal/placanje.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using Lines = std::vector<std::string>;

namespace {

const std::string Decl = "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\\r\\n";

class DeviceHcpXmlReceipt : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureQApplication(); }

    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        till.open("kelvora_demo");
        ASSERT_TRUE(till.exec("delete from fp_artikli;"));
        // A new article whose name needs escaping and a letter outside ASCII.
        ASSERT_TRUE(till.exec("insert into artikli (sifra, naziv, jm, tarifa, cena) select '000900', '"
                              + cp852("Čaj ''X'' & Co") + "', jm, tarifa, 120.50 from artikli where sifra='000001';"));
        vat = till.query("select t.fp_tarifa from artikli a join tarife t on t.sifra=a.tarifa where a.sifra='000900'");
    }

    void start(const std::vector<std::string> &simArgs = {})
    {
        if (!sim.start(simArgs))
            GTEST_SKIP() << "hcp_xml_sim is not built";
        openOn(fp, sim.port);
    }

    // A case of a table: its boxes cleared, a service of its own with these
    // faults, and a driver on it; false when the simulator is not built.
    bool startCase(const std::vector<std::string> &faults, std::vector<std::string> args = {})
    {
        boxes.clear();
        caseFp.reset();
        caseSim.emplace();
        for (const std::string &f : faults)
            args.insert(args.end(), {"--fault", f});
        if (!caseSim->start(args))
            return false;
        caseFp.emplace();
        openOn(*caseFp, caseSim->port);
        return true;
    }

    // A silent service is given up at once: the waits pass on a clock of the
    // test's own, with a little real time for each reply.
    void giveUpOnSilenceAtOnce()
    {
        quickClock.setRealWaitSlice(200);
        useQuickClock.emplace(quickClock);
    }

    static void openOn(test::HcpXmlProbe &d, int port)
    {
        d.Init({Value(), Value(), Value(port), Value(), Value(false)});
        d.Create();
    }

    // A receipt document of the demo till with lines {sifra, kol, cena}.
    std::string receipt(const std::string &broj, const std::vector<std::vector<std::string>> &lines)
    {
        const std::string dokId = "001255" + broj;
        std::string sql = "insert into kasa_dok (kid, objekat, vd, broj) values ('001', '001', '255', '" + broj + "');";
        int order = 0;
        for (const auto &l : lines)
            sql += "insert into kasa_stav (kid, dokid, sifra, kol, cena, dokstav) values ('001', '" + dokId + "', '"
                   + l[0] + "', " + l[1] + ", " + l[2] + ", " + std::to_string(++order) + ");";
        EXPECT_TRUE(till.exec(sql));
        return dokId;
    }

    Lines boxTexts() const
    {
        Lines out;
        for (const auto &call : boxes.calls())
            out.push_back(call.title + ": " + call.text);
        return out;
    }

    test::FiscalDbSession till;
    test::HcpXmlSimPeer sim;
    test::HcpXmlProbe fp;
    platform::FakeClock quickClock;
    std::optional<platform::ScopedClock> useQuickClock;
    std::optional<test::HcpXmlSimPeer> caseSim; // startCase's
    std::optional<test::HcpXmlProbe> caseFp;
    std::string vat;
    QWidget panel;
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt usePrompt{boxes};
};

} // namespace

TEST_F(DeviceHcpXmlReceipt, ANewArticleIsProgrammedSoldAndPaid)
{
    start();
    fp.Racun(&panel, receipt("000001", {{"000900", "2.000", "120.50"}}), fiscal::newPlacanje(Decimal(241), Decimal(241)));

    EXPECT_EQ(sim.requests(),
              (Lines{// no receipt may be open before one is begun
                     Decl + "<KOMANDE>\\r\\n<DATA CMD='STANJE_RACUNA'/>\\r\\n</KOMANDE>\\r\\n",
                     Decl + "<ARTICAL>\\r\\n<DATA PLU='1' DESC='\\xC4\\x8Caj &apos;X&apos; &amp; Co' VAT='" + vat
                         + "' BCR='-1' PRC='12050' DEP='0' MES='0' AMN='0' CMD='N'/>\\r\\n</ARTICAL>\\r\\n",
                     Decl + "<RACUN>\\r\\n\\t<DATA BCR='1' PRC='120.50' AMN='2.000'/>\\r\\n</RACUN>",
                     Decl + "<KOMANDE>\\r\\n<DATA CMD='STANJE_RACUNA'/>\\r\\n</KOMANDE>\\r\\n",
                     Decl + "<RACUN>\\r\\n\\t<DATA PAY='G' AMN='241.00'/>\\r\\n</RACUN>",
                     Decl + "<KOMANDE>\\r\\n<DATA CMD='STANJE_RACUNA'/>\\r\\n</KOMANDE>\\r\\n"}));
    EXPECT_EQ(till.query("select fp_stanje from kasa_dok where vd='255'"), "S");
    const Lines state = sim.state();
    EXPECT_NE(std::find(state.begin(), state.end(), "receipt 1 total=241.00 G=241.00 C=0.00 K=0.00"), state.end());
    EXPECT_NE(std::find(state.begin(), state.end(), "line 1 1 120.50 2.000"), state.end());
    EXPECT_EQ(till.query("select plu, cena, stt from fp_artikli where sifra='000900'"), "1|120.50|t");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(till.execBoxes->count(), 0u);
}

TEST_F(DeviceHcpXmlReceipt, AChangedPriceGoesWithTheNameInUtf8AndCardAndChequeArePaid)
{
    start();
    fp.Racun(&panel, receipt("000001", {{"000900", "1.000", "120.50"}}), fiscal::newPlacanje(Decimal::parse("120.5"),
                                                                                              Decimal::parse("120.5")));
    sim.clearLog();
    TTypePtr pay = fiscal::newPlacanje(Decimal(390));
    pay->set("Kre", Decimal(300));
    pay->set("Cek", Decimal(90));
    fp.Racun(&panel, receipt("000002", {{"000900", "3.000", "130.00"}}), pay);

    const Lines requests = sim.requests();
    ASSERT_EQ(requests.size(), 7u);
    // The mirror checked first: the service holds the receipt's article.
    EXPECT_EQ(requests[1], Decl + "<KOMANDE>\\r\\n<DATA CMD='ARTIKLI'/>\\r\\n</KOMANDE>\\r\\n");
    EXPECT_EQ(requests[2], Decl + "<ARTICAL>\\r\\n<DATA PLU='1' DESC='\\xC4\\x8Caj &apos;X&apos; &amp; Co' VAT='" + vat
                               + "' BCR='-1' PRC='13000' DEP='0' MES='0' AMN='0' CMD='P'/>\\r\\n</ARTICAL>\\r\\n");
    EXPECT_EQ(requests[5], Decl + "<RACUN>\\r\\n\\t<DATA PAY='C' AMN='90.00'/>\\r\\n\\t<DATA PAY='K' AMN='300.00'/>"
                                  "\\r\\n</RACUN>");
    EXPECT_EQ(till.query("select plu, cena from fp_artikli where sifra='000900'"), "1|130.00");
    const Lines state = sim.state();
    EXPECT_NE(std::find(state.begin(), state.end(), "receipt 2 total=390.00 G=0.00 C=90.00 K=300.00"), state.end());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceHcpXmlReceipt, ARefusedArticleStopsTheReceiptBeforeItIsOpened)
{
    start({"--fault", "status:ARTICAL:19"});
    fp.Racun(&panel, receipt("000001", {{"000001", "1.000", "160.00"}, {"000900", "1.000", "120.50"}}),
             fiscal::newPlacanje(Decimal::parse("280.5"), Decimal::parse("280.5")));
    for (const std::string &request : sim.requests())
        EXPECT_EQ(request.find("<RACUN>"), std::string::npos) << request;
    EXPECT_EQ(till.query("select count(*) from fp_artikli where plu is not null"), "0");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.calls().back().title, "Greska");
    EXPECT_NE(boxes.calls().back().text.find("Espresso"), std::string::npos);
}

TEST_F(DeviceHcpXmlReceipt, FailedLinesSendNoPaymentAndAFailedPaymentIsReported)
{
    start({"--fault", "status:RACUN:31@1", "--fault", "status:PLACANJE:218@1"});
    fp.Racun(&panel, receipt("000001", {{"000900", "1.000", "120.50"}}),
             fiscal::newPlacanje(Decimal::parse("120.5"), Decimal::parse("120.5")));
    EXPECT_EQ(boxTexts().back(), "Greska: Neuspesno slanje racuna");
    const Lines first = sim.requests();
    // The article, whether a receipt is open, the lines, the receipt's state and,
    // with nothing open, the article list: the service holds the article.
    EXPECT_EQ(first.size(), 5u);
    boxes.clear();

    fp.Racun(&panel, receipt("000002", {{"000900", "1.000", "120.50"}}),
             fiscal::newPlacanje(Decimal::parse("120.5"), Decimal::parse("120.5")));
    EXPECT_EQ(boxTexts().back(), "Greska: Neuspesno placanje racuna");
    // The device still holds the receipt open: nothing was paid in its place.
    const Lines state = sim.state();
    EXPECT_NE(std::find(state.begin(), state.end(), "open total=120.50 paid=0.00"), state.end());
}

TEST_F(DeviceHcpXmlReceipt, TheDailyReportMayClearTheArticles)
{
    start();
    fp.Racun(&panel, receipt("000001", {{"000900", "1.000", "120.50"}}),
             fiscal::newPlacanje(Decimal::parse("120.5"), Decimal::parse("120.5")));
    ASSERT_EQ(till.query("select count(*) from fp_artikli"), "1");

    boxes.answer(1); // "Ne"
    fp.Izvestaj(&panel, "D");
    EXPECT_EQ(till.query("select count(*) from fp_artikli"), "1");

    boxes.answer(2); // "Da", but the device refuses the deletion
    test::HcpXmlSimPeer refusing;
    ASSERT_TRUE(refusing.start({"--fault", "status:OBRISI_SVE_ARTIKLE:31"}));
    fp.nPort = refusing.port;
    fp.Izvestaj(&panel, "D");
    EXPECT_EQ(boxTexts().back(), "Paznja: Komanda brisanja neuspesno izvedena.");
    EXPECT_EQ(till.query("select count(*) from fp_artikli"), "1");

    boxes.answer(2);
    fp.nPort = sim.port;
    fp.Izvestaj(&panel, "D");
    EXPECT_EQ(till.query("select count(*) from fp_artikli"), "0");
    EXPECT_EQ(sim.state().back(), "day total=0.00 reports=2");
    EXPECT_FALSE(sim.state().front().starts_with("article"));
    // The driver records no daily report row.
    EXPECT_EQ(till.query("select count(*) from kasa_report"), "0");
}

// The lines document: a line of quantity 0 is left off, a negative line stops
// the receipt before anything is sent, and a document the service refused whole
// with no receipt open leaves nothing on the device (failed, may be issued
// again), while a reply cut short leaves it to the recovery.
TEST_F(DeviceHcpXmlReceipt, TheLinesDocumentHoldsOnlyWhatTheServiceCanTake)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> faults;
        std::vector<std::vector<std::string>> lines;
        std::string state;
        long lineElements; // sale lines in the lines documents sent
        std::string box;   // in the first box, "" for none shown
    };
    const Case cases[] = {
        {"quantity 0", {}, {{"000900", "0", "120.50"}, {"000900", "2.000", "120.50"}}, "S", 1, ""},
        {"negative", {}, {{"000900", "2.000", "120.50"}, {"000900", "-1.000", "120.50"}}, "N", 0,
         cp852("ima negativnu količinu")},
        {"refused whole", {"status:RACUN:31@1"}, {{"000900", "1.000", "120.50"}}, "G", 1, "Kod:["},
        {"reply cut short", {"cut:RACUN@1"}, {{"000900", "1.000", "120.50"}}, "O", 1, "Kod:["},
    };
    int number = 500000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!startCase(c.faults))
            GTEST_SKIP() << "hcp_xml_sim is not built";
        const std::string dokId = receipt(std::to_string(++number), c.lines);
        caseFp->Racun(&panel, dokId, fiscal::newPlacanje(Decimal::parse("241"), Decimal::parse("241")));
        EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + dokId + "'"), c.state);
        long elements = 0;
        for (const std::string &request : caseSim->requests()) {
            if (request.find("<RACUN>") == std::string::npos || request.find("PAY=") != std::string::npos)
                continue;
            for (size_t at = request.find("<DATA BCR="); at != std::string::npos; at = request.find("<DATA BCR=", at + 1))
                ++elements;
            EXPECT_EQ(request.find("AMN='0.000'"), std::string::npos) << request;
            EXPECT_EQ(request.find("AMN='-"), std::string::npos) << request;
        }
        EXPECT_EQ(elements, c.lineElements);
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxTexts());
        } else {
            ASSERT_FALSE(boxes.empty());
            EXPECT_NE(boxTexts().front().find(c.box), std::string::npos) << testing::PrintToString(boxTexts());
        }
    }
}

TEST_F(DeviceHcpXmlReceipt, ASilentReceiptStateIsAskedOnce)
{
    start({"--fault", "silent:STANJE_RACUNA"});
    platform::FakeClock clock;
    platform::ScopedClock useClock{clock};
    clock.setRealWaitSlice(50);
    fp.Racun(&panel, receipt("000001", {{"000900", "1.000", "120.50"}}),
             fiscal::newPlacanje(Decimal::parse("120.5"), Decimal::parse("120.5")));
    const Lines requests = sim.requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const std::string &r) { return r.find("STANJE_RACUNA") != std::string::npos; }),
              1);
    EXPECT_LT(clock.advancedMs(), 2 * drivers::TFpHcpBest::ReplyLimitMs);
    // Each box once: the silence, and the receipt left to the administrator.
    const Lines shown = boxTexts();
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size())
        << testing::PrintToString(shown);
}

TEST_F(DeviceHcpXmlReceipt, AReceiptIsIssuedWhicheverShapeTheRepliesHave)
{
    const std::vector<std::vector<std::string>> shapes = {{}, {"--document", "ODGOVOR"}};
    int number = 0;
    for (const std::vector<std::string> &shape : shapes) {
        SCOPED_TRACE(shape.empty() ? "side by side" : "inside one element");
        test::HcpXmlSimPeer peer;
        ASSERT_TRUE(peer.start(shape));
        test::HcpXmlProbe driver;
        driver.Init({Value(), Value(), Value(peer.port), Value(), Value(false)});
        driver.Create();
        ASSERT_TRUE(till.exec("delete from fp_artikli;"));
        const std::string dokId = receipt("00000" + std::to_string(++number), {{"000900", "1.000", "120.50"}});
        driver.Racun(&panel, dokId, fiscal::newPlacanje(Decimal::parse("120.5"), Decimal::parse("120.5")));
        EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + dokId + "'"), "S");
        EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxTexts());
    }
}

// A receipt left open on the service is settled before the next bill begins,
// or the next bill stops with nothing sent: a second bill's lines never stand
// on the first's receipt.
TEST_F(DeviceHcpXmlReceipt, ASecondBillNeverJoinsTheFirstsReceipt)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> faults;
        std::string firstState, secondState;
        Lines closed; // the service's record of the receipts it closed, and their lines
        std::string open; // a receipt still open at the end, "" for none
    };
    const Lines both = {"receipt 1 total=120.50 G=120.50 C=0.00 K=0.00", "line 1 1 120.50 1.000",
                        "receipt 2 total=241.00 G=241.00 C=0.00 K=0.00", "line 2 1 120.50 2.000"};
    const Case cases[] = {
        {"payment refused", {"status:PLACANJE:218@1"}, "S", "S", both, ""},
        {"reply to the lines lost", {"silent:RACUN@1"}, "S", "S", both, ""},
        {"amount due not told", {"garble:STANJE_RACUNA@2", "garble:STANJE_RACUNA@3"}, "S", "S", both, ""},
        // Never claimed: the receipt keeps no state.
        {"every payment refused", {"status:PLACANJE:218"}, "O", "", {}, "open total=120.50 paid=0.00"},
    };
    giveUpOnSilenceAtOnce();
    int number = 600000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!startCase(c.faults))
            GTEST_SKIP() << "hcp_xml_sim is not built";
        for (int i = 0; i < 4; ++i)
            boxes.answer(2); // "Da": close a receipt found open
        ASSERT_TRUE(till.exec("delete from fp_artikli; update kasa_dok set fp_stanje='S' where fp_stanje in ('U','O');"));
        const std::string first = receipt(std::to_string(++number), {{"000900", "1.000", "120.50"}});
        const std::string second = receipt(std::to_string(++number), {{"000900", "2.000", "120.50"}});
        ASSERT_TRUE(till.exec("update kasa_dok set iznos=120.50, pl_got=120.50 where dokid='" + first
                              + "'; update kasa_dok set iznos=241, pl_got=241 where dokid='" + second + "';"));
        caseFp->Racun(&panel, first, fiscal::newPlacanje(Decimal::parse("120.5"), Decimal::parse("120.5")));
        caseFp->Racun(&panel, second, fiscal::newPlacanje(Decimal(241), Decimal(241)));

        EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + first + "'"), c.firstState);
        EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + second + "'"), c.secondState);
        Lines closed, open;
        for (const std::string &line : caseSim->state()) {
            if (line.starts_with("receipt ") || line.starts_with("line "))
                closed.push_back(line);
            if (line.starts_with("open "))
                open.push_back(line);
        }
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(open, c.open.empty() ? Lines{} : Lines{c.open});
        if (c.secondState != "S") {
            // Nothing of the second bill was sent.
            for (const std::string &request : caseSim->requests())
                EXPECT_EQ(request.find("AMN='2.000'"), std::string::npos) << request;
            EXPECT_NE(boxTexts().back().find(first), std::string::npos) << testing::PrintToString(boxTexts());
        }
    }
}

// What the service's answers prove about a receipt: a payment it accepted whole
// closed the receipt also when the question after it goes unanswered; a
// payment answered "not started" proves nothing; an article stored although
// its answer was lost is taken as programmed when the service lists it. A
// receipt left open is never said not to be issued: the step that failed is
// said, or after the service's silence its own notice alone.
TEST_F(DeviceHcpXmlReceipt, OnlyTheServicesAnswersDecideAReceipt)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> faults;
        int tries;              // Racun of the same receipt
        std::string state;
        std::string lastBox;    // part of the last box shown, "" for none shown
    };
    const Case cases[] = {
        {"payment accepted, question after unanswered", {"silent:STANJE_RACUNA@3"}, 1, "S", "nije dostupna"},
        {"payment reply damaged, closed after", {"garble:PLACANJE@1"}, 1, "S", "Neuspesno placanje racuna"},
        {"payment answered not started", {"status:PLACANJE:38@1"}, 1, "O", "ostao otvoren"},
        {"payment answered not started, question after unanswered",
         {"status:PLACANJE:38@1", "silent:STANJE_RACUNA@3"}, 1, "O", "nije dostupna"},
        {"amount due damaged", {"garble:STANJE_RACUNA@2", "garble:STANJE_RACUNA@3"}, 1, "O",
         cp852("Stanje računa na fiskalnom uređaju nije poznato; plaćanje nije poslato.")},
        {"amount due unanswered", {"silent:STANJE_RACUNA@2"}, 1, "O", "nije dostupna"},
        {"article stored, its answer lost", {"silent:ARTICAL@1"}, 2, "S", "Kod:[40]"},
    };
    giveUpOnSilenceAtOnce();
    int number = 700000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!startCase(c.faults))
            GTEST_SKIP() << "hcp_xml_sim is not built";
        // A receipt an earlier case left open is on another device.
        ASSERT_TRUE(till.exec("delete from fp_artikli; update kasa_dok set fp_stanje='S' where fp_stanje in ('U','O');"));
        const std::string dokId = receipt(std::to_string(++number), {{"000900", "1.000", "120.50"}});
        for (int i = 0; i < c.tries; ++i)
            caseFp->Racun(&panel, dokId, fiscal::newPlacanje(Decimal::parse("120.5"), Decimal::parse("120.5")));
        EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + dokId + "'"), c.state)
            << testing::PrintToString(boxTexts()) << testing::PrintToString(caseSim->log());
        const Lines closed = caseSim->receipts();
        EXPECT_EQ(closed.size(), c.state == "S" ? 1u : 0u) << testing::PrintToString(caseSim->state());
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxTexts().back().find(c.lastBox), std::string::npos) << testing::PrintToString(boxTexts());
        if (c.state == "O") {
            for (const std::string &box : boxTexts())
                EXPECT_EQ(box.find("nije izdat"), std::string::npos) << box;
        }
    }
}

// Paper out on a request of the receipt asks for paper; paper put in sends the
// request again, and of a lines document the service printed in part only the
// lines its open receipt lacks. A subtotal more than one count of lines makes,
// and paper not put in, leave the receipt as a failed request does.
TEST_F(DeviceHcpXmlReceipt, PaperOutAsksAndPaperPutInGoesOn)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> faults, options;
        std::string zeroLine;  // "" or the quantity of a line of amount 0 second
        std::string answer;    // to the paper box
        std::string state;
        size_t receipts;       // the service closed
        long lineElements;     // sale lines in the lines documents sent
        int paperBoxes;
    };
    const Case cases[] = {
        {"lines refused whole", {"paper:RACUN@1"}, {}, "", "Papir je zamenjen", "S", 1, 6, 1},
        {"lines printed in part", {"paper:RACUN@1"}, {"--partial", "--lines-join"}, "", "Papir je zamenjen", "S", 1, 5, 1},
        {"lines in part, the count not told", {"paper:RACUN@1"}, {"--partial", "--lines-join"}, "0.001",
         "Papir je zamenjen", "O", 0, 3, 1},
        {"payment", {"paper:PLACANJE@1"}, {}, "", "Papir je zamenjen", "S", 1, 3, 1},
        {"state question, every request refused", {"paper:STANJE_RACUNA@2"}, {"--paper-stops-all"}, "",
         "Papir je zamenjen", "S", 1, 3, 1},
        {"article, every request refused", {"paper:ARTICAL@1"}, {"--paper-stops-all"}, "", "Papir je zamenjen", "S",
         1, 3, 1},
        {"paper not put in", {"paper:RACUN@1"}, {}, "", "Odustani", "G", 0, 3, 1},
        // The receipt given up is not asked about again while the paper is out.
        {"paper not put in, every request refused", {"paper:RACUN@1"}, {"--paper-stops-all"}, "", "Odustani", "O", 0,
         3, 1},
    };
    ASSERT_TRUE(till.exec("insert into artikli (sifra, naziv, jm, tarifa, cena) select '000901', 'Bombona', jm, "
                          "tarifa, 4.00 from artikli where sifra='000001';"));
    int number = 800000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!startCase(c.faults, c.options))
            GTEST_SKIP() << "hcp_xml_sim is not built";
        ASSERT_TRUE(till.exec("delete from fp_artikli; update kasa_dok set fp_stanje='S' where fp_stanje in ('U','O');"));
        int paperBoxes = 0;
        boxes.onCall([&](const gui::ScriptedPrompt::Call &call) {
            if (call.text.find("Nema papira") == std::string::npos)
                return;
            ++paperBoxes;
            if (c.answer != "Odustani")
                caseSim->paperIn();
        });
        boxes.answer(c.answer);
        std::vector<std::vector<std::string>> lines = {{"000900", "1.000", "120.50"}};
        if (!c.zeroLine.empty())
            lines.push_back({"000901", c.zeroLine, "4.00"});
        lines.push_back({"000900", "2.000", "120.50"});
        if (c.zeroLine.empty())
            lines.push_back({"000900", "1.000", "120.50"});
        const std::string dokId = receipt(std::to_string(++number), lines);
        caseFp->Racun(&panel, dokId, fiscal::newPlacanje(Decimal(482), Decimal(482)));
        boxes.onCall(nullptr);

        EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + dokId + "'"), c.state)
            << testing::PrintToString(boxTexts()) << testing::PrintToString(caseSim->log());
        const Lines closed = caseSim->receipts();
        EXPECT_EQ(closed.size(), c.receipts) << testing::PrintToString(caseSim->state());
        if (c.receipts == 1) {
            EXPECT_EQ(closed.front(), "receipt 1 total=482.00 G=482.00 C=0.00 K=0.00");
        }
        long elements = 0;
        for (const std::string &request : caseSim->requests())
            for (size_t at = request.find("<DATA BCR="); at != std::string::npos; at = request.find("<DATA BCR=", at + 1))
                ++elements;
        EXPECT_EQ(elements, c.lineElements);
        EXPECT_EQ(paperBoxes, c.paperBoxes);
        // The paper box stands for the service's own error box.
        for (const std::string &box : boxTexts())
            EXPECT_EQ(box.find("Fpp:[218]"), std::string::npos) << box;
    }
}

// A payment goes only once it is recorded: a database that refuses the record
// leaves the receipt open on the service, unpaid, for the recovery.
TEST_F(DeviceHcpXmlReceipt, NoPaymentGoesThatCannotBeRecorded)
{
    start();
    ASSERT_TRUE(till.refusePayingRecord());
    const std::string dokId = receipt("000001", {{"000900", "1.000", "120.50"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal::parse("120.5"), Decimal::parse("120.5")));
    for (const std::string &request : sim.requests())
        EXPECT_EQ(request.find("PAY="), std::string::npos) << request;
    EXPECT_TRUE(sim.receipts().empty());
    EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + dokId + "'"), "O");
}
