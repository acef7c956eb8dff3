#pragma once

// An HCP printer simulator on a pseudo-terminal for one test, on serial port 8,
// with the frames it received readable from its log ("RX 02 05 ...",
// "CTRL 06" ...) and the receipts it closed.

#include "pty_sim_peer.h"

#include "drivers/hcp/tfphcp.h"

#include <string>
#include <vector>

namespace kelvora::test {

class HcpSimPeer : public PtySimPeer
{
public:
    static constexpr int Port = 8;
    static constexpr const char *Program = "hcp_sim";

    // 17 December 2026 09:00 UTC on the printer's clock, 10:00 in Belgrade.
    bool start(const std::vector<std::string> &args = {})
    {
        std::vector<std::string> all = {"--clock", "850813200000"};
        all.insert(all.end(), args.begin(), args.end());
        return startProgram(builtProgram(Program), Port, all);
    }

    // The frames received, without "RX ".
    std::vector<std::string> frames() const
    {
        std::vector<std::string> out;
        for (const std::string &line : lines())
            if (line.starts_with("RX "))
                out.push_back(line.substr(3));
        return out;
    }

    // The printer's record of the receipts it closed (receipts()), read by its words: "<total> cash <c> card
    // <k> cheque <q>", in para.
    static constexpr ReceiptWords Payments = {"card", "cheque", "cash"};
    std::vector<SimReceipt> closedReceipts() const { return PtySimPeer::closedReceipts(Payments); }
    // Those opened on its own keys (the fault "keyed").
    std::vector<SimReceipt> keyedReceipts() const { return PtySimPeer::closedReceipts(Payments, "KEYED"); }
};

// Opens the protected device commands to the tests.
class HcpProbe : public drivers::TFpHcp
{
public:
    using TFpHcp::DayRep;
    using TFpHcp::DocEnd;
    using TFpHcp::DocLine;
    using TFpHcp::DspOut;
    using TFpHcp::GetClk;
    using TFpHcp::GetOpt;
    using TFpHcp::LineFeed;
    using TFpHcp::PluAdd;
    using TFpHcp::PluDel;
    using TFpHcp::PluGet;
    using TFpHcp::PluPrc;
    using TFpHcp::SetAdv;
    using TFpHcp::SetOpt;
    using TFpHcp::TrsEnd;
    using TFpHcp::TrsInfo;
    using TFpHcp::TrsLine;
};

} // namespace kelvora::test
