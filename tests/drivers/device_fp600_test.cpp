// TFp600 and TGpGaleb against the simulated printer on a pseudo-terminal:
// the frames they send, the answers they read, and the error box of each fault.

#include "fp600_sim_peer.h"

#include "dravlink/date.h"
#include "fiscal/fp_driver.h"
#include "fiscal/fp_drivers_registry.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"
#include "app/appsys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using Frames = std::vector<std::string>;

namespace {

// Runs the driver against a printer simulator in another process and checks calls from three
// sides: the value returned, the frames the simulator logged, and the boxes that ScriptedPrompt
// caught in place of a user. open() starts the simulator with its faults and then connects the
// driver, so it must come before fp is used. A fault names its kind and the command it hits, and
// @2 picks the second such exchange. The fake clock and the prompt live as long as the test, so
// later steps clear the boxes or measure time as a difference.
class DeviceFp600 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application objects come first, because setting up a driver writes MaxKusurCek into
        // SysApp().
        APPSYS();
        awaitAnswers();
    }

    // The fake clock counts a whole read wait as passed when nothing came within its
    // real slice. The simulator is another process: give it 20 s of real time for
    // an answer, so that a busy machine cannot pass for a silent printer.
    void awaitAnswers() { clock.setRealWaitSlice(20); }
    // Where the printer is meant to stay silent, the 100 s limit runs out in about 1 s.
    void expectSilence() { clock.setRealWaitSlice(2); }

    // Starts the simulator and opens the driver on it.
    void open(const std::vector<std::string> &simArgs = {}, test::Fp600Probe &driver = *new test::Fp600Probe)
    {
        if (!sim.start(simArgs))
            GTEST_SKIP() << "fp600_sim is not built";
        fp = &driver;
        // The fixture takes ownership here, so a driver passed in must come from new; one on the
        // stack would be deleted twice.
        owned.reset(&driver);
        // Init reads its settings by position: the third is the port, and an empty list leaves the
        // defaults, port 1 at 19200 baud.
        fp->Init({Value(), Value(), Value(test::Fp600SimPeer::Port), Value(9600), Value(false)});
        fp->Create();
        ASSERT_TRUE(fp->Open());
    }

    void TearDown() override
    {
        // Close on a port that is not open raises error 21, so only a connected driver is closed.
        // fp is still null in tests that never call open().
        if (fp && fp->lConnected)
            fp->Close();
    }

    std::vector<std::string> titles() const { return test::shownBoxes(boxes); }

    // Members are destroyed from the last to the first, so the driver goes before the simulator it
    // talks to, and each scoped installer goes before the clock or prompt it refers to.
    test::Fp600SimPeer sim;
    std::unique_ptr<test::Fp600Probe> owned;
    // Only points at the driver that owned holds; null until open() has set it.
    test::Fp600Probe *fp = nullptr;
    platform::FakeClock clock;
    platform::ScopedClock useClock{clock};
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt usePrompt{boxes};
};

} // namespace

TEST_F(DeviceFp600, ConstructionDefaultsAndTheCheckLimit)
{
    APPSYS();
    // A limit other than 0 is set first, so the 0 read below can only come from the driver.
    SysApp()->set("MaxKusurCek", Decimal(500));
    drivers::TFp600 plain;
    plain.Init({});
    plain.Create();
    EXPECT_EQ(plain.device().nCom, 1);
    EXPECT_EQ(plain.device().nBaud, 19200);
    EXPECT_FALSE(plain.CpCyr);
    // The sequence number starts one below its first sent value: 31 here, and 20h (32) after a
    // single exchange, as ClockRead shows.
    EXPECT_EQ(plain.device().nSEQ, 31);
    EXPECT_EQ(SysApp()->get("MaxKusurCek").toNumber(), Decimal(0));
    plain.Destroy();
    // Destroy does not bring back the earlier 500; the driver's limit outlives it.
    EXPECT_EQ(SysApp()->get("MaxKusurCek").toNumber(), Decimal(0));

    // Both classes are offered by name once the drivers are registered.
    drivers::registerFp600Drivers();
    // Asked for in lower case, the registry still finds TFp600, whose own spelling className()
    // then returns.
    const auto fp600 = fiscal::fpDriverRegistry().make("tfp600");
    const auto galeb = fiscal::fpDriverRegistry().make("TGpGaleb");
    ASSERT_TRUE(fp600 && galeb);
    EXPECT_EQ(fp600->className(), "TFp600");
    EXPECT_EQ(galeb->className(), "TGpGaleb");
}

TEST_F(DeviceFp600, PortErrorsAreShownAndLeaveThePortAsItWas)
{
    ::setenv("KELVORA_COM9", "/nonexistent/fp600", 1);
    // Port 9 is led by KELVORA_COM9 to a path that does not exist, so Open fails with 12 and
    // leaves nothing for Close to close, which answers with 21.
    drivers::TFp600 missing;
    missing.Init({Value(), Value(), Value(9), Value(), Value()});
    missing.Create();
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.lConnected);
    EXPECT_FALSE(missing.Close());
    EXPECT_EQ(titles(), (std::vector<std::string>{"Greska [Fp600:] (12) COM port se ne moze otvoriti",
                                                  "Greska [Fp600:] (21) COM port nije otvoren"}));

    open();
    // Drops the two boxes of the first half, so that the next list holds the second Open alone.
    boxes.clear();
    EXPECT_FALSE(fp->Open());
    // The refused second Open must not drop the working connection; TearDown still has it to
    // close.
    EXPECT_TRUE(fp->lConnected);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Greska [Fp600:] (11) COM port je vec otvoren"}));
    EXPECT_TRUE(sim.frames().empty()); // opening writes nothing
}

TEST_F(DeviceFp600, ClockRead)
{
    open();
    // The date and time passed in differ from the simulator's on purpose: the answer must be the
    // printer's, and the frame below carries command 62 with no data.
    const auto clockRead = fp->Vreme(dravlink::Date::fromYmd(2001, 1, 1), "00:00:00");
    ASSERT_TRUE(clockRead);
    EXPECT_EQ(clockRead->date, dravlink::Date::fromYmd(2024, 12, 31));
    EXPECT_EQ(clockRead->time, "10:15:00");
    EXPECT_EQ(sim.frames(), Frames{"62 "});
    EXPECT_EQ(fp->device().nSEQ, 0x20);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceFp600, SynBytesOfABusyPrinterAreSkipped)
{
    open({"--syn"});
    EXPECT_EQ(fp->Vreme({}, "")->time, "10:15:00");
    EXPECT_TRUE(fp->PluAdd(1, "Espresso", "KOM", 3, Decimal::parse("160.00")));
    EXPECT_TRUE(fp->TrsHdr());
    EXPECT_TRUE(fp->TrsLine(1, Decimal(2)));
    // Two pieces at 160.00 make 320. A right sum shows that the SYN bytes also left the article
    // and line commands undisturbed.
    EXPECT_EQ(fp->TrsSub(), Decimal(320));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceFp600, ReceiptWithTwoArticlesAndPayment)
{
    open();
    // The tax group travels as one byte before the article number: group 3 as 80h here, group 0 as
    // C0h in the next call. Names are filled with spaces to 30 places.
    EXPECT_TRUE(fp->PluAdd(1, "Espresso", "KOM", 3, Decimal::parse("160.00")));
    EXPECT_TRUE(fp->PluAdd(2, "Pljeskavica", "POR", 0, Decimal::parse("750.00")));
    fp->SetAdv({"Ana Jovic", "001.255.000001"});
    EXPECT_TRUE(fp->TrsHdr());
    EXPECT_TRUE(fp->TrsLine(1, Decimal::parse("2.000")));
    EXPECT_TRUE(fp->TrsLine(2, Decimal(1)));
    // Article 0 and quantity 0 are refused by the driver itself: the expected frames hold no 52
    // for either, so the sum stays as it was.
    EXPECT_FALSE(fp->TrsLine(0, Decimal(1)));
    EXPECT_FALSE(fp->TrsLine(2, Decimal(0)));
    const std::optional<fiscal::FpReceiptState> open = fp->TrsInfo();
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->lOpen);
    // 2 x 160.00 + 1 x 750.00 = 1070.
    EXPECT_EQ(open->nAmount, Decimal(1070));
    EXPECT_EQ(open->nTotal, Decimal(1070));
    EXPECT_EQ(fp->TrsSub(), Decimal(1070));
    // The amounts go out in the reverse of the argument order: 20.00 as D, 50.50 as C and last
    // 1000.00 as P. Together they make 1070.50, enough for the 1070 due, so 56 can close the
    // receipt.
    EXPECT_TRUE(fp->TrsEnd(Decimal(1000), Decimal::parse("50.5"), Decimal(20)));
    EXPECT_FALSE(fp->TrsInfo()->lOpen);
    // TrsHdr accounts for the two 74 frames, 106 and 48; the 43 frames before them come from
    // SetAdv, one for each text. A quantity of 1 is left out of its line, so article 2 is sent as
    // S2 while article 1 carries *2.000.
    EXPECT_EQ(sim.frames(), (Frames{
                                "107 P\\x801,160.00,Espresso                      ",
                                "107 P\\xC02,750.00,Pljeskavica                   ",
                                "43 6Ana Jovic",
                                "43 7001.255.000001",
                                "74 X",
                                "74 X",
                                "106 ",
                                "48 1;5826,1",
                                "52 S1*2.000",
                                "52 S2",
                                "76 T",
                                "51 1",
                                "53 D20.00",
                                "53 C50.50",
                                "53 P1000.00",
                                "56 ",
                                "76 T",
                            }));
    for (const std::string &t : titles())
        ADD_FAILURE() << t;
}

TEST_F(DeviceFp600, DeviceStatusErrorIsShownWithItsTitle)
{
    // The fault sets 02h in status byte 1 of the reply to 48. That is bit 1, so the Status call
    // below asks for byte 1, bit 1.
    open({"--fault", "status:48:1:02"});
    EXPECT_FALSE(fp->TrsHdr());
    EXPECT_EQ(titles(), (std::vector<std::string>{
                            "Greska [Fp600:48] (51) Fiskalni printer:\r\n(21) Komanda nije dozvoljena u zadatom "
                            "fiskalnom modu"}));
    // The reply stays readable: the bit that raised the error.
    EXPECT_TRUE(fp->Status({Value(1), Value(1)}).toBool());
}

TEST_F(DeviceFp600, PaperOutHoldsTheOpeningUntilItClears)
{
    // A normal opening reads the status with 74 twice. The first TrsHdr finds the paper out at
    // read 2, asks, reads again as number 3 and goes on; the second starts at read 4 and finds it
    // out at read 5. Another status read in TrsHdr would shift both numbers.
    open({"--fault", "status:74:2:01@2", "--fault", "status:74:2:01@5"});
    boxes.answer("Papir je zamenjen");
    EXPECT_TRUE(fp->TrsHdr());
    // The paper question is the one word of it: no error box of the status before it.
    const std::string askPaper = "Paznja ! Nema papira !;;Zamenite papir kako bi prodaja bila moguca !";
    EXPECT_EQ(titles(), (std::vector<std::string>{askPaper}));
    EXPECT_EQ(sim.frames(), (Frames{"74 X", "74 X", "74 X", "106 ", "48 1;5826,1"}));

    // Given up while the paper is still out: the receipt is not opened.
    sim.clearLog();
    boxes.clear();
    // With this answer the driver neither reads the status again nor sends 106 or 48.
    boxes.answer("Odustani");
    EXPECT_FALSE(fp->TrsHdr());
    EXPECT_EQ(titles(), (std::vector<std::string>{askPaper}));
    EXPECT_EQ(sim.frames(), (Frames{"74 X", "74 X"}));
}

TEST_F(DeviceFp600, FrameFaults)
{
    // Each fault on the second clock read, when the device has answered once and
    // the long reply limit holds: a refused or damaged reply ends the exchange at
    // once with one box; SYN bytes and stray bytes before the reply are no fault.
    struct Case { const char *fault; const char *box; };
    const Case cases[] = {
        {"nak:62@2", "Greska [Fp600:62] (32) Poslata poruka ka FP-u nije ispravna"},
        {"nakpart:62@2", "Greska [Fp600:62] (32) Poslata poruka ka FP-u nije ispravna"},
        {"nakpart:62:24@2", "Greska [Fp600:62] (32) Poslata poruka ka FP-u nije ispravna"}, // among the status
        {"garble:62@2", "Greska [Fp600:62] (41) Ceksum primljene poruke nije ispravan"},
        {"short:62:20@2", "Greska [Fp600:62] (43) Poruka ostecena, Ceksum nije ispravan."},
        {"short:62:2@2", "Greska [Fp600:62] (41) Ceksum primljene poruke nije ispravan"},
        {"silent:62@2", "Greska [Fp600:62] (31) Uredjaj se ne odaziva"},
        {"syn:62@2", ""},
        {"stray:62@2", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case gets its own simulator and driver, so the count behind @2 starts again and no
        // reply of the previous case is left over.
        test::Fp600SimPeer peer;
        if (!peer.start({"--fault", c.fault}))
            GTEST_SKIP() << "fp600_sim is not built";
        // The silent case shortens the real wait and the clock is shared, so the long one is put
        // back for the cases after it.
        awaitAnswers();
        drivers::TFp600 driver;
        driver.Init({Value(), Value(), Value(test::Fp600SimPeer::Port), Value(), Value()});
        driver.Create();
        ASSERT_TRUE(driver.Open());
        // This clean read is the first exchange the fault counts, and it brings the long reply
        // limit into force.
        ASSERT_EQ(driver.Vreme({}, "")->time, "10:15:00");
        boxes.clear();
        const bool silent = std::string(c.fault).starts_with("silent");
        if (silent)
            expectSilence();
        // The fake clock keeps running from case to case, so only the difference belongs to this
        // exchange.
        const long long before = clock.advancedMs();
        const auto clockRead = driver.Vreme({}, "");
        const long long waited = clock.advancedMs() - before;
        if (*c.box == '\0') {
            EXPECT_EQ(clockRead->time, "10:15:00");
            EXPECT_TRUE(titles().empty()) << testing::PrintToString(titles());
        } else {
            // A failed read still returns a clock, with an empty date and underscores for the
            // time, so callers must look at the contents.
            EXPECT_TRUE(clockRead->date.isEmpty());
            EXPECT_EQ(clockRead->time, "__:__:__");
            EXPECT_EQ(titles(), std::vector<std::string>{c.box});
            // The good answer of the first read must not stay behind, where it could pass for the
            // answer to the failed one.
            EXPECT_TRUE(driver.device().cRet.empty());
        }
        // Silence has to use up the whole long limit, while a refused or damaged reply must end
        // sooner than even the short first limit.
        if (silent)
            EXPECT_GE(waited, drivers::framed::FramedDevice::ReplyLimitMs);
        else
            EXPECT_LT(waited, drivers::framed::FramedDevice::FirstReplyLimitMs);
        // The next case opens the same port number, so this one has to let it go.
        driver.Close();
    }
}

TEST_F(DeviceFp600, ALateAnswerIsNeverTakenForTheNextOne)
{
    // The answer to the first 76 is held back for 3000 ms. The short real wait lets the driver
    // give up before it arrives.
    open({"--fault", "late:76:3000@1"});
    expectSilence();
    // Without an answer TrsInfo returns an empty optional, not a closed receipt.
    EXPECT_FALSE(fp->TrsInfo());
    EXPECT_EQ(titles(), (std::vector<std::string>{"Greska [Fp600:76] (31) Uredjaj se ne odaziva"}));
    // The first exchange of a session: a silent device is told within seconds.
    EXPECT_GE(clock.advancedMs(), drivers::framed::FramedDevice::FirstReplyLimitMs);
    EXPECT_LT(clock.advancedMs(), drivers::framed::FramedDevice::ReplyLimitMs);
    // The late answer is in the line before the next request goes out.
    ASSERT_TRUE(sim.waitForFrame("LATE 76", std::chrono::seconds(10)));
    awaitAnswers();
    // Had the late 76 answer been taken for this one, the time could not read 10:15:00. The log
    // also shows that 76 was sent once and not repeated after the silence.
    const auto clockRead = fp->Vreme({}, "");
    EXPECT_EQ(clockRead->time, "10:15:00");
    EXPECT_EQ(sim.frames(), (Frames{"76 T", "LATE 76", "62 "}));
}

TEST_F(DeviceFp600, ReportsByLetter)
{
    open();
    EXPECT_TRUE(fp->Izvestaj(nullptr, "R", dravlink::Date::fromYmd(2024, 3, 1), dravlink::Date::fromYmd(2024, 3, 31))
                    .toBool());
    // The dates are sent in the order given, day, month and two-digit year, even when the first is
    // the later one; the driver does not swap them.
    EXPECT_TRUE(fp->Izvestaj(nullptr, "R", dravlink::Date::fromYmd(2024, 3, 31), dravlink::Date::fromYmd(2024, 3, 1))
                    .toBool());
    EXPECT_TRUE(fp->Izvestaj(nullptr, "A").toBool());
    EXPECT_TRUE(fp->Izvestaj(nullptr, "P").toBool());
    // Letters are matched by case: D is the daily report, yet d is refused. None of these three
    // sends a frame.
    for (const char *other : {"d", "X", ""})
        EXPECT_FALSE(fp->Izvestaj(nullptr, other).toBool());
    EXPECT_EQ(sim.frames(), (Frames{"79 010324,310324", "79 310324,010324", "111 0", "69 2"}));
}

TEST_F(DeviceFp600, SmallDevicesDepositAndText)
{
    open();
    fp->Papir(1);
    fp->Papir(3);
    EXPECT_TRUE(fp->Poruka("Dobar dan", "").toBool());
    // A text of nothing but spaces is not sent as a message: the log has a single 47, from the
    // call above.
    fp->Poruka("  ", "");
    fp->Letnje();
    fp->Zimsko();
    fp->Fioka();
    const Value deposit = fp->Depozit(Decimal(500));
    // The amount carries its sign and two decimals; zero falls on the minus side and goes out as
    // -0.00.
    fp->Depozit(Decimal::parse("-120.5"));
    fp->Depozit(Decimal(0));
    // An empty list sends nothing, so the log has one pair of 38 and 39, around the two lines of
    // the next call.
    fp->Tekst({});
    fp->CpCyr = true;
    fp->Tekst({std::string("\x9F") + "aj", "b"});
    EXPECT_EQ(deposit.at(1).toNumber(), Decimal(500)); // cash put in, in dinars
    EXPECT_EQ(sim.frames(), (Frames{"44 1,1", "44 3,1", "47 \\xC4\\xEE\\xE1\\xE0\\xF0 \\xE4\\xE0\\xED           ",
                                    "33 ", "63 ", "60 1", "60 0", "106 ", "70 +500.00", "70 -120.50", "70 -0.00",
                                    "38 ", "42 \\xF7\\xE0\\xBC", "42 \\xE1", "39 "}));
}

TEST_F(DeviceFp600, ArticleMemory)
{
    open();
    SysPos()->set("Kli_Obveznik", true);
    EXPECT_TRUE(fp->ArtikalTest());
    // Leading spaces are removed before the name is cut to 30 places: 13 characters up to the
    // first x, then 17 of the 40. The comma inside it survives, as the name is the last field of
    // the frame.
    EXPECT_TRUE(fp->PluAdd(7, std::string("  ") + "Kafa, velika " + std::string(40, 'x'), "KOM", 0, Decimal(120)));
    EXPECT_TRUE(fp->PluPrc(7, Decimal(150)));
    EXPECT_FALSE(fp->PluPrc(8, Decimal(150)));
    // A tax group without a device letter is never sent.
    EXPECT_FALSE(fp->PluAdd(9, "Sok", "KOM", 9, Decimal(100)));
    const std::vector<Value> seven = fp->PluGet(7);
    ASSERT_EQ(seven.size(), 4u);
    EXPECT_EQ(seven[1].toText(), "Kafa, velika xxxxxxxxxxxxxxxxx");
    EXPECT_EQ(seven[2].toInt(), 0);
    // The price is the 150 set by PluPrc, not the 120 the article was programmed with.
    EXPECT_EQ(seven[3].toNumber(), Decimal(150));
    EXPECT_TRUE(fp->PluGet(8).empty());
    EXPECT_TRUE(fp->ArtikalBrisi(7));
    EXPECT_FALSE(fp->ArtikalBrisi(7));
    const Frames frames = sim.frames();
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[0], "107 P\\x8065000,1.00,**** TEST ARTIKAL ****        ");
    EXPECT_EQ(frames[1], "107 P\\xC07,120.00,Kafa, velika xxxxxxxxxxxxxxxxx");
    EXPECT_EQ(frames[2], "107 C7,150.00");
    // Between C7 and this read there is room for one frame, the price change of article 8. Article
    // 9 left none.
    EXPECT_EQ(frames[4], "107 R7");
    EXPECT_EQ(frames.back(), "107 D7");
    // A price change, a read or a deletion of an article the printer does not hold fails without a
    // box.
    EXPECT_EQ(boxes.calls().size(), 1u); // the refused tax group
}

using ListWindow = test::ArticleListProbe;

TEST_F(DeviceFp600, ReadingTheWholeMemory)
{
    open();
    ListWindow list;
    // Even with nothing to list, the window is cleared and the progress bar is shown, with a total
    // of 0, and hidden again.
    fp->ArtikleCitaj(&list);
    EXPECT_TRUE(list.rows.empty());
    EXPECT_EQ(list.events, (std::vector<std::string>{"clear", "show 0", "hide"}));

    // Programmed as 2 and then 1, but listed by number below.
    fp->PluAdd(2, "Sok", "KOM", 1, Decimal(90));
    fp->PluAdd(1, "Pivo", "KOM", 8, Decimal::parse("180.5"));
    list.events.clear();
    fp->ArtikleCitaj(&list);
    EXPECT_EQ(list.events, (std::vector<std::string>{"clear", "show 2", "at 1", "at 2", "hide"}));
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0], "sifra=1;naziv=Pivo                          ;tarifa=8;cena=180.50;");
    EXPECT_EQ(list.rows[1], "sifra=2;naziv=Sok                           ;tarifa=1;cena=90.00;");
}

TEST_F(DeviceFp600, DailyReportWithoutItsClockStoresNothing)
{
    open({"--fault", "silent:62"});
    expectSilence();
    // The clock is read before anything else of the report is sent. When it stays silent the
    // driver stops there, so the log holds 62 alone.
    EXPECT_FALSE(fp->Izvestaj(nullptr, "D").toBool());
    EXPECT_EQ(sim.frames(), Frames{"62 "});
}
