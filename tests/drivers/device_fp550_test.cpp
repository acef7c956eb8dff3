// TFpGaleb (the FP-550 printer) against the simulated printer: the FP-550's own
// sale lines, signed payments, interim report, status tests and error box.

#include "core/codepage.h"
#include "fp600_family_fixture.h"

#include "fiscal/fp_drivers_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using Frames = std::vector<std::string>;

namespace {

// Fixture for one driver probe per test, on top of the simulator, settings and message boxes of
// the family fixture. A test that needs a printer calls open(), with fault arguments if it wants
// the simulator to misbehave.
class DeviceFp550 : public test::Fp600FamilyTest
{
protected:
    void open(const std::vector<std::string> &simArgs = {})
    {
        if (!startSim("fp550", simArgs))
            GTEST_SKIP() << "fp600_sim is not built";
        openOn(fp);
    }

    void TearDown() override
    {
        // Some tests never open the driver, so only a live link is closed here.
        if (fp.lConnected)
            fp.Close();
    }

    test::Fp550Probe fp;
};

} // namespace

TEST_F(DeviceFp550, ConstructionAndEachClassByItsName)
{
    // Zeroed first, so that the 500 read back below can only have been put there by setting up the
    // driver.
    SysApp()->set("MaxKusurCek", Decimal(0));
    drivers::TFpGaleb plain;
    plain.Init({});
    plain.Create();
    EXPECT_TRUE(plain.device().lHs);
    EXPECT_EQ(plain.device().nBaud, 19200);
    EXPECT_EQ(plain.operatorPassword, "5826");
    EXPECT_EQ(SysApp()->get("MaxKusurCek").toNumber(), Decimal(500));
    EXPECT_EQ(SysApp()->get("MaxLength").toNumber(), Decimal(30));

    drivers::registerFp600Drivers();
    for (const char *name : {"TFpGaleb", "TFpDp25", "TGpGaleb", "TFp600"}) {
        const auto made = fiscal::fpDriverRegistry().make(name);
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(made->className(), name);
    }
}

// A quantity is rounded to three decimals before it is split: 9.9995 becomes 10.000 and goes as
// the single line S17*10, while 10.001 leaves a second line of 0.001. From ten up the whole part
// goes without decimals and a zero fraction adds no line; exactly one goes without a quantity, and
// a negative sale carries its minus on both halves.
TEST_F(DeviceFp550, QuantitiesOfTenAndMoreGoInTwoLines)
{
    struct Case
    {
        const char *kol;
        Frames lines;
    } cases[] = {
        {"1", {"S17"}},
        {"-1", {"S-17"}},
        {"2.25", {"S17*2.250"}},
        {"12.5", {"S17*12", "S17*0.500"}},
        {"30", {"S17*30"}},
        {"9.9995", {"S17*10"}},
        {"10.001", {"S17*10", "S17*0.001"}},
        {"-12.5", {"S-17*12", "S-17*0.500"}},
        {"123456.789", {"S17*123456", "S17*0.789"}},
        {"0", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fp.saleLines(17, Decimal::parse(c.kol)), c.lines) << c.kol;
    EXPECT_TRUE(fp.saleLines(0, Decimal(1)).empty());

    // The printer takes both halves; a refused first half is not followed by the second.
    open({"--fault", "status:52:1:02@3"});
    ASSERT_TRUE(fp.PluAdd(17, "Kafa", "KOM", 3, Decimal(100)));
    ASSERT_TRUE(fp.TrsHdr());
    EXPECT_TRUE(fp.TrsLine(17, Decimal::parse("12.5")));
    // The 12.5 above used up two sale frames, so the fault set for the third hits the whole half
    // of this quantity, 100000.
    EXPECT_FALSE(fp.TrsLine(17, Decimal::parse("100000.5")));
    const Frames frames = sim.frames();
    EXPECT_EQ(Frames(frames.end() - 3, frames.end()), (Frames{"52 S17*12", "52 S17*0.500", "52 S17*100000"}));
}

TEST_F(DeviceFp550, PaymentsCarryTheirSignAndARefusalStopsThem)
{
    open();
    ASSERT_TRUE(fp.PluAdd(1, "Kafa", "KOM", 3, Decimal(1200)));
    ASSERT_TRUE(fp.TrsHdr());
    ASSERT_TRUE(fp.TrsLine(1, Decimal(1)));
    // Drops the programming, opening and sale frames, so the comparison below covers the payment
    // alone.
    sim.clearLog();
    EXPECT_TRUE(fp.TrsEnd(Decimal(1000), Decimal(0), Decimal(200)));
    EXPECT_EQ(sim.frames(), (Frames{"53 D+200.00", "53 P+1000.00", "56 "}));
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());

    fp.Close();
    test::Fp600SimPeer refusing;
    ASSERT_TRUE(refusing.start({"--model", "fp550", "--fault", "nak:53@1"}));
    ASSERT_TRUE(fp.Open());
    ASSERT_TRUE(fp.PluAdd(1, "Kafa", "KOM", 3, Decimal(1200)));
    ASSERT_TRUE(fp.TrsHdr());
    ASSERT_TRUE(fp.TrsLine(1, Decimal(1)));
    EXPECT_FALSE(fp.TrsEnd(Decimal(1000), Decimal(0), Decimal(200)));
    // The refused frame being the last one shows that neither the 1000.00 nor the closing 56
    // followed it.
    EXPECT_EQ(refusing.frames().back(), "53 D+200.00");
}

TEST_F(DeviceFp550, StatusErrorsInTheirOrderUnderTheFp550Title)
{
    // The second case raises two status faults on one reply and still expects a single box. The
    // garbled reply gives its own error without the printer status heading.
    struct Case
    {
        std::vector<std::string> faults;
        const char *box;
    } cases[] = {
        {{"--fault", "status:48:1:20"}, "Greska [Fp550:48] (51) Fiskalni printer:\r\n(25) Poklopac stampaca otvoren"},
        {{"--fault", "status:48:0:08", "--fault", "status:48:2:01"},
         "Greska [Fp550:48] (51) Fiskalni printer:\r\n(13) Displej nije povezan"},
        {{"--fault", "status:48:5:38"}, "Greska [Fp550:48] (51) Fiskalni printer:\r\n(61) FM formatirana"},
        {{"--fault", "garble:48"}, "Greska [Fp550:48] (41) Ceksum primljene poruke nije ispravan"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        test::Fp600SimPeer peer;
        std::vector<std::string> args = {"--model", "fp550"};
        args.insert(args.end(), c.faults.begin(), c.faults.end());
        ASSERT_TRUE(peer.start(args));
        test::Fp550Probe d;
        openOn(d);
        // Clears whatever opening showed, since the check below wants exactly one box.
        boxes.clear();
        EXPECT_FALSE(d.TrsHdr());
        EXPECT_EQ(shown(), std::vector<std::string>{c.box});
        d.Close();
    }
}

TEST_F(DeviceFp550, InterimReportArticleReadAndTheOperatorPasswordSetting)
{
    SysPos()->set("Pos_Lozinka", "4321");
    // The first 107 frame is the programming by PluAdd, so the short record answers the first
    // PluGet(5); the next read gets the real article with its four values.
    open({"--password", "4321", "--fault", "reply:107:P5,A,100@2"});
    EXPECT_TRUE(fp.InterSec());
    EXPECT_TRUE(fp.TrsHdr());
    ASSERT_TRUE(fp.PluAdd(5, "Sok", "KOM", 0, Decimal(90)));
    // A record without its six fields is no article; the flag itself is not looked at.
    EXPECT_TRUE(fp.PluGet(5).empty());
    EXPECT_EQ(fp.PluGet(5).size(), 4u);
    EXPECT_EQ(fp.PluGet(6).size(), 0u);
    const Frames frames = sim.frames();
    EXPECT_EQ(frames[0], "69 2N");
    EXPECT_EQ(frames[4], "48 1;4321,1");

    // A setting the device cannot take never goes into a frame.
    SysPos()->set("Pos_Lozinka", "12;4");
    // Runs Create again so the driver takes up the changed setting. "12;4" has four characters, so
    // length alone would let it through, and its semicolon is also the separator inside the
    // opening frame.
    fp.Create();
    sim.clearLog();
    EXPECT_FALSE(fp.TrsHdr());
    EXPECT_TRUE(sim.frames().empty());
    EXPECT_EQ(shown(), std::vector<std::string>{cp852("Paznja ! Lozinka operatera fiskalnog uređaja (postavka "
                                                      "pos_lozinka) mora imati 4 cifre.")});
    SysPos()->set("Pos_Lozinka", Value());
}
