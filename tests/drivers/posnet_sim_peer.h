#pragma once

// A PosNet printer simulator on a pseudo-terminal for one test, on serial port
// 9, with the frames it received readable from its log ("RX 1B 50 ...", "ST").

#include "pty_sim_peer.h"

#include "drivers/posnet/tfpposnet.h"

#include <cstdio>
#include <string>
#include <vector>

namespace kelvora::test {

// Bytes as hexadecimal pairs, "1B 50 ...", as the simulator logs them.
inline std::string hexBytes(const std::string &bytes)
{
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", c);
        out += buf;
    }
    return out;
}

// The frame of a command with these fields, as the simulator logs it.
inline std::string hexFrame(const std::string &code, const std::vector<drivers::posnet::Field> &fields = {})
{
    return hexBytes(drivers::posnet::packFrame(code, fields));
}

class PosNetSimPeer : public PtySimPeer
{
public:
    static constexpr int Port = 9;
    static constexpr const char *Program = "posnet_sim";

    // 17 December 2026 10:00 on the printer's clock.
    bool start(const std::vector<std::string> &args = {})
    {
        std::vector<std::string> all = {"--clock", "2612171000"};
        all.insert(all.end(), args.begin(), args.end());
        return startProgram(builtProgram(Program), Port, all);
    }

    // The frames received, without "RX ", and "ST" for each status query.
    std::vector<std::string> frames() const
    {
        std::vector<std::string> out;
        for (const std::string &line : lines())
            if (line.starts_with("RX "))
                out.push_back(line.substr(3));
            else if (line == "ST")
                out.push_back(line);
        return out;
    }

    // The printer's own record of the receipts it closed (receipts()), read by its words: "<total> lines <n>
    // D <card> C <cheque> P <cash>", in hundredths.
    static constexpr ReceiptWords Payments = {"D", "C", "P"};
    std::vector<SimReceipt> closedReceipts() const { return PtySimPeer::closedReceipts(Payments); }
    // Those opened on its own keys (the fault "keyed").
    std::vector<SimReceipt> keyedReceipts() const { return PtySimPeer::closedReceipts(Payments, "KEYED"); }

    // The command codes received, in order ("*t", "ST" ...).
    std::vector<std::string> codes() const
    {
        std::vector<std::string> out;
        for (const std::string &f : frames()) {
            if (f == "ST") {
                out.push_back(f);
                continue;
            }
            std::string code;
            for (size_t at : {6u, 9u})
                code += static_cast<char>(std::stoi(f.substr(at, 2), nullptr, 16));
            out.push_back(code);
        }
        return out;
    }
};

// Opens the protected device commands to the tests.
class PosNetProbe : public drivers::TFpPosNet
{
public:
    using TFpPosNet::DayRep;
    using TFpPosNet::DocLine;
    using TFpPosNet::DspOut;
    using TFpPosNet::DstSet;
    using TFpPosNet::FormatTxt;
    using TFpPosNet::GetTot;
    using TFpPosNet::GetClk;
    using TFpPosNet::LineFeed;
    using TFpPosNet::MsgPack;
    using TFpPosNet::PerRep;
    using TFpPosNet::PluAdd;
    using TFpPosNet::PluDefrag;
    using TFpPosNet::PluFind;
    using TFpPosNet::PluGet;
    using TFpPosNet::QrySts;
    using TFpPosNet::SetAdv;
    using TFpPosNet::SetHdr;
    using TFpPosNet::SetVat;
    using TFpPosNet::AdvBmp;
    using TFpPosNet::ToByteFormat;
    using TFpPosNet::ToPriceFormat;
    using TFpPosNet::ToQuantFormat;
    using TFpPosNet::TrsEnd;
    using TFpPosNet::TrsHdr;
    using TFpPosNet::TrsInfo;
    using TFpPosNet::TrsLine;
    using TFpPosNet::TrsSub;
};

// The printer's turnover as the simulator keeps it, read with "$t" in the
// simulator's default layout (the turnover first); the driver itself reads no
// turnover from it.
inline dravlink::Decimal simTurnover(PosNetProbe &probe)
{
    const dravlink::Value totals = probe.GetTot();
    if (!totals.isArray() || totals.toArray()->empty())
        return dravlink::Decimal(-1);
    return totals.toArray()->at(0).toNumber() / 100;
}

} // namespace kelvora::test
