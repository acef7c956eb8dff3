// The FP-550 printer through fiscal sessions against its simulator and the demo
// database: receipts with new articles, a new price, change and a split
// payment, the reports, the daily report's kasa_report row and the article list.

#include "fp600_family_fixture.h"

#include "dravlink/date.h"
#include "core/codepage.h"
#include "fiscal/fp_recovery.h"
#include "fiscal/placanje.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using Frames = std::vector<std::string>;

namespace {

using DeviceFp550Receipt = test::Fp600FamilyReceiptTest;

// True when the frames hold these, in this order (others between).
bool inOrder(const Frames &frames, const Frames &wanted)
{
    auto at = frames.begin();
    for (const std::string &w : wanted) {
        at = std::find(at, frames.end(), w);
        if (at == frames.end())
            return false;
        ++at;
    }
    return true;
}

} // namespace

TEST_F(DeviceFp550Receipt, ADayOfReceiptsReportsAndTheArticleList)
{
    if (!startSimNow("fp550"))
        GTEST_SKIP() << "fp600_sim is not built";
    SysUsr()->set("Ime", " ana");
    SysUsr()->set("Prezime", "MARKOVIC ");
    std::string first, second;
    test::ArticleListProbe list;
    runDay("FpGaleb", list, first, second);

    EXPECT_EQ(stateOf(first), "S");
    EXPECT_EQ(stateOf(second), "S");
    EXPECT_EQ(till.query("select plu, cena, stt from fp_artikli order by plu"), "1|170.55|t\n2|750.00|t");
    EXPECT_EQ(till.query("select broj, iznos, gotovina, kartica, cek, t3, t0 from kasa_report"),
              "1|2924.93|2824.93|100.00|0.00|2924.93|0.00");
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0], "sifra=1;naziv=Espresso                      ;tarifa=3;cena=170.55;");
    const Frames frames = sim.frames();
    EXPECT_TRUE(inOrder(frames, {"62 ", "76 T", "107 P\\x801,160.35,Espresso                      ",
                                 "43 6Ana Markovic", "43 7001.255.000001", "48 1;5826,1", "52 S1*12", "52 S1*0.500",
                                 "52 S2", "53 P+3000.00", "56 ", "107 C1,170.55", "53 D+100.00", "53 P+70.55", "56 ",
                                 "69 2N", "79 011226,171226", "110 ", "69 0A", "64 "}))
        << testing::PrintToString(frames);
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const std::string &f) { return f.starts_with("BAD"); }),
              0);
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

TEST_F(DeviceFp550Receipt, AnOpenCoverStopsTheReceiptWithItsOwnText)
{
    if (!startSimNow("fp550", {"--fault", "status:48:1:20"}))
        GTEST_SKIP() << "fp600_sim is not built";
    std::string dokId;
    session("FpGaleb", [&](fiscal::TFpDriver &fp) {
        dokId = receipt("000001", {{"000001", "1.000", "160.00"}});
        fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(160), Decimal(160)));
    });
    const std::vector<std::string> boxesShown = shown();
    ASSERT_FALSE(boxesShown.empty());
    EXPECT_EQ(boxesShown.front(), "Greska [Fp550:48] (51) Fiskalni printer:\r\n(25) Poklopac stampaca otvoren");
    EXPECT_NE(boxesShown.back().find(cp852("Fiskalni račun ") + dokId + " nije izdat."), std::string::npos);
    EXPECT_NE(stateOf(dokId), "S");
}

// Paper running out in the middle of a receipt, on both printers that wait for
// paper: the refused command (opening, line, payment, close) waits in a box and
// goes again once paper is back, and a state question answered without its data
// is asked again; a receipt given up is left to the recovery, which is told what
// the printer answered, never that it could not be reached.
TEST_F(DeviceFp550Receipt, PaperOutInTheMiddleOfAReceipt)
{
    struct Case
    {
        std::string model;
        std::string driver;
        std::string paper; // the fault: paper out from the second line
        std::vector<std::string> answers;
        std::string state;
        long lineFrames; // "52" frames received
    };
    const Case cases[] = {
        {"fp550", "FpGaleb", "paper:52:1@2", {"Papir je zamenjen"}, "S", 3},
        {"dp25", "FpDp25", "paper:52:1@2", {"Papir je zamenjen"}, "S", 3},
        {"fp550", "FpGaleb", "paper:52:100@2", {"Odustani"}, "O", 2},
        {"dp25", "FpDp25", "paper:52:100@2", {"Odustani"}, "O", 2},
        // Paper out at the state question, its reply whole: the payment waits.
        // (the session's own state question and the one before the claim come first).
        {"fp550", "FpGaleb", "paper:76:1@3", {"Papir je zamenjen"}, "S", 2},
        {"dp25", "FpDp25", "paper:76:1@3", {"Papir je zamenjen"}, "S", 2},
        // The state question not answered for want of paper: asked again.
        {"fp550", "FpGaleb", "paper:76@3", {}, "S", 2},
        {"dp25", "FpDp25", "paper:76@3", {}, "S", 2},
        {"fp550", "FpGaleb", "paper:48:1@1", {"Papir je zamenjen"}, "S", 2},
        {"dp25", "FpDp25", "paper:48:1@1", {"Papir je zamenjen"}, "S", 2},
        {"fp550", "FpGaleb", "paper:53:1@1", {"Papir je zamenjen"}, "S", 2},
        {"dp25", "FpDp25", "paper:53:1@1", {"Papir je zamenjen"}, "S", 2},
        {"fp550", "FpGaleb", "paper:56:1@1", {"Papir je zamenjen"}, "S", 2},
        {"dp25", "FpDp25", "paper:56:1@1", {"Papir je zamenjen"}, "S", 2},
        {"fp550", "FpGaleb", "paper:53:100@1", {"Odustani"}, "O", 2},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model + " " + c.paper);
        boxes.clear();
        ASSERT_TRUE(till.exec("delete from fp_artikli;"));
        test::Fp600SimPeer peer;
        if (!startNow(peer, c.model, {"--fault", c.paper}))
            GTEST_SKIP() << "fp600_sim is not built";
        std::string dokId;
        session(c.driver, [&](fiscal::TFpDriver &fp) {
            dokId = receipt(std::to_string(400000 + ++number),
                            {{"000001", "1.000", "160.00"}, {"000015", "1.000", "750.00"}});
            for (const std::string &a : c.answers)
                boxes.answer(cp852(a));
            fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(910), Decimal(910)));
            EXPECT_EQ(boxes.pendingAnswers(), 0u);
            EXPECT_EQ(stateOf(dokId), c.state);
            if (c.state == "O")
                fiscal::fpResolveSending(&panel, fp);
        });
        const Frames frames = peer.frames();
        EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const std::string &f) { return f.starts_with("52 "); }),
                  c.lineFrames)
            << testing::PrintToString(frames);
        for (const std::string &box : shown()) {
            EXPECT_EQ(box.find("Komunikacija sa uredjajem nije moguca"), std::string::npos) << box;
            if (c.state == "S") {
                EXPECT_EQ(box.find("nije izdat"), std::string::npos) << box;
            }
        }
        // Printed only when the printer took the whole bill.
        if (c.state == "S")
            EXPECT_EQ(peer.closedReceipts().size(), 1u);
        else
            EXPECT_NE(stateOf(dokId), "S");
    }
}

// A clock reply without a date stops the session with the date message, not in silence.
TEST_F(DeviceFp550Receipt, AClockReplyWithoutADateStopsTheSessionWithItsMessage)
{
    if (!startSimNow("fp550", {"--fault", "reply:62:"}))
        GTEST_SKIP() << "fp600_sim is not built";
    drivers::registerFp600Drivers();
    TTypePtr pos = SysPos();
    pos->set("Pos_Driver", "FpGaleb");
    pos->set("Pos_Port", test::Fp600SimPeer::Port);
    pos->set("Pos_Speed", dravlink::Value());
    pos->set("Pos_Cp_Latin", true);
    bool ran = false;
    fiscal::KASAINIT(&panel, [&](QWidget *, fiscal::TFpDriver &) { ran = true; });
    EXPECT_FALSE(ran);
    ASSERT_EQ(boxes.calls().size(), 1u) << testing::PrintToString(shown());
    EXPECT_TRUE(boxes.calls()[0].text.starts_with("Sistemski datum Vaseg fiskalnog uredjaja i racunara se ne uklapaju !"));
}
