// The DP-25 register through fiscal sessions against its simulator and the demo
// database: receipts, reports and the daily report's kasa_report row, and the
// receipt's waits for paper.

#include "fp600_family_fixture.h"

#include "core/codepage.h"
#include "dravlink/date.h"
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

using DeviceDp25Receipt = test::Fp600FamilyReceiptTest;

size_t count(const Frames &frames, const std::string &frame)
{
    return static_cast<size_t>(std::count(frames.begin(), frames.end(), frame));
}

} // namespace

TEST_F(DeviceDp25Receipt, ADayOfReceiptsReportsAndTheArticleList)
{
    if (!startSimNow("dp25"))
        GTEST_SKIP() << "fp600_sim is not built";
    std::string first, second;
    test::ArticleListProbe list;
    runDay("FpDp25", list, first, second);

    EXPECT_EQ(stateOf(first), "S");
    EXPECT_EQ(stateOf(second), "S");
    EXPECT_EQ(till.query("select plu, cena from fp_artikli order by plu"), "1|170.55\n2|750.00");
    EXPECT_EQ(till.query("select broj, iznos, gotovina, kartica, cek, t3, datum = current_date from kasa_report"),
              "1|2924.93|2824.93|100.00|0.00|2924.93|t");
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[1], "sifra=2;naziv=Pljeskavica                   ;tarifa=3;cena=750.00;");
    const Frames frames = sim.frames();
    // Paper asked before the opening, each line and the payments; no header, no clock.
    const Frames firstReceipt = {"107 P\\x801,160.35,Espresso              ",
                                 "107 P\\x802,750.00,Pljeskavica           ",
                                 "65 4",
                                 "74 X",
                                 "48 1;1,1",
                                 "74 X",
                                 "52 S+1*12.500",
                                 "74 X",
                                 "52 S+2",
                                 "76 T",
                                 "74 X",
                                 "53 P3000.00",
                                 "56 ",
                                 "76 T"};
    const auto start = std::search(frames.begin(), frames.end(), firstReceipt.begin(), firstReceipt.end());
    EXPECT_NE(start, frames.end()) << testing::PrintToString(frames);
    for (const char *frame : {"107 C1,170.55", "53 D100.00", "53 P70.55", "69 1", "79 011226,171226", "69 0"})
        EXPECT_EQ(count(frames, frame), 1u) << frame;
    for (const Frames::value_type &frame : frames)
        EXPECT_FALSE(frame.starts_with("BAD") || frame.starts_with("43 ") || frame.starts_with("62 ")) << frame;
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());

    // All articles deleted at once: the mirror no longer claims any of them.
    session("FpDp25", [&](fiscal::TFpDriver &fp) { EXPECT_TRUE(fp.ArtikleBrisi().toBool()); });
    EXPECT_EQ(sim.frames().back(), "107 DA");
    EXPECT_EQ(till.query("select count(*) from fp_artikli"), "0");
}

TEST_F(DeviceDp25Receipt, PaperOutBeforeTheSecondLineHoldsTheReceiptUntilItReturns)
{
    // The status queries: before the opening, before line 1, before line 2 (paper out
    // twice), once more, before the payments.
    if (!startSimNow("dp25", {"--fault", "status:74:2:01@3", "--fault", "status:74:2:01@4"}))
        GTEST_SKIP() << "fp600_sim is not built";
    std::string dokId;
    session("FpDp25", [&](fiscal::TFpDriver &fp) {
        dokId = receipt("000001", {{"000001", "1.000", "160.00"}, {"000015", "1.000", "750.00"}});
        boxes.answer(cp852("Papir je zamenjen"));
        boxes.answer(cp852("Papir je zamenjen"));
        fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(910), Decimal(910)));
    });
    const std::string askPaper = "Paznja ! Nema papira !;;Zamenite papir kako bi prodaja bila moguca !";
    // The paper question alone each time: no error box of the status before it.
    EXPECT_EQ(shown(), (std::vector<std::string>{askPaper, askPaper}));
    EXPECT_EQ(stateOf(dokId), "S");
    const Frames frames = sim.frames();
    const Frames held = {"52 S+1", "74 X", "74 X", "74 X", "52 S+2"};
    EXPECT_NE(std::search(frames.begin(), frames.end(), held.begin(), held.end()), frames.end())
        << testing::PrintToString(frames);
}

TEST_F(DeviceDp25Receipt, ASilentRegisterEndsThePaperWaitWithItsError)
{
    if (!startSimNow("dp25", {"--fault", "silent:74"}))
        GTEST_SKIP() << "fp600_sim is not built";
    std::string dokId;
    session("FpDp25", [&](fiscal::TFpDriver &fp) {
        clock.setRealWaitSlice(2);
        dokId = receipt("000001", {{"000001", "1.000", "160.00"}});
        fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(160), Decimal(160)));
        // After no answer the receipt is not judged at once; the recovery asks the
        // register, which now answers.
        EXPECT_EQ(stateOf(dokId), "U");
        fiscal::fpResolveSending(&panel, fp);
    });
    const std::vector<std::string> boxesShown = shown();
    EXPECT_EQ(std::count(boxesShown.begin(), boxesShown.end(), "Greska ! " + cp852("Uređaj se ne odaziva.")), 1)
        << testing::PrintToString(boxesShown);
    const Frames frames = sim.frames();
    EXPECT_EQ(count(frames, "74 X"), 1u);
    EXPECT_EQ(count(frames, "48 1;1,1"), 0u);
    // Nothing was opened: the receipt failed and can be issued again.
    EXPECT_EQ(stateOf(dokId), "G");
}

// The register has no report counter: a daily closing whose reply is damaged is
// known by its day totals, which the closing sets to zero. Closed, the report
// is stored from the totals read before it; refused, nothing is.
TEST_F(DeviceDp25Receipt, ADailyClosingWithADamagedReplyIsToldByItsDayTotals)
{
    struct Case { const char *fault; bool closed; };
    for (const Case c : {Case{"garble:69", true}, Case{"short:69:4", true}, Case{"nak:69", false}}) {
        SCOPED_TRACE(c.fault);
        test::Fp600SimPeer peer;
        ASSERT_TRUE(peer.start({"--model", "dp25", "--fault", c.fault}));
        ASSERT_TRUE(till.exec("delete from kasa_report;"));
        test::Dp25Probe d;
        openOn(d);
        ASSERT_TRUE(d.device().Message("107", "P\xC0" "1,25.50,Kafa"));
        ASSERT_TRUE(d.device().Message("48", "1;0,1"));
        ASSERT_TRUE(d.device().Message("52", "S+1"));
        ASSERT_TRUE(d.device().Message("53", "P25.50"));
        ASSERT_TRUE(d.device().Message("56"));
        boxes.clear();
        EXPECT_EQ(d.Izvestaj(nullptr, "D").toBool(), c.closed);
        EXPECT_EQ(boxes.calls().size(), 1u) << testing::PrintToString(shown());
        EXPECT_EQ(till.query("select iznos, gotovina, kartica, cek from kasa_report"),
                  c.closed ? "25.50|25.50|0.00|0.00" : "");
        d.Close();
    }
}
