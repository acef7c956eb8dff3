// The FP-600 receipt flow against the simulated printer and a real database:
// the mirror fp_artikli numbered and repriced, and the frames of the receipt.

#include "core/codepage.h"
#include "fp600_sim_peer.h"

#include "fiscal/fp_recovery.h"
#include "fiscal/placanje.h"
#include "fiscal/fiscal_db_session.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using Frames = std::vector<std::string>;

namespace {

class DeviceFp600Receipt : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureQApplication(); }

    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        till.open("kelvora_demo");
        ASSERT_TRUE(till.exec("delete from fp_artikli;"));
        // The simulator is another process: let a reply take real time (see the device tests).
        clock.setRealWaitSlice(20);
        if (!sim.start())
            GTEST_SKIP() << "fp600_sim is not built";
        fp.Init({dravlink::Value(), dravlink::Value(), dravlink::Value(test::Fp600SimPeer::Port),
                 dravlink::Value(9600), dravlink::Value(false)});
        fp.Create();
        ASSERT_TRUE(fp.Open());
    }

    void TearDown() override
    {
        if (fp.lConnected)
            fp.Close();
    }

    // A receipt document of the demo till with lines {sifra, kol, cena}.
    std::string receipt(const std::string &broj, const std::vector<std::vector<std::string>> &lines)
    {
        const std::string dokId = "001255" + broj;
        std::string sql = "insert into kasa_dok (kid, objekat, vd, broj) values ('001', '001', '255', '" + broj + "');";
        for (const auto &l : lines)
            sql += "insert into kasa_stav (kid, dokid, sifra, kol, cena) values ('001', '" + dokId + "', '" + l[0]
                   + "', " + l[1] + ", " + l[2] + ");";
        EXPECT_TRUE(till.exec(sql));
        return dokId;
    }

    // The frames received, without the header lines (they carry the waiter's name).
    Frames framesWithoutHeader() const
    {
        Frames out = sim.frames();
        out.erase(std::remove_if(out.begin(), out.end(), [](const std::string &f) { return f.starts_with("43 "); }),
                  out.end());
        return out;
    }

    test::FiscalDbSession till;
    test::Fp600SimPeer sim;
    drivers::TFp600 fp;
    QWidget panel;
    platform::FakeClock clock;
    platform::ScopedClock useClock{clock};
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt usePrompt{boxes};
};

} // namespace

TEST_F(DeviceFp600Receipt, TwoNewArticlesAreNumberedProgrammedAndSold)
{
    const std::string dokId = receipt("000001", {{"000001", "2.000", "160.00"}, {"000015", "1.000", "750.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(1070), Decimal(1070)));

    EXPECT_EQ(till.query("select rtrim(naziv), sifra, plu, cena, stt from fp_artikli order by plu"),
              "Espresso|000001|1|160.00|t\n"
              "Pljeskavica|000015|2|750.00|t");
    EXPECT_EQ(framesWithoutHeader(), (Frames{
                                          "76 T", // no receipt may be open before one is claimed
                                          "107 P\\x801,160.00,Espresso                      ",
                                          "107 P\\x802,750.00,Pljeskavica                   ",
                                          "110 ", // the turnover before the receipt opens
                                          "74 X",
                                          "74 X",
                                          "106 ",
                                          "48 1;5826,1",
                                          "52 S1*2.000",
                                          "52 S2", // a quantity of one goes without it
                                          "76 T",
                                          "53 P1070.00",
                                          "56 ",
                                          "76 T",
                                      }));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(till.execBoxes->count(), 0u);
}

TEST_F(DeviceFp600Receipt, AChangedPriceIsReprogrammedUnderTheSamePlu)
{
    fp.Racun(&panel, receipt("000001", {{"000001", "1.000", "150.00"}, {"000015", "1.000", "750.00"}}),
             fiscal::newPlacanje(Decimal(900), Decimal(900)));
    sim.clearLog();

    fp.Racun(&panel, receipt("000002", {{"000001", "3.000", "170.00"}}), fiscal::newPlacanje(Decimal(510), Decimal(510)));

    EXPECT_EQ(till.query("select sifra, plu, cena from fp_artikli order by plu"),
              "000001|1|170.00\n000015|2|750.00");
    const Frames frames = framesWithoutHeader();
    ASSERT_GE(frames.size(), 3u);
    // The mirror checked first: the device holds the receipt's article.
    EXPECT_EQ(frames[1], "107 R1");
    EXPECT_EQ(frames[2], "107 C1,170.00");
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const std::string &f) { return f.starts_with("107 "); }),
              2);
    EXPECT_NE(std::find(frames.begin(), frames.end(), "52 S1*3.000"), frames.end());
    EXPECT_NE(std::find(frames.begin(), frames.end(), "53 P510.00"), frames.end());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceFp600Receipt, AFaultEndsInAMessageAndAReceiptWholeOrMarked)
{
    // The device's own error boxes come first; the receipt's message names the receipt.
    struct Case
    {
        const char *what;
        std::vector<std::string> faults;
        const char *kre;           // paid by card, else 325.00 in cash
        const char *afterRacun;    // the fiscal state once Racun returned
        const char *afterRecovery; // and once the recovery ran
        std::vector<std::string> notSent; // frames (by their start) that must never go out
        std::string told;          // part of the last box after Racun; "" for none of ours
    } cases[] = {
        {"an article the device refuses", {"--fault", "reply:107:F@2"}, nullptr, "G", "G", {"48 ", "52 "},
         cp852("Fiskalni uređaj nije prihvatio artikal Pljeskavica.")},
        {"garbled replies to programming", {"--fault", "garble:107"}, nullptr, "G", "G", {"48 ", "52 "},
         cp852("Fiskalni uređaj nije prihvatio artikal Espresso.")},
        {"a state query that fails once", {"--fault", "nak:76@2"}, nullptr, "S", "S", {"53 P-"}, ""},
        {"a state query that fails twice", {"--fault", "nak:76@2", "--fault", "nak:76@3"}, nullptr, "O", "S",
         {"53 P-", "53 P0"}, cp852("plaćanje nije poslato")},
        {"a device that cannot tell whether a receipt is open", {"--fault", "nak:76"}, nullptr, "C", "C",
         {"48 ", "53 "}, cp852("Stanje fiskalnog uređaja nije poznato.")},
        {"a close whose reply is lost", {"--fault", "garble:56@1"}, nullptr, "S", "S", {"53 P-"}, ""},
        {"a close refused after an overpayment", {"--fault", "nak:56@1"}, nullptr, "O", "S", {"53 P-", "53 P0"},
         cp852("Plaćanje nije primljeno.")},
        {"a card payment refused", {"--fault", "nak:53@1"}, "1070.00", "O", "S", {"53 P"}, cp852("Plaćanje nije primljeno.")},
    };
    fp.Close(); // each case has a device of its own
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(till.exec("delete from fp_artikli;"));
        test::Fp600SimPeer device;
        ASSERT_TRUE(device.start(c.faults));
        drivers::TFp600 driver;
        driver.Init({dravlink::Value(), dravlink::Value(), dravlink::Value(test::Fp600SimPeer::Port),
                     dravlink::Value(9600), dravlink::Value(false)});
        driver.Create();
        ASSERT_TRUE(driver.Open());
        boxes.clear();

        char broj[8];
        std::snprintf(broj, sizeof broj, "%06d", ++number);
        const std::string dokId = receipt(broj, {{"000001", "2.000", "160.00"}, {"000015", "1.000", "750.00"}});
        ASSERT_TRUE(till.exec("update kasa_dok set fp_stanje='C', iznos=1070, pl_got=" + std::string(c.kre ? "0" : "1070")
                              + ", pl_kre=" + (c.kre ? c.kre : "0") + " where dokid='" + dokId + "';"));
        const TTypePtr pay = c.kre ? fiscal::newPlacanje(Decimal(1070), Decimal(0), Decimal(0), Decimal(1070))
                                   : fiscal::newPlacanje(Decimal(1070), Decimal::parse("1395.00"));
        driver.Racun(&panel, dokId, pay);
        EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + dokId + "'"), c.afterRacun);
        if (!c.told.empty()) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_NE(boxes.last().text.find(c.told), std::string::npos) << boxes.last().text;
            // Left open on the device it may still print: never said not to be issued.
            EXPECT_EQ(boxes.last().text.find(cp852("Fiskalni račun ") + dokId + " nije izdat.") != std::string::npos,
                      std::string(c.afterRacun) != "O")
                << boxes.last().text;
        }

        // What the waiter's station does next: the device's open receipt settled.
        fiscal::fpResolveSending(&panel, driver);
        EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + dokId + "'"), c.afterRecovery);
        for (const std::string &frame : device.frames())
            for (const std::string &forbidden : c.notSent)
                EXPECT_FALSE(frame.starts_with(forbidden)) << frame;
        driver.Close();
    }
}

TEST_F(DeviceFp600Receipt, AnArticleWithoutADeviceTaxGroupStopsTheReceiptBeforeAnythingIsSent)
{
    ASSERT_TRUE(till.exec("insert into tarife (sifra, naziv, stopa, fp_tarifa) values (9, 'Bez grupe', 20, null);"
                          "update artikli set tarifa=9 where sifra='000015';"));
    const std::string dokId = receipt("000001", {{"000001", "2.000", "160.00"}, {"000015", "1.000", "750.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(1070), Decimal(1070)));

    // Only whether a receipt is open was asked.
    EXPECT_EQ(sim.frames(), Frames{"76 T"});
    EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + dokId + "'"), "G");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.last().text, cp852("Artikal Pljeskavica nema poresku grupu fiskalnog uređaja.\r\n"
                                 "Fiskalni račun 001255000001 nije izdat."));
}

// The mirror may say the device holds an article it does not (the device was replaced or
// cleared behind the program's back). Where the article read back before the receipt is
// held, a refused line is asked about: its article is programmed again and the line sent
// once more, with no error box, and the receipt prints whole rather than empty. Where it is
// not held, the mirror is emptied and every article programmed before the opening.
TEST_F(DeviceFp600Receipt, ALineRefusedAsAnUnknownArticleIsProgrammedAndSentAgain)
{
    // The device holds Espresso as 1; the mirror also claims Pljeskavica as 2.
    fp.Racun(&panel, receipt("000001", {{"000001", "1.000", "160.00"}}), fiscal::newPlacanje(Decimal(160), Decimal(160)));
    ASSERT_TRUE(till.exec("insert into fp_artikli (naziv, sifra, plu, tarifa, jm, cena, stt)"
                          " select a.naziv, a.sifra, 2, t.fp_tarifa, a.jm, 750.00, true"
                          " from artikli a join tarife t on t.sifra=a.tarifa where a.sifra='000015';"));
    sim.clearLog();
    const std::string dokId = receipt("000002", {{"000001", "2.000", "160.00"}, {"000015", "1.000", "750.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(1070), Decimal(1070)));

    EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + dokId + "'"), "S");
    const Frames frames = framesWithoutHeader();
    const auto at = [&](const std::string &frame) { return std::find(frames.begin(), frames.end(), frame); };
    // The mirror checked with the receipt's first article, which the device holds.
    ASSERT_NE(at("107 R1"), frames.end());
    EXPECT_LT(at("107 R1"), at("48 1;5826,1"));
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "52 S1*2.000"), 1);
    ASSERT_NE(at("52 S2"), frames.end());
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "52 S2"), 2);
    EXPECT_EQ(*std::next(at("52 S2")), "107 R2");
    EXPECT_EQ(*std::next(at("52 S2"), 2), "107 P\\x802,750.00,Pljeskavica                   ");
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes.calls().size());
    // One receipt on the device, whole, and none empty.
    const std::vector<test::SimReceipt> closed = sim.closedReceipts();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].total, 107000);

    // A device that holds nothing the mirror says: every article programmed before the opening.
    ASSERT_TRUE(till.exec("update fp_artikli set plu=plu+10;"));
    sim.clearLog();
    const std::string next = receipt("000003", {{"000001", "1.000", "160.00"}, {"000015", "1.000", "750.00"}});
    fp.Racun(&panel, next, fiscal::newPlacanje(Decimal(910), Decimal(910)));
    EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + next + "'"), "S");
    EXPECT_EQ(till.query("select plu from fp_artikli order by plu"), "1\n2");
    const Frames again = framesWithoutHeader();
    EXPECT_EQ(std::count_if(again.begin(), again.end(), [](const std::string &f) { return f.starts_with("52 "); }), 2);
    EXPECT_TRUE(boxes.empty());
}

// Two tills on one database: what the other till's device holds is no part of this one's.
// The other till sold the same articles first; this device still gets every one of them.
TEST_F(DeviceFp600Receipt, ArticlesAnotherTillsDeviceHoldsAreProgrammedHereToo)
{
    ASSERT_TRUE(till.exec("create temp table p as select * from postavka; update p set pos_sifra='002';"
                          "insert into postavka select * from p;"
                          "insert into fp_artikli (kasa, naziv, sifra, plu, tarifa, jm, cena, stt)"
                          " select '002', a.naziv, a.sifra, row_number() over (order by a.sifra), t.fp_tarifa, a.jm,"
                          " a.cena, true from artikli a join tarife t on t.sifra=a.tarifa"
                          " where a.sifra in ('000001', '000015');"));
    ASSERT_TRUE(till.pg->exec("set kelvora.kasa to '001';"));
    const std::string dokId = receipt("000001", {{"000001", "2.000", "160.00"}, {"000015", "1.000", "750.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(1070), Decimal(1070)));

    EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + dokId + "'"), "S");
    EXPECT_EQ(till.query("select kasa, rtrim(naziv), plu, cena from fp_artikli order by kasa, plu"),
              "001|Espresso|1|160.00\n001|Pljeskavica|2|750.00\n"
              "002|Espresso|1|" + till.query("select cena from artikli where sifra='000001'") + "\n"
              "002|Pljeskavica|2|" + till.query("select cena from artikli where sifra='000015'"));
    const Frames frames = framesWithoutHeader();
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const std::string &f) { return f.starts_with("107 P"); }),
              2);
    EXPECT_TRUE(boxes.empty());
}

// A payment goes only once it is recorded: a database that refuses the record
// leaves the receipt open on the device, unpaid, for the recovery.
TEST_F(DeviceFp600Receipt, NoPaymentGoesThatCannotBeRecorded)
{
    ASSERT_TRUE(till.refusePayingRecord());
    const std::string dokId = receipt("000001", {{"000001", "1.000", "160.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(160), Decimal(160)));
    for (const std::string &frame : sim.frames()) {
        EXPECT_FALSE(frame.starts_with("53 ")) << frame;
        EXPECT_FALSE(frame.starts_with("56 ")) << frame;
    }
    EXPECT_TRUE(sim.closedReceipts().empty());
    EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + dokId + "'"), "O");
}
