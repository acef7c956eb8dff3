// TFpDp25 (the DP-25 cash register) against the simulated register: its own
// command data, the operations it lacks, its link texts and its error box.

#include "fp600_family_fixture.h"

#include "core/codepage.h"
#include "dravlink/date.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using Frames = std::vector<std::string>;

namespace {

// Holds one driver, which open() connects to a simulated DP-25. Tests that need a fault or another
// model start their own simulator and probe instead.
class DeviceDp25 : public test::Fp600FamilyTest
{
protected:
    void open(const std::vector<std::string> &simArgs = {})
    {
        if (!startSim("dp25", simArgs))
            GTEST_SKIP() << "fp600_sim is not built";
        openOn(fp);
    }

    void TearDown() override
    {
        // Some tests never open this driver, so it is closed only when connected.
        if (fp.lConnected)
            fp.Close();
    }

    test::Dp25Probe fp;
};

} // namespace

TEST_F(DeviceDp25, ConstructionAndTheOperationsTheRegisterLacks)
{
    // A value other than zero is planted first, so the zero read back below shows that the driver
    // itself resets it.
    SysApp()->set("MaxKusurCek", Decimal(500));
    open();
    EXPECT_FALSE(fp.device().lHs);
    EXPECT_EQ(fp.operatorPassword, "1");
    EXPECT_EQ(SysApp()->get("MaxKusurCek").toNumber(), Decimal(0));
    EXPECT_EQ(SysApp()->get("MaxLength").toNumber(), Decimal(22));
    const auto clockRead = fp.Vreme(dravlink::Date::fromYmd(2026, 12, 17), "09:01:02");
    ASSERT_TRUE(clockRead);
    EXPECT_EQ(clockRead->date, dravlink::Date::fromYmd(2026, 12, 17));
    EXPECT_EQ(clockRead->time, "09:01:02");
    // Operations the register lacks answer with nil, which a caller can tell from the false of a
    // failed one.
    EXPECT_TRUE(fp.Papir(2).isNil());
    EXPECT_TRUE(fp.Letnje().isNil());
    EXPECT_TRUE(fp.Zimsko().isNil());
    EXPECT_TRUE(fp.Fioka().isNil());
    EXPECT_TRUE(fp.Tekst({"a", "b"}).isNil());
    // The log is empty, so neither opening the port nor any call above sent a frame. Vreme just
    // gives back the date and time it was handed.
    EXPECT_TRUE(sim.frames().empty());
    // The small "d" is refused here with false, and again nothing goes out.
    EXPECT_FALSE(fp.Izvestaj(nullptr, "d").toBool());
    EXPECT_TRUE(sim.frames().empty());
}

TEST_F(DeviceDp25, SaleLinesPaymentsAndReports)
{
    open();
    ASSERT_TRUE(fp.PluAdd(17, "Kafa", "KOM", 3, Decimal(100)));
    ASSERT_TRUE(fp.TrsHdr());
    struct Case
    {
        int64_t plu;
        const char *kol;
        bool sent;
    } cases[] = {{17, "1", true}, {17, "2.5", true}, {17, "-1", true}, {17, "-0.5", true}, {0, "1", false},
                 {17, "0", false}};
    // A quantity of exactly 1 goes out without a factor, "S+17". Others carry three decimals, and
    // a negative one puts its minus before the article number: -1 gives "S-17*1.000". Article 0
    // and quantity 0 are refused before a frame is sent.
    for (const Case &c : cases)
        EXPECT_EQ(fp.TrsLine(c.plu, Decimal::parse(c.kol)), c.sent) << c.kol;
    // The third amount goes out first as "D200.00", the zero in the middle is left out, and the
    // first amount follows as "P1000.00" before command 56 closes the receipt.
    EXPECT_TRUE(fp.TrsEnd(Decimal(1000), Decimal(0), Decimal(200)));
    EXPECT_TRUE(fp.InterSec());
    EXPECT_TRUE(fp.Izvestaj(nullptr, "R", dravlink::Date::fromYmd(2013, 1, 31), dravlink::Date::fromYmd(2013, 2, 1))
                    .toBool());
    // The whole log is compared, so an extra frame or a changed order fails too. The report dates
    // are written as day, month and year with two digits each.
    EXPECT_EQ(sim.frames(), (Frames{"107 P\\x8017,100.00,Kafa                  ", "48 1;1,1", "52 S+17",
                                    "52 S+17*2.500", "52 S-17*1.000", "52 S-17*0.500", "53 D200.00", "53 P1000.00",
                                    "56 ", "69 1", "79 310113,010213"}));
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

TEST_F(DeviceDp25, ArticlesDisplayAndDeposit)
{
    open();
    // Set before the article is added. With this setting and tax group 0 the article data starts
    // with P and the byte C0; the test above sends group 3 as 80.
    SysPos()->set("Kli_Obveznik", false);
    // The name is 30 letters long and the register takes 22, so the frame checked below carries
    // only 22.
    EXPECT_TRUE(fp.PluAdd(2, std::string(30, 'x'), "KOM", 0, Decimal::parse("9.5")));
    EXPECT_TRUE(fp.ArtikalTest());
    const std::vector<Value> two = fp.PluGet(2);
    ASSERT_EQ(two.size(), 5u);
    EXPECT_EQ(two[2].toText(), "KOM");
    EXPECT_EQ(two[3].toInt(), 0);
    test::ArticleListProbe list;
    fp.ArtikleCitaj(&list);
    // The list shows names at 30 characters: the 22 letters that were stored plus 8 blanks. The
    // article of ArtikalTest, number 10000, appears in it as well.
    EXPECT_EQ(list.rows, (std::vector<std::string>{
                             "sifra=2;naziv=" + std::string(22, 'x') + std::string(8, ' ') + ";tarifa=0;cena=9.50;",
                             "sifra=10000;naziv=**** TEST ARTIKAL ****        ;tarifa=0;cena=1.00;"}));
    EXPECT_EQ(list.events, (std::vector<std::string>{"clear", "show 2", "at 1", "at 2", "hide"}));
    // Two empty texts send the bare command 33. With only the second text given, command 35 alone
    // goes out, its text padded with blanks.
    fp.Poruka("", "");
    EXPECT_TRUE(fp.Poruka("", "Hvala").isNil());
    const Value in = fp.Depozit(Decimal(150));
    // The sign is passed on as it is, and even a deposit of zero sends its frame.
    fp.Depozit(Decimal(-150));
    fp.Depozit(Decimal(0));
    ASSERT_EQ(in.size(), 4u);
    EXPECT_TRUE(in.at(0).toBool());
    EXPECT_EQ(in.at(2).toNumber(), Decimal(150)); // cash put in, in dinars
    EXPECT_TRUE(fp.ArtikleBrisi().toBool());
    const Frames frames = sim.frames();
    // Guards the indexes and the step back of six frames below, which would be invalid on a
    // shorter log.
    ASSERT_GE(frames.size(), 11u);
    EXPECT_EQ(frames[0], "107 P\\xC02,9.50," + std::string(22, 'x'));
    EXPECT_EQ(frames[1], "107 P\\xC010000,1.00,**** TEST ARTIKAL ****");
    EXPECT_EQ(Frames(frames.end() - 6, frames.end()),
              (Frames{"33 ", "35 Hvala               ", "70 150.00", "70 -150.00", "70 0.00", "107 DA"}));
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

TEST_F(DeviceDp25, ErrorsShowTheirTextAloneUnderOneTitle)
{
    struct Case
    {
        std::string fault;
        std::string box;
    } cases[] = {
        {"status:74:0:08", "Fiskalni printer:\r\n(13) Displej nije povezan"},
        {"status:74:4:04", "Fiskalni printer:\r\n(51) PIB nije zadat"},
        {"status:74:5:12", "Fiskalni printer:\r\n(63) Stampac nieje u fisklanom modu"},
        {"garble:74", cp852("Čeksum primljene poruke nije ispravan.")},
        {"nak:74", "Poslata poruka ka FP-u nije ispravna."},
        {"nakpart:74", "Poslata poruka ka FP-u nije ispravna."},
        {"short:74:3", cp852("Poruka oštećena, Čeksum nije ispravan.")},
        {"silent:74", cp852("Uređaj se ne odaziva.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // The fault is fixed when the simulator starts, so each case needs its own peer. The probe
        // is declared after it and thus goes away first.
        test::Fp600SimPeer peer;
        ASSERT_TRUE(peer.start({"--model", "dp25", "--fault", c.fault}));
        // With a silent register no reply will come, so this case waits in much smaller real
        // slices than the others.
        clock.setRealWaitSlice(c.fault.starts_with("silent") ? 2 : 20);
        test::Dp25Probe d;
        openOn(d);
        // Drops whatever opening the port may have shown, so that only the box of GetStatus is
        // counted.
        boxes.clear();
        EXPECT_FALSE(d.device().GetStatus());
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.last().title, "Greska !");
        EXPECT_EQ(boxes.last().text, c.box);
        // One fault must give one box, not a second one from another layer.
        EXPECT_EQ(boxes.calls().size(), 1u);
        d.Close();
    }

    // SYN bytes of a busy register, among the status bytes too, are no fault.
    {
        test::Fp600SimPeer peer;
        ASSERT_TRUE(peer.start({"--model", "dp25", "--syn"}));
        test::Dp25Probe d;
        openOn(d);
        boxes.clear();
        EXPECT_TRUE(d.device().GetStatus());
        // The length has to be given: the text begins with zero bytes, and without it the string
        // would end up empty.
        EXPECT_EQ(d.device().cReg, std::string("\0\0\0\0\x06\x1A", 6));
        EXPECT_TRUE(boxes.empty());
        d.Close();
    }

    ::setenv("KELVORA_COM9", "/nonexistent/dp25", 1);
    drivers::TFpDp25 missing;
    // The third value is the port number. Port 9 is pointed at a path that does not exist, so Open
    // has to fail with a single box.
    missing.Init({Value(), Value(), Value(9), Value(), Value()});
    missing.Create();
    boxes.clear();
    EXPECT_FALSE(missing.Open());
    EXPECT_EQ(shown(), std::vector<std::string>{"Greska ! " + cp852("COM port se nemože otvoriti.")});
}

TEST_F(DeviceDp25, TheSimulatedDevicesRefuseAnotherModelsForms)
{
    // Each model's simulator takes only its own command forms, as the device would:
    // a request in another model's form is refused with "Neispravna komanda" (the
    // DP-25's status table reads the answers of all three).
    struct Case
    {
        const char *model;
        const char *cmd;
        std::string data;
        // The code expected for a refused command. Only the case with the overlong name replaces
        // it with 10.
        int code = 11;
    } cases[] = {
        {"dp25", "52", "S1"},                        // the DP-25 signs every quantity
        {"dp25", "53", "P+10.00"},                   // and no payment
        {"dp25", "107", "P\xC0" "3,1.00," + std::string(30, 'x'), 10}, // names of 22: a syntax error
        {"dp25", "69", "0A"},
        {"dp25", "110", ""},
        {"fp550", "53", "P10.00"},                   // the FP-550 signs every payment
        {"fp550", "52", "S1*12.500"},                // and sends whole units from 10 on
        {"fp550", "69", "2"},
        {"fp600", "52", "S+1"},
        {"fp600", "48", "1;58,1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.cmd + " " + c.data);
        test::Fp600SimPeer peer;
        ASSERT_TRUE(peer.start({"--model", c.model}));
        // The DP-25 probe talks to all three models, because the data is passed to Message as it
        // stands and not formed by the driver.
        test::Dp25Probe d;
        openOn(d);
        EXPECT_FALSE(d.device().Message(c.cmd, c.data));
        EXPECT_EQ(d.device().nErrSub, c.code);
        d.Close();
    }
}

namespace {

using DeviceFp600Family = test::Fp600FamilyTest;

} // namespace

// A reply that comes after its session gave up reaches the next session's first
// request: told by its sequence number and command, it is dropped and the
// request gets its own answer, with the one box of the session that gave up.
TEST_F(DeviceFp600Family, ALateReplyIntoTheNextSessionIsDropped)
{
    // Must come first, as the sessions below make their drivers by name from the registry.
    drivers::registerFp600Drivers();
    // open starts a receipt, pay is the payment whose reply comes late, and ask is the first
    // request of the next session with the answer it must get.
    struct Case { const char *model; const char *driver; const char *open; const char *pay; const char *ask; const char *answer; };
    const Case cases[] = {
        {"dp25", "TFpDp25", "1;0,1", "P10.00", "76", "1,0,0,1000"},
        {"fp550", "TFpGaleb", "1;0000,1", "P+10.00", "62", "31-12-24 10:15:00"},
        {"fp600", "TFp600", "1;0000,1", "P10.00", "76", "1,0,0,1000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        test::Fp600SimPeer peer;
        ASSERT_TRUE(peer.start({"--model", c.model, "--fault", "late:53:1000"}));
        // The boxes are shared by all cases, so the count of one at the end needs a clean start
        // each time.
        boxes.clear();
        // Runs one complete session with a new driver: set the waiting slice, make, open, work,
        // close. Nothing of the driver survives into the next session, only the simulator does.
        auto session = [&](int realSlice, const std::function<void(drivers::framed::FramedDevice &)> &work) {
            clock.setRealWaitSlice(realSlice);
            const auto made = fiscal::fpDriverRegistry().make(c.driver);
            auto *driver = dynamic_cast<drivers::TFp600 *>(made.get());
            ASSERT_TRUE(driver);
            ASSERT_TRUE(test::openOnPort(*driver, test::Fp600SimPeer::Port));
            work(driver->device());
            driver->Close();
        };
        // Opens the receipt, so that the payment in the next session meets a register that expects
        // one.
        session(20, [&](drivers::framed::FramedDevice &d) {
            EXPECT_TRUE(d.GetStatus());
            EXPECT_TRUE(d.Message("48", c.open));
        });
        // Every session starts at 20h, and the device repeats its last reply to a
        // frame of the same number: here the sessions end on other numbers.
        session(2, [&](drivers::framed::FramedDevice &d) {
            d.nSEQ = 0x21;
            // The small slice makes the driver give up before the delayed reply is sent. This is
            // where the single box comes from.
            EXPECT_FALSE(d.Message("53", c.pay));
            EXPECT_EQ(d.nError, drivers::framed::NoAnswer);
        });
        // The larger slice leaves real time for the late reply to arrive while this request is
        // waiting. Taken for the answer, it would leave the wrong text in cRet.
        session(100, [&](drivers::framed::FramedDevice &d) {
            EXPECT_TRUE(d.Message(c.ask));
            EXPECT_EQ(d.cRet, c.answer);
        });
        EXPECT_EQ(boxes.calls().size(), 1u) << testing::PrintToString(shown());
        // Proves that the late reply was really sent. Without it the checks above would also pass
        // if no stray reply had ever come.
        EXPECT_TRUE(peer.waitForFrame("LATE 53", std::chrono::seconds(15)));
    }
}
