#pragma once

// An FP-600 simulator on a pseudo-terminal for one test, on serial port 7,
// with the frames it received readable from its log.

#include "pty_sim_peer.h"
#include "device_test_support.h"

#include "drivers/fp600/tfp600.h"
#include "fiscal/fp_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace kelvora::test {

class Fp600SimPeer : public PtySimPeer
{
public:
    static constexpr int Port = 7;

    static std::string program()
    {
        if (const char *given = std::getenv("KELVORA_FP600_SIM"))
            return given;
        return builtProgram("fp600_sim");
    }

    // Starts the simulator with these arguments; false when it is not there.
    bool start(const std::vector<std::string> &args = {})
    {
        std::vector<std::string> all = {"--clock", "31-12-24 10:15:00"};
        all.insert(all.end(), args.begin(), args.end());
        return startProgram(program(), Port, all);
    }

    // The frames received: "<cmd> <data>" each.
    std::vector<std::string> frames() const
    {
        std::vector<std::string> out;
        for (std::string &line : lines())
            if (!line.starts_with("RECEIPT "))
                out.push_back(std::move(line));
        return out;
    }

    // The device's record of the receipts it closed (receipts()), read by its words: "<total> lines <n> D
    // <card> C <cheque> P <cash>", in hundredths.
    static constexpr ReceiptWords Payments = {"D", "C", "P"};
    std::vector<SimReceipt> closedReceipts() const { return PtySimPeer::closedReceipts(Payments); }

    // Waits until the log holds this line; false when it did not come in time.
    bool waitForFrame(const std::string &line, std::chrono::milliseconds limit) const
    {
        return waitFor(
            [&](const std::vector<std::string> &frames) {
                for (const std::string &frame : frames)
                    if (frame == line)
                        return true;
                return false;
            },
            limit);
    }
};

// Opens the protected device commands to the tests.
class Fp600Probe : public drivers::TFp600
{
public:
    using TFp600::DayRep;
    using TFp600::FormatTxt;
    using TFp600::PluAdd;
    using TFp600::PluDel;
    using TFp600::PluDelAll;
    using TFp600::PluGet;
    using TFp600::PluPrc;
    using TFp600::SetAdv;
    using TFp600::TrsEnd;
    using TFp600::TrsHdr;
    using TFp600::TrsInfo;
    using TFp600::TrsLine;
    using TFp600::TrsSub;
};

class GpGalebProbe : public drivers::TGpGaleb
{
public:
    using TGpGaleb::DayRep;
};

// The same for the other models of the family.
template<typename Driver>
class FamilyProbe : public Driver
{
public:
    using Driver::InterSec;
    using Driver::PluAdd;
    using Driver::PluGet;
    using Driver::saleLines;
    using Driver::TrsEnd;
    using Driver::TrsHdr;
    using Driver::TrsLine;
};
using Fp550Probe = FamilyProbe<drivers::TFpGaleb>;
using Dp25Probe = FamilyProbe<drivers::TFpDp25>;

// The device article list window: its rows and progress as text.
class ArticleListProbe : public fiscal::FpArticleWindow
{
public:
    QWidget *window() override { return nullptr; }
    void clearRows() override { rows.clear(), events.push_back("clear"); }
    void appendRow(const dravlink::NamedValues &row) override
    {
        std::string line;
        for (const auto &[name, value] : row)
            line += name + "=" + value.toDisplay() + ";";
        rows.push_back(line);
    }
    void showProgress(int count) override { events.push_back("show " + std::to_string(count)); }
    void setProgress(int done) override { events.push_back("at " + std::to_string(done)); }
    void hideProgress() override { events.push_back("hide"); }

    std::vector<std::string> rows;
    std::vector<std::string> events;
};

} // namespace kelvora::test
