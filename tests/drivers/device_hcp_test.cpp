// TFpHcp against the simulated HCP printer on a pseudo-terminal: the frames it
// sends, byte for byte, the answers it reads, and the error box of each fault.

#include "hcp_sim_peer.h"
#include "sim_device_test.h"

#include "app/appsys.h"
#include "fiscal/fp_driver.h"
#include "fiscal/fp_drivers_registry.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using Lines = std::vector<std::string>;

namespace {

// Runs the HCP driver against a simulator process and checks the bytes sent, the values returned
// and the boxes shown. Tests with one simulator go through open() and the fixture's fp, while
// those that loop over faults or simulator options build a peer and a driver for each turn on the
// same port and close the driver at its end. The boxes are shared between turns, so they are
// cleared wherever one turn could leave some for the next. ArticleList takes the place of the
// article window and keeps its rows as plain text for comparison.
class ArticleList : public fiscal::FpArticleWindow
{
public:
    QWidget *window() override { return nullptr; }
    void clearRows() override { rows.clear(); }
    // Joins the values of a row with bars, in their order and without their names; numbers are
    // written by toString(), so an article reads as 3, name, 2, 120.00.
    void appendRow(const dravlink::NamedValues &row) override
    {
        std::string line;
        for (const auto &[name, value] : row)
            line += (line.empty() ? "" : "|") + (value.isNumber() ? value.toNumber().toString() : value.toText());
        rows.push_back(line);
    }
    // Progress is ignored here, so these tests say nothing about the order or number of progress
    // calls.
    void showProgress(int) override {}
    void setProgress(int) override {}
    void hideProgress() override {}
    Lines rows;
};

class DeviceHcp : public test::SimDeviceTest<test::HcpSimPeer, test::HcpProbe>
{
protected:
    // SysApp() is used in the very first statement of a test, so the application objects must
    // exist before it.
    void SetUp() override { APPSYS(); }
};

} // namespace

TEST_F(DeviceHcp, ConstructionDefaultsAndTheCheckLimit)
{
    // Starts from 0, so that the 500 read below can only have been set by the driver.
    SysApp()->set("MaxKusurCek", Decimal(0));
    test::HcpProbe d;
    d.Init({});
    EXPECT_EQ(d.nCom, 1);
    EXPECT_EQ(d.nBaud, 115200);
    EXPECT_TRUE(d.lDtr);
    EXPECT_FALSE(d.lRts);
    EXPECT_FALSE(d.CpCyr);
    // Create also takes settings by position; the port given here replaces the default 1 left by
    // Init.
    d.Create({Value(), Value(), Value(2), Value(), Value()});
    EXPECT_EQ(d.nCom, 2);
    EXPECT_EQ(d.aMap.size(), 30u);
    EXPECT_EQ(SysApp()->get("MaxKusurCek").toNumber(), Decimal(500));

    fiscal::registerFiscalDrivers();
    drivers::registerHcpDrivers();
    for (const char *name : {"TFpHcp", "TFpHcpD2IZ", "TFpHcpSecunda"})
        EXPECT_EQ(fiscal::fpDriverRegistry().make(name)->className(), name);
}

TEST_F(DeviceHcp, ArticleCommandsByteForByte)
{
    open();
    ASSERT_TRUE(fp.PluAdd(1, "  Kafa  ", "KOM", 2, Decimal::parse("120.00")));
    // The price is cut to two decimals, not rounded: 99.999 goes out as 0F 27, which is 270Fh or
    // 9999, that is 99.99.
    ASSERT_TRUE(fp.PluAdd(12, "Sok", "KOM", 2, Decimal::parse("99.999")));
    ASSERT_TRUE(fp.ArtikalBrisi(12));
    // After 02 come the length, the command, the data with numbers low byte first, and a sum with
    // its high byte first. In the first frame 0Eh counts the 14 bytes from 0C to the price, E0 2E
    // 00 00 is 12000 for 120.00, and 029Eh is the sum of the length and those 14 bytes. The spaces
    // around Kafa are gone.
    EXPECT_EQ(sim.frames(), (Lines{
                                "02 0E 0C 01 00 00 00 4B 61 66 61 02 E0 2E 00 00 02 9E",
                                "02 0D 0C 0C 00 00 00 53 6F 6B 02 0F 27 00 00 01 8A",
                                "02 05 0D 0C 00 00 00 00 1E",
                            }));
    // Every reply is acknowledged.
    EXPECT_TRUE(sim.waitFor([](const Lines &lines) { return std::count(lines.begin(), lines.end(), "CTRL 06") == 3; }));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceHcp, AnErrorReplyIsAcknowledgedAndShown)
{
    open();
    EXPECT_FALSE(fp.ArtikalBrisi(12));
    // The log must hold exactly these two lines: the error reply is acknowledged and the command
    // is not sent again.
    EXPECT_TRUE(sim.waitFor([](const Lines &lines) { return lines == Lines{"RX 02 05 0D 0C 00 00 00 00 1E", "CTRL 06"}; }));
    EXPECT_EQ(shown(), (Lines{"Greska [FpD2IZ:0D] (51) Fiskalni printer:\r\n(18) Nepostojeci artikal"}));
    // nError says that the printer reported an error; nErrSub holds the printer's own code, the 18
    // shown in the box.
    EXPECT_EQ(fp.nError, 51);
    EXPECT_EQ(fp.nErrSub, 18);
}

TEST_F(DeviceHcp, ExchangeFaults)
{
    struct Case
    {
        std::string fault;
        bool ok;
        std::string box;
        int frames; // how often the frame went out
    };
    // Only a refusal makes the driver send again: three frames in all before error 32, or two when
    // just the first is refused. Silence and damaged replies end after one frame. Printer codes
    // are given in hex and shown in decimal, so 22 appears as (34). A status of 00 shows the paper
    // box but still counts as success, since the command was carried out.
    const Case cases[] = {
        {"nak:24", false, "Greska [FpD2IZ:24] (32) Poslata poruka ka FP-u nije ispravna", 3},
        {"nak:24@1", true, "", 2},
        {"silent:24", false, "Greska [FpD2IZ:24] (31) Uredjaj se ne odaziva", 1},
        {"status:24:22", false, "Greska [FpD2IZ:24] (51) Fiskalni printer:\r\n(34) Mora se zatvoriti fiskalni racun", 1},
        {"split:24:22", false, "Greska [FpD2IZ:24] (51) Fiskalni printer:\r\n(34) Mora se zatvoriti fiskalni racun", 1},
        {"damaged:24", false, "Greska [FpD2IZ:24] (42) Poruka je ostecena.", 1},
        {"damagedack:24", false, "Greska [FpD2IZ:24] (42) Poruka je ostecena.", 1},
        {"garble:24", false, "Greska [FpD2IZ:24] (43) Poruka ostecena, Ceksum nije ispravan.", 1},
        {"error:24:00", true, "", 1},
        {"status:24:00", true,
         "Greska [FpD2IZ:24] (51) Fiskalni printer\r\n(0) Komanda izvrsena, problem sa stampacam ili nema papira\r\n"
         "Zamenite papir, pritisnite OK na stampacu a zatim OK na programu",
         1},
        // An ordinary command gives up after its empty reads; a report waits.
        {"slow:24:1500", false, "Greska [FpD2IZ:24] (31) Uredjaj se ne odaziva", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        test::HcpSimPeer peer;
        ASSERT_TRUE(peer.start({"--fault", c.fault}));
        test::HcpProbe d;
        d.Init({Value(), Value(), Value(test::HcpSimPeer::Port), Value(), Value()});
        d.Create();
        ASSERT_TRUE(d.Open());
        // The prompt belongs to the fixture, so boxes of the previous case would otherwise be
        // counted here.
        boxes.clear();
        EXPECT_EQ(d.Fioka().toBool(), c.ok);
        EXPECT_EQ(shown(), c.box.empty() ? Lines{} : Lines{c.box});
        // Compares the whole log, so a repeat must be the same frame byte for byte and no other
        // command may slip in.
        EXPECT_EQ(peer.frames(), Lines(static_cast<size_t>(c.frames), "02 01 24 00 25"));
        d.Close();
    }
}

TEST_F(DeviceHcp, TheEndOfTheArticleListAndAnEmptyMemoryAreNoError)
{
    // The simulator can end its list in three ways. Each must read as the end of the data, both on
    // an empty memory and after the last article.
    for (const char *end : {"empty", "error", "status"}) {
        SCOPED_TRACE(end);
        test::HcpSimPeer peer;
        ASSERT_TRUE(peer.start({"--list-end", end}));
        test::HcpProbe d;
        ASSERT_TRUE(test::openOnPort(d, test::HcpSimPeer::Port));
        ArticleList list;
        d.ArtikleCitaj(&list);
        EXPECT_TRUE(list.rows.empty());
        ASSERT_TRUE(d.PluAdd(3, "Kafa", "KOM", 2, Decimal(120)));
        // The same list is filled again; the single row expected below also relies on nothing
        // being left or doubled from the first reading.
        d.ArtikleCitaj(&list);
        EXPECT_EQ(list.rows, Lines{"3|Kafa                          |2|120.00"});
        EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
        d.Close();
    }
}

TEST_F(DeviceHcp, ALateReplyIsLetPassBeforeTheNextCommand)
{
    // The drawer's reply comes after the driver gave up; the line is let fall
    // quiet before the clock is asked, and the clock gets its own reply.
    open({"--fault", "slow:24:800@1"});
    EXPECT_FALSE(fp.Fioka().toBool());
    EXPECT_EQ(shown(), Lines{"Greska [FpD2IZ:24] (31) Uredjaj se ne odaziva"});
    // The late reply needs real time to arrive, 800 ms after the command, so each wait now gets a
    // longer real slice. Without it the fake time could run out first and the reply would come in
    // the middle of the clock exchange.
    clock.setRealWaitSlice(200);
    const fiscal::FpClock c = *fp.Vreme(dravlink::Date(), "");
    EXPECT_EQ(c.date, dravlink::Date::fromYmd(2026, 12, 17));
    // The one box is still the drawer's; reading the clock added none.
    EXPECT_EQ(shown().size(), 1u) << testing::PrintToString(shown());
}

TEST_F(DeviceHcp, AReportWaitsForTheSlowPrinter)
{
    // The same delay of 1500 ms makes the drawer command fail in ExchangeFaults, so success here
    // shows that a report has a longer limit.
    open({"--fault", "slow:59:1500"});
    EXPECT_TRUE(fp.Izvestaj(nullptr, "P").toBool());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceHcp, TheArticleWalkReadsLongRepliesAndStops)
{
    // Two articles to a reply make the driver ask more than once for the three programmed below.
    open({"--batch", "2"});
    ASSERT_TRUE(fp.PluAdd(1, "Kafa", "KOM", 2, Decimal(120)));
    ASSERT_TRUE(fp.PluAdd(2, "Sok", "KOM", 4, Decimal::parse("99.50")));
    ASSERT_TRUE(fp.PluAdd(5, std::string(30, 'N'), "KOM", 0, Decimal(1)));
    sim.clearLog();
    ArticleList list;
    fp.ArtikleCitaj(&list);
    // The gap between articles 2 and 5 must not end the walk: asked from 3, the printer returns 5,
    // and the next request starts at 6, one past the last number received.
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[0], "1|Kafa                          |2|120.00");
    EXPECT_EQ(list.rows[1], "2|Sok                           |4|99.50");
    // Asked from 1, from 3 (after the two of the first reply), then from 6: an empty reply ends it.
    EXPECT_EQ(sim.frames(), (Lines{"03 05 00 13 01 00 00 00 00 19", "03 05 00 13 03 00 00 00 00 1B",
                                   "03 05 00 13 06 00 00 00 00 1E"}));
    EXPECT_TRUE(boxes.empty());

    const std::vector<Value> two = fp.PluGet(2);
    // An article that is not found gives an empty list, so the size is checked before the price is
    // read at index 3.
    ASSERT_EQ(two.size(), 4u);
    EXPECT_EQ(two[3].toNumber(), Decimal::parse("99.50"));
    EXPECT_TRUE(fp.PluGet(3).empty()); // the first record is article 5
    EXPECT_TRUE(fp.PluGet(0).empty());
}

// Twenty articles of 32-letter names come in one reply whose byte sum passes
// FFFFh. The printer's check sum for such a sum is not settled: the driver reads
// the low 16 bits, and a printer of the other reading is refused as damaged,
// never misread.
TEST_F(DeviceHcp, AReplyWhoseSumPassesFFFFh)
{
    for (const char *reading : {"wrap", "digits"}) {
        SCOPED_TRACE(reading);
        test::HcpSimPeer peer;
        ASSERT_TRUE(peer.start({"--long-sum", reading}));
        test::HcpProbe d;
        ASSERT_TRUE(test::openOnPort(d, test::HcpSimPeer::Port));
        // The letters alone add up to 20 x 32 x 122 = 78080, above the 65535 that two bytes can
        // hold. Fewer articles or shorter names could bring the sum below that, and both readings
        // would then agree.
        for (int plu = 1; plu <= 20; ++plu)
            ASSERT_TRUE(d.PluAdd(plu, std::string(32, 'z'), "KOM", 2, Decimal(plu)));
        ArticleList list;
        d.ArtikleCitaj(&list);
        if (std::string(reading) == "wrap") {
            ASSERT_EQ(list.rows.size(), 20u);
            EXPECT_EQ(list.rows[19], "20|" + std::string(30, 'z') + "|2|20.00"); // names shown in 30 places
            EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
        } else {
            // The check sum covers the whole reply, so when it does not match, not one of its
            // twenty articles is shown.
            EXPECT_TRUE(list.rows.empty());
            EXPECT_EQ(d.nError, 43);
        }
        boxes.clear();
        d.Close();
    }
}

TEST_F(DeviceHcp, ReceiptCommandsAndTheirState)
{
    open();
    ASSERT_TRUE(fp.PluAdd(7, "Kafa", "KOM", 2, Decimal(120)));
    EXPECT_FALSE(fp.TrsInfo().lOpen);
    sim.clearLog();
    ASSERT_TRUE(fp.SetAdv({{"Ana", "normal"}}));
    // 2.5 x 120 = 300. The quantity is sent in thousandths: C4 09 is 09C4h, or 2500.
    ASSERT_TRUE(fp.TrsLine(7, Decimal::parse("2.5")));
    const fiscal::FpReceiptState open = fp.TrsInfo();
    EXPECT_TRUE(open.lOpen);
    EXPECT_EQ(open.nAmount, Decimal(300));
    // Cash, then card as kind 01h, then cheque as kind 02h.
    ASSERT_TRUE(fp.TrsEnd(Decimal(100), Decimal::parse("0"), Decimal(50)));
    // nAmount is what remains to be paid: 300 less 100 in cash and 50 by card. The receipt
    // therefore stays open until RacunPlati pays the last 150.
    EXPECT_EQ(fp.TrsInfo().nAmount, Decimal(150));
    ASSERT_TRUE(fp.RacunPlati(Decimal(150)).toBool());
    EXPECT_FALSE(fp.TrsInfo().lOpen);
    EXPECT_TRUE(fp.TrsEnd(Decimal(0), Decimal(0), Decimal(-5))); // nothing to send
    const Lines frames = sim.frames();
    // One frame each from SetAdv, TrsLine, RacunPlati and the three TrsInfo calls, and two from
    // the first TrsEnd, whose zero amount is skipped. The last TrsEnd, with nothing above zero,
    // adds none and still returns true.
    ASSERT_EQ(frames.size(), 8u);
    // A frame that starts with 03 has a length of two bytes, low byte first: DA 01 is 474, the
    // command byte and the 473 of text.
    EXPECT_EQ(frames[0].substr(0, 18), "03 DA 01 16 7F 41 "); // 473 bytes: 11 lines of 43
    EXPECT_EQ(frames[1], "02 09 30 07 00 00 00 C4 09 00 00 01 0D");
    EXPECT_EQ(frames[3], "02 0A 33 10 27 00 00 00 00 00 00 00 00 74");
    EXPECT_EQ(frames[4], "02 0A 33 88 13 00 00 00 00 00 00 01 00 D9");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceHcp, ClockOptionsDisplayAndSmallOperations)
{
    open();
    const fiscal::FpClock c = *fp.Vreme(dravlink::Date(), "");
    EXPECT_EQ(c.date, dravlink::Date::fromYmd(2026, 12, 17));
    EXPECT_EQ(c.time, "10:00:00");

    // Option 4 is given twice, and the value read back is 1, the first of the two. Options are
    // numbered from 1, so option 7 is found at index 6.
    ASSERT_TRUE(fp.SetOpt(0, 0, {{7, 1}, {4, 1}, {4, 0}}));
    const std::vector<Value> opt = fp.GetOpt();
    ASSERT_EQ(opt.size(), 3u);
    const dravlink::Array &options = *opt[2].toArray();
    EXPECT_EQ(options[6].toInt(), 1);
    EXPECT_EQ(options[3].toInt(), 1);

    sim.clearLog();
    EXPECT_TRUE(fp.Poruka("Dobar dan", "").toBool());
    fp.Papir(0);
    fp.Papir(2);
    EXPECT_TRUE(fp.Status().toBool());
    // A command this printer does not have returns false and shows a notice, the only box of this
    // test.
    EXPECT_FALSE(fp.Letnje().toBool());
    const Lines frames = sim.frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].substr(0, 11), "03 29 00 21"); // 41 bytes: the command and two lines of 20
    EXPECT_EQ(frames[1], "02 01 1C 00 1D");
    EXPECT_EQ(shown(), (Lines{" Opcija nije podrzana od strane FP-a !"}));
}

TEST_F(DeviceHcp, PortErrors)
{
    open();
    EXPECT_FALSE(fp.Open());
    // The refused second Open left the port open, so this Close succeeds and only the one after it
    // fails.
    EXPECT_TRUE(fp.Close());
    EXPECT_FALSE(fp.Close());
    // One box from the second Open and one from the second Close; the successful Close shows none.
    ASSERT_EQ(boxes.calls().size(), 2u);
    // The place after the colon is empty because no command was under way; in exchange errors it
    // holds the command code, such as 24.
    EXPECT_EQ(boxes.calls()[0].title, "Greska [FpD2IZ:]");
    EXPECT_EQ(boxes.calls()[1].text, "(21) COM port nije otvoren");
}
