#pragma once

// The fixtures of a serial driver's tests against its simulator: the simulator
// (Peer: its program, serial port and start), the driver (Probe) opened on the
// simulator's port, the program's clock a fake one and the boxes recorded; for
// the receipt tests also a till on the demo database.

#include "device_test_support.h"

#include "fiscal/fiscal_db_session.h"
#include "fiscal/screens/fiscal_screens.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvora::test {

template<typename Peer, typename Probe>
class SimDeviceTest : public ::testing::Test
{
protected:
    // The simulator is another process: a read waits for real until it answered
    // or says it is idle; after that, one finding nothing within waitSlice ms of
    // real time counts as a whole empty read.
    explicit SimDeviceTest(int waitSlice = 20) { clock.setRealWaitSlice(waitSlice); }

    // Starts the simulator with these arguments and opens the driver on it.
    void open(const std::vector<std::string> &simArgs = {})
    {
        if (!sim.start(simArgs))
            GTEST_SKIP() << Peer::Program << " is not built";
        ASSERT_TRUE(openOnPort(fp, Peer::Port));
    }

    void TearDown() override
    {
        if (fp.lConnected)
            fp.Close();
    }

    // The boxes shown, each as its title and text.
    std::vector<std::string> shown() const { return shownBoxes(boxes); }

    Peer sim;
    Probe fp;
    platform::FakeClock clock;
    platform::ScopedClock useClock{clock};
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt usePrompt{boxes};
};

// The same with a till on the demo database, its fp_artikli empty, a panel for
// the receipt's windows and the program's fiscal screens.
template<typename Peer, typename Probe>
class SimReceiptTest : public SimDeviceTest<Peer, Probe>
{
protected:
    using SimDeviceTest<Peer, Probe>::SimDeviceTest;

    static void SetUpTestSuite() { ensureQApplication(); }

    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        till.open("kelvora_demo");
        ASSERT_TRUE(till.exec("delete from fp_artikli;"));
    }

    FiscalDbSession till;
    QWidget panel;
    fiscal::ScopedFiscalScreens screens;
};

} // namespace kelvora::test
