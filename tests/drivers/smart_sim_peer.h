#pragma once

// A Smart device simulator on a pseudo-terminal for one test, on serial port 9,
// with what it received readable from its log: "05" for the enquiry byte and
// each frame's command text, or the frames' bytes in hexadecimal; and the
// fixture of the driver's tests against it.

#include "pty_sim_peer.h"

#include "drivers/smart/smart_frame.h"
#include "drivers/smart/tfpsmart.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvora::test {

class SmartSimPeer : public PtySimPeer
{
public:
    static constexpr int Port = 9;

    bool start(const std::vector<std::string> &args = {})
    {
        return startProgram(builtProgram("smart_sim"), Port, args);
    }

    // What the device received: "05", or each frame's bytes ("03 2C 20 ...").
    std::vector<std::string> received() const
    {
        std::vector<std::string> out;
        for (const std::string &line : lines()) {
            if (line == "RAW 05")
                out.push_back("05");
            else if (line.starts_with("RX "))
                out.push_back(line.substr(3));
        }
        return out;
    }

    // The same with each frame as its command text.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const std::string &item : received()) {
            if (item == "05") {
                out.push_back(item);
                continue;
            }
            std::string bytes;
            for (size_t i = 0; i + 1 < item.size(); i += 3)
                bytes += static_cast<char>(std::stoi(item.substr(i, 2), nullptr, 16));
            out.push_back(drivers::smart::readRequest(bytes).text);
        }
        return out;
    }

    // What the device did and refused: the log without the received lines.
    std::vector<std::string> events() const
    {
        std::vector<std::string> out;
        for (const std::string &line : lines())
            if (line != "RAW 05" && !line.starts_with("RX "))
                out.push_back(line);
        return out;
    }
};

// Opens the protected device commands to the tests.
class SmartProbe : public drivers::TFpSmart
{
public:
    using TFpSmart::Dat;
    using TFpSmart::Hello;
    using TFpSmart::Message;
    using TFpSmart::nBaud;
    using TFpSmart::nCom;
    using TFpSmart::nDataBits;
    using TFpSmart::nStop;
    using TFpSmart::cParity;
    using TFpSmart::lHs;
    using TFpSmart::lSs;
    using TFpSmart::SEQ;
    using TFpSmart::Sys;
    using TFpSmart::TrsEnd;
    using TFpSmart::TrsLine;
};

// Opens a driver on the simulator's port.
inline bool connectSmart(SmartProbe &d)
{
    d.Init({dravlink::Value(), dravlink::Value(), dravlink::Value(SmartSimPeer::Port), dravlink::Value(),
            dravlink::Value()});
    d.Create();
    return d.Open();
}

// A simulator, the driver on it, the program's clock a fake one, the boxes recorded.
class SmartDeviceTest : public ::testing::Test
{
protected:
    // The simulator is another process: a read finding nothing within 20 ms of
    // real time counts as a whole empty read.
    SmartDeviceTest() { clock.setRealWaitSlice(20); }

    void open(const std::vector<std::string> &simArgs = {})
    {
        if (!sim.start(simArgs))
            GTEST_SKIP() << "smart_sim is not built";
        ASSERT_TRUE(connectSmart(fp));
    }

    void TearDown() override
    {
        if (fp.lConnected)
            fp.Close();
    }

    // The boxes shown, each as its title and text.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> out;
        for (const auto &call : boxes.calls())
            out.push_back(call.title + " " + call.text);
        return out;
    }

    SmartSimPeer sim;
    SmartProbe fp;
    platform::FakeClock clock;
    platform::ScopedClock useClock{clock};
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt usePrompt{boxes};
};

} // namespace kelvora::test
