// TFpSmart against the simulated Smart device on a pseudo-terminal: the bytes it
// sends, the sequence value it echoes, and what a silent or confused device
// makes of each operation.

#include "smart_sim_peer.h"

#include "app/appsys.h"
#include "core/codepage.h"
#include "fiscal/fp_driver.h"
#include "fiscal/fp_drivers_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using Lines = std::vector<std::string>;

namespace {

class DeviceSmart : public test::SmartDeviceTest
{
protected:
    void SetUp() override { APPSYS(); }
};

} // namespace

TEST_F(DeviceSmart, ConstructionAndRegistration)
{
    test::SmartProbe d;
    d.Init({});
    d.Create();
    EXPECT_EQ(d.nCom, 1);
    EXPECT_EQ(d.nBaud, 9600);
    EXPECT_EQ(d.cParity, 'N');
    EXPECT_EQ(d.nDataBits, 8);
    EXPECT_EQ(d.nStop, 1);
    EXPECT_FALSE(d.lHs);
    EXPECT_FALSE(d.lSs);
    EXPECT_EQ(d.SEQ, 0);
    EXPECT_FALSE(d.lConnected);
    d.Init({Value(), Value(), Value(3), Value(19200), Value()});
    d.Create();
    EXPECT_EQ(d.nCom, 3);
    EXPECT_EQ(d.nBaud, 19200);
    d.Create({Value(), Value(), Value(4), Value(), Value()});
    EXPECT_EQ(d.nCom, 4);
    EXPECT_EQ(d.nBaud, 19200);

    drivers::registerSmartDrivers();
    EXPECT_EQ(fiscal::fpDriverRegistry().make("TFpSmart")->className(), "TFpSmart");
}

TEST_F(DeviceSmart, TheDrawerAfterTheGreetingEchoesTheDevicesSequence)
{
    struct Case
    {
        std::string startSeq;
        Lines bytes;
    };
    const Case cases[] = {
        {"0", {"05", "03 2C 20 2A 53 5A 5A 5A 69 29 23 04", "03 29 21 2A 53 4B 24 35 04"}},
        // The reply to 05h carries 25h: the greeting goes with it, the drawer with 26h.
        {"5", {"05", "03 2C 25 2A 53 5A 5A 5A 69 29 28 04", "03 29 26 2A 53 4B 24 3A 04"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.startSeq);
        test::SmartSimPeer peer;
        ASSERT_TRUE(peer.start({"--seq", c.startSeq}));
        test::SmartProbe d;
        ASSERT_TRUE(test::connectSmart(d));
        Lines leds;
        d.SetTx = [&](const std::vector<Value> &a) { leds.push_back(a.at(0).toBool() ? "tx+" : "tx-"); return Value(); };
        d.SetRx = [&](const std::vector<Value> &a) { leds.push_back(a.at(0).toBool() ? "rx+" : "rx-"); return Value(); };
        EXPECT_TRUE(d.Fioka().toBool());
        EXPECT_EQ(peer.received(), c.bytes);
        // Each of the three sends and each of its replies lights its indicator.
        EXPECT_EQ(leds, (Lines{"tx+", "tx-", "rx+", "rx-", "tx+", "tx-", "rx+", "rx-", "tx+", "tx-", "rx+", "rx-"}));
        EXPECT_EQ(peer.events(), Lines{"DRAWER"});
        EXPECT_EQ(d.SEQ, std::stoi(c.startSeq) + 2);
        d.Close();
    }
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

TEST_F(DeviceSmart, ReportsByLetter)
{
    open();
    // The waiter's daily closing: the sold-articles report, then the daily report.
    EXPECT_TRUE(fp.IzvestajArtikala(nullptr, "2026-12-16 08:00:00", "2026-12-17 08:00:00").toBool());
    EXPECT_TRUE(fp.Izvestaj(nullptr, "D").toBool());
    EXPECT_TRUE(fp.Izvestaj(nullptr, "P").toBool());
    EXPECT_TRUE(fp.Izvestaj(nullptr, "R").toBool());
    EXPECT_TRUE(fp.Izvestaj(nullptr, "d").toBool());
    EXPECT_EQ(sim.texts(), (Lines{"05", "*SZZZi", "*SkKi", "05", "*SZZZi", "*SjKi"}));
    EXPECT_EQ(sim.events(), (Lines{"REPORT daily", "REPORT interim"}));
    EXPECT_EQ(shown(), (Lines{"Paznja Izvestaj artikala nije podrzan.", "Paznja Nije podrzano."}));
}

TEST_F(DeviceSmart, OperationsTheDeviceLacksSendNothing)
{
    open();
    EXPECT_TRUE(fp.Papir(3).toBool());
    EXPECT_TRUE(fp.Poruka("a", "b").toBool());
    EXPECT_TRUE(fp.Depozit(Decimal(100)).toBool());
    EXPECT_TRUE(fp.Letnje().toBool());
    EXPECT_TRUE(fp.Zimsko().toBool());
    EXPECT_TRUE(fp.Status().toBool());
    EXPECT_TRUE(fp.ArtikalTest());
    EXPECT_TRUE(fp.ArtikalBrisi(5));
    EXPECT_TRUE(fp.ArtikleBrisi().toBool());
    EXPECT_TRUE(fp.ArtikleCitaj(nullptr).isNil());
    EXPECT_TRUE(fp.RacunPlati(Decimal(100)).isNil());
    const std::optional<fiscal::FpReceiptState> info = fp.RacunInfo();
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->lOpen);
    EXPECT_TRUE(info->nAmount.isZero());
    const dravlink::Date day = dravlink::Date::fromYmd(2024, 3, 5);
    const std::optional<fiscal::FpClock> clockNow = fp.Vreme(day, "10:11:12");
    ASSERT_TRUE(clockNow);
    EXPECT_EQ(clockNow->date, day);
    EXPECT_EQ(clockNow->time, "10:11:12");
    EXPECT_TRUE(sim.received().empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceSmart, PortErrors)
{
    open();
    EXPECT_FALSE(fp.Open());
    EXPECT_EQ(fp.nError, 11);
    EXPECT_TRUE(fp.lConnected);
    EXPECT_TRUE(fp.Close());
    EXPECT_FALSE(fp.Close());
    EXPECT_EQ(fp.nError, 21);
    ::setenv("KELVORA_COM19", "/nonexistent/tty", 1);
    test::SmartProbe missing;
    missing.Init({Value(), Value(), Value(19), Value(), Value()});
    EXPECT_FALSE(missing.Open());
    EXPECT_EQ(missing.nError, 12);
    EXPECT_FALSE(missing.lConnected);
    EXPECT_EQ(shown(), (Lines{"Greska ! " + cp852("COM port je već otvoren."), "Greska ! COM port nije otvoren.",
                              "Greska ! " + cp852("COM port se nemože otvoriti.")}));
}

TEST_F(DeviceSmart, EveryWaitEndsAndIsShown)
{
    struct Case
    {
        std::string fault;
        bool ok;
        Lines texts; // what the device received
    };
    const Lines all = {"05", "*SZZZi", "*SK"};
    const Case cases[] = {
        {"silent:drawer@1", false, all},
        // A refusal is an answer: said at once.
        {"nak:drawer@1", false, all},
        {"garbage:drawer@1", false, all},
        {"lost:drawer@1", false, all},
        // The reply comes once the driver has given up, just before the next
        // operation's greeting is answered: it is not taken for a later reply.
        {"late:drawer@1", false, all},
        // No reply to 05h: nothing more is sent.
        {"silent:enquiry@1", false, {"05"}},
        // The reply's check sum is not looked at; fill bytes inside it are dropped.
        {"badsum:drawer@1", true, all},
        {"fill:greet@1", true, all},
        // 16h while the device is busy keeps the wait going longer than its limit.
        {"busy:greet:1500@1", true, all},
        // The device's sequence value is echoed even when it is not what it expects:
        // it refuses the next frame.
        {"wrongseq:greet@1", false, all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        boxes.clear();
        test::SmartSimPeer peer;
        ASSERT_TRUE(peer.start({"--fault", c.fault}));
        test::SmartProbe d;
        ASSERT_TRUE(test::connectSmart(d));
        const long long before = clock.advancedMs();
        EXPECT_EQ(d.Fioka().toBool(), c.ok);
        EXPECT_EQ(peer.texts(), c.texts);
        if (c.ok) {
            EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
        } else if (c.fault.starts_with("nak:") || c.fault.starts_with("wrongseq:")) {
            EXPECT_EQ(shown(), Lines{cp852("Greska ! Uređaj je odbio komandu.")});
            EXPECT_EQ(d.nError, drivers::TFpSmart::Refused);
            EXPECT_LT(clock.advancedMs() - before, 2'000);
        } else {
            EXPECT_EQ(shown(), Lines{cp852("Greska ! Uređaj se ne odaziva.")});
            EXPECT_EQ(d.nError, 31);
            // About 30 seconds of the program's clock, then the stop.
            EXPECT_GE(clock.advancedMs() - before, 30'000);
            EXPECT_LT(clock.advancedMs() - before, 32'000);
        }
        // The next operation greets the device anew and goes through.
        boxes.clear();
        EXPECT_TRUE(d.Fioka().toBool()) << testing::PrintToString(shown());
        d.Close();
    }
}

TEST_F(DeviceSmart, TheDeviceTakesNoOperationWithoutTheGreeting)
{
    open();
    EXPECT_FALSE(fp.Message("*SK"));
    EXPECT_EQ(sim.events(), (Lines{"BAD no greeting before the operation"}));
    EXPECT_EQ(shown(), Lines{cp852("Greska ! Uređaj je odbio komandu.")});
}

// Bytes that never leave (the port closed under the driver) are told at once as
// such: no wait for the device, no word of a device that does not answer.
TEST_F(DeviceSmart, BytesThatDoNotGoAreToldAtOnce)
{
    open();
    ASSERT_TRUE(fp.Close());
    boxes.clear();
    const long long before = clock.advancedMs();
    EXPECT_FALSE(fp.Fioka().toBool());
    EXPECT_EQ(fp.nError, 21);
    EXPECT_EQ(shown(), Lines{"Greska ! COM port nije otvoren."});
    EXPECT_LT(clock.advancedMs() - before, 2'000);
    EXPECT_TRUE(sim.received().empty());
}
