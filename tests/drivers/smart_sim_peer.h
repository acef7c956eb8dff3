#pragma once

// A Smart device simulator on a pseudo-terminal for one test, on serial port 9,
// with what it received readable from its log: "05" for the enquiry byte and
// each frame's command text, or the frames' bytes in hexadecimal; and the
// fixture of the driver's tests against it.

#include "pty_sim_peer.h"
#include "sim_device_test.h"

#include "drivers/smart/smart_frame.h"
#include "drivers/smart/tfpsmart.h"

#include <string>
#include <vector>

namespace kelvora::test {

class SmartSimPeer : public PtySimPeer
{
public:
    static constexpr int Port = 9;
    static constexpr const char *Program = "smart_sim";

    bool start(const std::vector<std::string> &args = {})
    {
        return startProgram(builtProgram(Program), Port, args);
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

    // What the device did and refused: the log without the received lines and
    // the record of closed receipts.
    std::vector<std::string> events() const
    {
        std::vector<std::string> out;
        for (const std::string &line : lines())
            if (line != "RAW 05" && !line.starts_with("RX ") && !line.starts_with("RECEIPT "))
                out.push_back(line);
        return out;
    }

    // The device's record of the receipts it closed (receipts()), read by its words: "<total> K <cash> L
    // <cheque> M <card>", in para.
    static constexpr ReceiptWords Payments = {"M", "L", "K"};
    std::vector<SimReceipt> closedReceipts() const { return PtySimPeer::closedReceipts(Payments); }

    // Whether the device holds an open receipt: a line sold since the last close.
    bool receiptOpen() const
    {
        bool open = false;
        for (const std::string &line : lines()) {
            if (line.starts_with("SALE "))
                open = true;
            else if (line.starts_with("CLOSED "))
                open = false;
        }
        return open;
    }

    // The waiter closes the open receipt with the device's own key (what is still
    // due in cash); false when the device did not do it in time.
    bool closeByHand() const { return signalled(SIGUSR1, "KEY "); }

    // The waiter puts paper in; false when the device did not take it in time.
    bool putPaperIn() const { return signalled(SIGUSR2, "PAPER in"); }

    // How many times the device had no paper for a command.
    size_t paperOuts() const { return count("PAPER out "); }

private:
    size_t count(const std::string &start) const
    {
        size_t n = 0;
        for (const std::string &line : lines())
            n += line.starts_with(start) ? 1 : 0;
        return n;
    }

    // Sends the signal and waits for the device to log what it did.
    bool signalled(int number, const std::string &done) const
    {
        const size_t before = count(done);
        return signal(number) && waitFor([&](const std::vector<std::string> &) { return count(done) > before; });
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
    return openOnPort(d, SmartSimPeer::Port);
}

// A simulator, the driver on it, the program's clock a fake one, the boxes recorded.
using SmartDeviceTest = SimDeviceTest<SmartSimPeer, SmartProbe>;

} // namespace kelvora::test
