// The fault matrix of the PosNet printer against its simulator: each receipt
// step with each fault, then the next sale, a restart, or a crash inside the
// recovery; the database must agree with the printer's own record. The layout
// of the totals reply "$t" is not known: the simulator is run with each
// plausible one, and the driver must not rest on any.

#include "fault_matrix_session.h"

#include "drivers/posnet_sim_peer.h"
#include "fiscal/screens/naplata.h"
#include "gui/scripted_prompt.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;

namespace {

// The receipt steps as the printer's commands: the free check before the claim
// (the first "*i"), the header lines, the opening, the second line, the amount
// due, the payment (of a bill paid in cash and by card) and the state asked
// after it.
const std::vector<test::FaultStep> PosNetSteps = {
    {"free check", "%s:*i@1"}, {"header", "%s:#i@1"},     {"opening", "%s:*t@1"}, {"line", "%s:*l@2"},
    {"amount due", "%s:*u@1"}, {"payment", "%s:*e@1"},    {"close", "%s:*i@3"},
};
// Silent; the reply late (after the driver gave up waiting); damaged; refused
// ("#Z" with an error code); the paper out (back after two status queries).
const std::vector<std::string> PosNetFaults = {"silent", "late", "garble", "error", "paper"};

// The recovery closes a receipt left open on the printer only where the fault
// stopped the receipt with its opening taken: a line that did not go in, an
// amount due never answered, a payment never received. Elsewhere a crash inside
// the recovery takes the restart's path (its kill point is never reached), and
// is left out.
bool crashCanStrike(const test::FaultCase &c)
{
    const std::string kind = c.fault.substr(0, c.fault.find(':'));
    return c.then != test::AfterFault::CrashInRecovery || (c.step == "line" && kind != "paper")
           || (c.step == "amount due" && (kind == "silent" || kind == "late"))
           || (c.step.starts_with("payment") && kind == "silent");
}

// Cases whose path another case of the table takes already: a refusal where the
// driver treats it as a damaged reply (the free check, the amount due and the
// state after the payment are asked again, the header's answer is not looked
// at), and paper running out at the header, which the wait before the opening
// meets as it does after the free check.
bool repeatsAnotherCase(const test::FaultCase &c)
{
    const std::string kind = c.fault.substr(0, c.fault.find(':'));
    if (kind == "error")
        return c.step == "free check" || c.step == "header" || c.step == "amount due" || c.step == "close";
    return kind == "paper" && c.step == "header";
}

// The whole table, and the payment's answer lost or late for a bill paid in
// one kind alone (cash, card) beside the split of the whole table.
std::vector<test::FaultCase> wholeTable()
{
    std::vector<test::FaultCase> cases;
    for (const test::FaultCase &c : test::faultCases(PosNetSteps, PosNetFaults))
        if (crashCanStrike(c) && !repeatsAnotherCase(c))
            cases.push_back(c);
    for (const test::FaultCase &c : test::faultCases({{"payment in cash", "%s:*e@1"}, {"payment by card", "%s:*e@1"}},
                                                     {"silent", "late"}))
        if (crashCanStrike(c))
            cases.push_back(c);
    return cases;
}

// The driver sends no "$t" (each case checks it), so under the other layouts
// every case takes the same path as under the first: only the receipt the
// recovery must judge without the printer's word is run again, its payment
// unanswered or answered late (an opening or a state answered late takes the
// same path), and the crash, whose path does not depend on the layout, is left
// out.
std::vector<test::FaultCase> layoutTable()
{
    std::vector<test::FaultCase> cases;
    for (const test::FaultCase &c : test::faultCases({{"payment", "%s:*e@1"}}, {"silent", "late"}))
        if (c.then != test::AfterFault::CrashInRecovery)
            cases.push_back(c);
    return cases;
}

// The simulator's option of a case: the refusal's code and the paper's status
// queries go after the command.
std::string simOption(const std::string &fault)
{
    std::string option = fault;
    const size_t at = option.find('@');
    if (option.starts_with("error:"))
        option.insert(at, ":1");
    else if (option.starts_with("paper:"))
        option.insert(at, ":2");
    return option;
}

class SalePosnetFaultMatrix : public test::FaultMatrixSession
{
protected:
    void SetUp() override
    {
        test::FaultMatrixSession::SetUp();
        // A payment the printer refused is corrected again: the dialog is taken as it stands.
        QObject::connect(&acceptCorrection, &QTimer::timeout, [] {
            auto *dialog = dynamic_cast<fiscal::TNaplata *>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible())
                dialog->BtnOk->click();
        });
        acceptCorrection.start(10);
    }

    void TearDown() override
    {
        acceptCorrection.stop();
        test::FaultMatrixSession::TearDown();
    }

    static void openDriver(drivers::TFpPosNet &fp)
    {
        fp.Init({dravlink::Value(), dravlink::Value(), dravlink::Value(test::PosNetSimPeer::Port),
                 dravlink::Value(19200), dravlink::Value(false)});
        fp.Create();
        ASSERT_TRUE(fp.Open());
    }

    // mostPrinted: the printer really prints, each fault kind ends with the
    // bill printed once in most of its cases; otherwise in one at least.
    void runMatrix(const std::string &layout, const std::vector<test::FaultCase> &cases, bool mostPrinted,
                   const std::vector<std::string> &moreFaults = {})
    {
        test::PrintTally tally;
        for (const test::FaultCase &c : cases) {
            SCOPED_TRACE(layout + ": " + c.name());
            ASSERT_TRUE(freshDay());
            test::PosNetSimPeer sim;
            std::vector<std::string> args = {"--totals", layout, "--fault", simOption(c.fault)};
            args.insert(args.end(), simArgs.begin(), simArgs.end());
            for (const std::string &fault : moreFaults)
                args.insert(args.end(), {"--fault", fault});
            ASSERT_TRUE(sim.start(args));
            test::MatrixWaiter prompt;
            gui::ScopedPrompt usePrompt(prompt);

            // 1800.00: split 800 in cash and 1000 by card, or all of it in one kind.
            const Decimal got = c.step == "payment by card" ? Decimal(0) : c.step == "payment in cash" ? Decimal(1800)
                                                                                                      : Decimal(800);
            const Decimal kre = Decimal(1800) - got;
            const std::string first = bill(test::FirstBillItems, got.toString(2).c_str(), kre.toString(2).c_str());
            auto make = [] {
                auto fp = std::make_unique<drivers::TFpPosNet>();
                openDriver(*fp);
                return fp;
            };
            bool firstTold = false;
            const std::string second = sellCase(c.then, make, prompt, {first, got, kre}, [&] {
                // 900.00 by card.
                return CaseBill{bill(test::SecondBillItems, "0", "900"), Decimal(0), Decimal(900)};
            }, firstTold);
            recoverAfter(c.then, make);
            // Nothing is judged by the totals reply, whatever its layout.
            const std::vector<std::string> codes = sim.codes();
            EXPECT_EQ(std::count(codes.begin(), codes.end(), "$t"), 0);
            test::DeviceRecord device;
            device.closed = test::deviceReceipts(sim.closedReceipts());
            device.keyed = test::deviceReceipts(sim.keyedReceipts());
            device.leftOpen = leftOpen(make);
            judgeCase(c, prompt, first, second, device, tally);
            expectNotCalledUnissued(prompt, billRecords(first, false, second, false));
            // The printer's own cancel, under a reading that has one.
            const std::vector<std::string> log = sim.lines();
            if (provenUnprinted && simArgs.size() == 2 && simArgs[1] != "kept") {
                EXPECT_NE(std::count(log.begin(), log.end(), "CANCELLED EMPTY"), 0);
            }
            if (provenUnprinted) {
                // Left as failed, offered again and printed once.
                EXPECT_EQ(billRecord(first, false).state, "S");
                EXPECT_TRUE(offered(prompt, first)) << "the bill was not offered again";
            }
        }
        expectPrinting(tally, mostPrinted);
    }

    // Whether the bills offered for a receipt listed this one.
    static bool offered(const gui::ScriptedPrompt &prompt, const std::string &dokId)
    {
        for (const gui::ScriptedPrompt::Call &call : prompt.calls())
            if (call.kind == gui::ScriptedPrompt::Kind::Question
                && call.text.find(cp852("Izdati fiskalne isečke")) != std::string::npos
                && call.text.find(dokId) != std::string::npos)
                return true;
        return false;
    }

    QTimer acceptCorrection;
    // More of the simulator's options.
    std::vector<std::string> simArgs;
    // Every case's printer proves the first bill unprinted after its fault.
    bool provenUnprinted = false;
};

} // namespace

// The session ends while the device prints the bill: the device's result is
// written on the session opened again.
TEST_F(SalePosnetFaultMatrix, SessionLostWhilePrinting)
{
    ASSERT_TRUE(freshDay());
    test::PosNetSimPeer sim;
    ASSERT_TRUE(sim.start({"--totals", "turnover"}));
    expectPrintedThroughLostSession([] {
        auto fp = std::make_unique<drivers::TFpPosNet>();
        openDriver(*fp);
        return fp;
    }, [&] { return test::deviceReceipts(sim.closedReceipts()); });
}

TEST_F(SalePosnetFaultMatrix, TotalsReplyTurnoverFirst)
{
    runMatrix("turnover", wholeTable(), true);
}

TEST_F(SalePosnetFaultMatrix, TotalsReplyCountFirst)
{
    runMatrix("count", layoutTable(), false);
}

TEST_F(SalePosnetFaultMatrix, TotalsReplyGrandTotalFirst)
{
    runMatrix("grand", layoutTable(), false);
}

// A receipt of 300.00 opened on the printer's own keys while the program was down,
// after the bill's opening went unanswered: it is no receipt of the bill's, closed
// in cash as it stands, and the bill, proven unprinted, is printed again.
TEST_F(SalePosnetFaultMatrix, AReceiptOpenedOnTheKeysIsNotTheBills)
{
    runMatrix("turnover", {{"opening", "silent:*t@1", test::AfterFault::Restart}}, false, {"keyed:*i:30000@2"});
}

// The printer holds an empty receipt when its first line is refused (or the paper
// runs out there), and whether it keeps it, drops it at the refusal or drops it
// once its state is asked is not documented: under each reading a bill whose
// empty receipt is gone is proven unprinted, left as failed, offered again and
// printed once; one whose receipt was kept through the paper wait goes on.
TEST_F(SalePosnetFaultMatrix, AReceiptCancelledEmptyIsOfferedAgain)
{
    auto firstLine = [](const char *kind) {
        std::vector<test::FaultCase> cases;
        for (const test::FaultCase &c : test::faultCases({{"first line", "%s:*l@1"}}, {kind}))
            if (c.then != test::AfterFault::CrashInRecovery)
                cases.push_back(c);
        return cases;
    };
    for (const std::string reading : {"kept", "refused", "asked"}) {
        SCOPED_TRACE("an empty receipt " + reading);
        simArgs = {"--empty", reading};
        provenUnprinted = true;
        runMatrix("turnover", firstLine("error"), true);
        provenUnprinted = reading == "refused";
        runMatrix("turnover", firstLine("paper"), true);
    }
}
