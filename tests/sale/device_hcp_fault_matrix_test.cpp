// The fault matrix of the HCP serial printers against their simulator: each
// receipt step with each fault, then the next sale, a restart, or a crash inside
// the recovery; the database must agree with the printer's own record. The
// printer's receipt state carries a second field nobody documents: the matrix
// runs against each reading the simulator offers.

#include "core/codepage.h"
#include "fault_matrix_session.h"

#include "drivers/hcp_sim_peer.h"
#include "gui/scripted_prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;

namespace {

// A receipt step: the command and which of its frames in the sale (the receipt
// state is asked before the claim when the device is freed, at the opening,
// for the amount due and after the payments). Before the claim nothing of the
// bill reaches the printer; from the second line to the card payment its
// receipt stands open on the printer when the recovery runs after silence.
struct HcpStep
{
    const char *name;
    const char *cmd;
    int nth;
    bool leftOpen;
};
const std::vector<HcpStep> HcpSteps = {
    {"programming", "0C", 1, false},
    {"device free", "38", 1, false},
    {"turnover", "56", 1, false},
    {"opening check", "38", 2, false},
    {"opening", "30", 1, false},
    {"line", "30", 2, true},
    {"amount due", "38", 3, true},
    {"cash payment", "33", 1, true},
    {"card payment, closing", "33", 2, true},
    {"closed?", "38", 4, false},
};

// A late reply comes this long after the frame, when the driver has given up
// (after about half a second of real time on the test clock).
constexpr int LateReplyMs = 1000;

// The faults as simulator options for command CMD: silent; the reply after the
// driver gave up; a reply damaged each time it is sent; refused by an error
// reply; the frame rejected each of the three times it is sent; out of paper,
// the command not done; out of paper reported after the command was done.
struct HcpFault
{
    const char *name;
    std::vector<std::string> options; // "CMD" and "N" replaced, "N+1" and "N+2" the frames after
    bool core; // run at every step
};
const std::vector<HcpFault> HcpFaults = {
    {"silent", {"silent:CMD@N"}, true},
    {"late", {"slow:CMD:" + std::to_string(LateReplyMs) + "@N"}, true},
    {"damaged", {"garble:CMD@N"}, true},
    {"refused", {"error:CMD:67@N"}, true},
    {"rejected", {"nak:CMD@N", "nak:CMD@N+1", "nak:CMD@N+2"}, false},
    {"paper out", {"paper:CMD@N"}, false},
    {"paper out after", {"status:CMD:00@N"}, false},
};

struct HcpCase
{
    test::FaultCase c;
    std::vector<std::string> options;
};

std::vector<std::string> optionsFor(const HcpFault &fault, const HcpStep &step)
{
    std::vector<std::string> out;
    for (std::string option : fault.options) {
        option.replace(option.find("CMD"), 3, step.cmd);
        int nth = step.nth;
        const size_t at = option.find("@N");
        if (option.compare(at, 4, "@N+1") == 0)
            nth += 1;
        else if (option.compare(at, 4, "@N+2") == 0)
            nth += 2;
        option = option.substr(0, at) + "@" + std::to_string(nth);
        out.push_back(option);
    }
    return out;
}

// Every step with every fault, each followed in the ways that take another
// path; left out, as they repeat one that runs:
// - after a late reply, all but the next sale (what matters is that the late
//   reply never passes for the next sale's; the rest is as after silence);
// - after a damaged reply, all but the restart (the command was done and its
//   failure answered: the recovery meets what it meets after a refusal);
// - a restart after a refusal (a failure that was answered is settled by the
//   recovery at once, before the next sale as before a restart);
// - a crash in the recovery except after silence where the bill's receipt is
//   left open (elsewhere the recovery closes nothing: a restart);
// - the rejected frame and the paper out after the command was done (as no
//   fault, with a box), each but with a restart after the opening and the
//   payments; the paper out (the command not done) is followed by the next sale
//   at every step, and by a restart there as well.
std::vector<HcpCase> hcpCases(const std::vector<HcpStep> &steps, bool coreOnly = false)
{
    using test::AfterFault;
    std::vector<HcpCase> cases;
    for (const HcpStep &step : steps) {
        for (const HcpFault &fault : HcpFaults) {
            if (coreOnly && !fault.core)
                continue;
            const std::string kind = fault.name;
            const std::string cmd = step.cmd;
            std::vector<AfterFault> thens;
            if (kind == "silent") {
                thens = {AfterFault::NextSale, AfterFault::Restart};
                if (step.leftOpen)
                    thens.push_back(AfterFault::CrashInRecovery);
            } else if (kind == "refused") {
                thens = {AfterFault::NextSale};
            } else if (kind == "late") {
                thens = {AfterFault::NextSale};
            } else if (kind == "damaged") {
                thens = {AfterFault::Restart};
            } else if ((cmd == "30" && step.nth == 1) || cmd == "33") {
                thens = {AfterFault::Restart};
            }
            // Paper out asks at every step, and paper put in lets the receipt go on.
            if (kind == "paper out")
                thens.insert(thens.begin(), AfterFault::NextSale);
            for (AfterFault then : thens)
                cases.push_back({{step.name, fault.name, then}, optionsFor(fault, step)});
        }
    }
    return cases;
}

class SaleHcpFaultMatrix : public test::FaultMatrixSession
{
protected:
    static std::unique_ptr<drivers::TFpHcp> openDriver()
    {
        auto fp = std::make_unique<drivers::TFpHcp>();
        fp->Init({dravlink::Value(), dravlink::Value(), dravlink::Value(test::HcpSimPeer::Port), dravlink::Value(),
                  dravlink::Value()});
        fp->Create();
        EXPECT_TRUE(fp->Open());
        return fp;
    }

    static std::vector<std::string> simArgs(const std::string &field2, const std::vector<std::string> &options)
    {
        std::vector<std::string> args = {"--field2", field2};
        for (const std::string &option : options)
            args.insert(args.end(), {"--fault", option});
        return args;
    }

    // Runs the recovery as a restart does, after a crash inside it when asked. A
    // program started again finds a printer that has long sent its late reply.
    static void restart(test::AfterFault then, bool lateReply)
    {
        if (then == test::AfterFault::NextSale)
            return;
        if (lateReply)
            std::this_thread::sleep_for(std::chrono::milliseconds(LateReplyMs));
        recoverAfter(then, openDriver);
    }

    // most: each fault kind prints in most of its cases (else in one at least);
    // printing: the table is guarded at all.
    void runMatrix(const std::string &field2, const std::vector<HcpCase> &cases, bool most = true,
                   bool printing = true)
    {
        test::PrintTally tally;
        for (const HcpCase &hc : cases) {
            const test::FaultCase &c = hc.c;
            SCOPED_TRACE(field2 + ": " + c.name());
            ASSERT_TRUE(freshDay());
            test::HcpSimPeer sim;
            ASSERT_TRUE(sim.start(simArgs(field2, hc.options)));
            test::MatrixWaiter prompt;
            gui::ScopedPrompt usePrompt(prompt);

            // 1800.00: 800 in cash, 1000 by card.
            const std::string first = bill(test::FirstBillItems, "800", "1000");
            bool firstTold = false;
            const std::string second = sellCase(c.then, openDriver, prompt, {first, Decimal(800), Decimal(1000)}, [&] {
                // The next sale meets the late reply sent: it must not pass for one of its own.
                if (c.fault == "late") {
                    EXPECT_TRUE(sim.waitFor([](const std::vector<std::string> &lines) {
                        return std::any_of(lines.begin(), lines.end(),
                                           [](const std::string &l) { return l.starts_with("LATE "); });
                    }, std::chrono::milliseconds(10'000)));
                }
                // 900.00 in cash.
                return CaseBill{bill(test::SecondBillItems, "900", "0"), Decimal(900), Decimal(0)};
            }, firstTold);
            restart(c.then, c.fault == "late");
            test::DeviceRecord device;
            device.closed = test::deviceReceipts(sim.closedReceipts());
            device.keyed = test::deviceReceipts(sim.keyedReceipts());
            device.leftOpen = leftOpen(openDriver);
            judgeCase(c, prompt, first, second, device, tally);
            expectNotCalledUnissued(prompt, billRecords(first, false, second, false));
            // A payment the printer refused (it answered) is said in the program's
            // own words before the recovery settles the receipt.
            if (c.fault.starts_with("refused") && std::string(c.step).find("payment") != std::string::npos) {
                bool said = false;
                for (const gui::ScriptedPrompt::Call &call : prompt.calls())
                    said = said || call.text.find(cp852("Plaćanje nije primljeno.")) != std::string::npos;
                EXPECT_TRUE(said) << testing::PrintToString(prompt.calls().size());
            }
        }
        if (printing)
            expectPrinting(tally, most);
    }
};

} // namespace

// The session ends while the device prints the bill: the device's result is
// written on the session opened again.
TEST_F(SaleHcpFaultMatrix, SessionLostWhilePrinting)
{
    ASSERT_TRUE(freshDay());
    test::HcpSimPeer sim;
    ASSERT_TRUE(sim.start(simArgs("paid", {})));
    expectPrintedThroughLostSession(openDriver, [&] { return test::deviceReceipts(sim.closedReceipts()); });
}

TEST_F(SaleHcpFaultMatrix, ReceiptStateFieldTwoIsWhatWasPaid)
{
    runMatrix("paid", hcpCases(HcpSteps));
}

// The driver reads nothing of the second field, and it differs between the
// readings only while a receipt with lines is open: the other readings run the
// steps that leave the receipt open with a part paid or none, after silence and
// after a damaged reply, each followed by a restart.
std::vector<HcpCase> openReceiptCases()
{
    std::vector<HcpCase> cases;
    for (const HcpCase &hc : hcpCases({HcpSteps[7], HcpSteps[8]}, true))
        if (hc.c.then == test::AfterFault::Restart)
            cases.push_back(hc);
    return cases;
}

TEST_F(SaleHcpFaultMatrix, ReceiptStateFieldTwoIsTheTotal)
{
    runMatrix("total", openReceiptCases());
}

TEST_F(SaleHcpFaultMatrix, ReceiptStateFieldTwoIsAlwaysZero)
{
    runMatrix("zero", openReceiptCases());
}

// A receipt whose cash payment reached the printer but whose reply did not (or
// came damaged, or late) is paid what is still due by card, as recorded, never
// all in cash; with every reading of the state's second field.
TEST_F(SaleHcpFaultMatrix, TheRecoveryPaysWhatIsStillDueInTheRecordedKinds)
{
    struct Case
    {
        std::string field2;
        const char *fault;
        test::AfterFault then;
    };
    std::vector<Case> cases = {{"paid", "lost:33@1", test::AfterFault::NextSale},
                               {"paid", "slow:33:1000@1", test::AfterFault::Restart},
                               {"paid", "garble:33@1", test::AfterFault::NextSale}};
    for (const char *field2 : {"paid", "total", "zero"})
        cases.push_back({field2, "lost:33@1", test::AfterFault::Restart});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field2 + " " + c.fault + (c.then == test::AfterFault::NextSale ? " next sale" : " restart"));
        ASSERT_TRUE(freshDay());
        test::HcpSimPeer sim;
        ASSERT_TRUE(sim.start(simArgs(c.field2, {c.fault})));
        gui::ScriptedPrompt prompt;
        gui::ScopedPrompt usePrompt(prompt);
        for (int i = 0; i < 10; ++i)
            prompt.answer(std::string("Da"));
        // 915.00: 500 in cash, 415 by card.
        const std::string dokId = bill({{"000001", 1, "1", "500.00"}, {"000015", 1, "1", "415.00"}}, "500", "415");
        std::string next;
        {
            auto fp = openDriver();
            sell(*fp, dokId, Decimal(500), Decimal(415));
            if (c.then == test::AfterFault::NextSale) {
                next = bill({{"000001", 1, "1", "150.00"}}, "150", "0");
                sell(*fp, next, Decimal(150), Decimal(0));
            }
            fp->Close();
        }
        restart(c.then, std::string(c.fault).starts_with("slow"));
        EXPECT_EQ(value("select fp_stanje from kasa_dok where dokid='" + dokId + "';"), "S");
        std::vector<std::string> expected = {"91500 cash 50000 card 41500 cheque 0"};
        if (!next.empty()) {
            EXPECT_EQ(value("select fp_stanje from kasa_dok where dokid='" + next + "';"), "S");
            expected.push_back("15000 cash 15000 card 0 cheque 0");
        }
        EXPECT_EQ(sim.receipts(), expected);
    }
}

// A receipt of 2000.00 sold on the printer's own keys while the program was down,
// after the bill's first line went unanswered: the turnover moved by more than
// the bill, and the bill is not taken for printed.
TEST_F(SaleHcpFaultMatrix, TheTurnoverMovedByMoreThanTheBill)
{
    const HcpCase keyed{{"line", "keyed", test::AfterFault::Restart}, {"silent:30@1", "keyed:38:200000@3"}};
    runMatrix("paid", {keyed}, false, false);
    EXPECT_EQ(value("select fp_stanje || ' ' || coalesce(fp_uredjaj, '') from kasa_dok where vd='255'"
                    " order by dokid desc limit 1;"),
              cp852("N promet uređaja porastao za 2000.00"));
}

// Two faults in one sale: the payment refused or damaged, and then the question
// whether the receipt closed silent, damaged or refused. The decision after the
// payments stands on the device's answer alone: closed is printed, anything
// else is left to the recovery. (After a payment that got no answer at all the
// sale asks nothing more: the second fault would meet the recovery.)
TEST_F(SaleHcpFaultMatrix, TwoFaultsInOneSale)
{
    const std::vector<std::pair<const char *, std::string>> payments = {
        {"cash payment refused", "error:33:67@1"}, {"cash payment damaged", "garble:33@1"},
        {"card payment damaged", "garble:33@2"}, {"card payment refused", "error:33:67@2"}};
    const std::vector<std::pair<const char *, std::string>> closed = {
        {"closed? silent", "silent:38@4"}, {"closed? damaged", "garble:38@4"}, {"closed? refused", "error:38:67@4"}};
    std::vector<HcpCase> cases;
    for (const auto &[payment, paymentOption] : payments)
        for (const auto &[question, questionOption] : closed)
            for (test::AfterFault then : {test::AfterFault::NextSale, test::AfterFault::Restart})
                cases.push_back({{std::string(payment) + ", " + question, "two faults", then},
                                 {paymentOption, questionOption}});
    runMatrix("paid", cases, false, false);
}

// A printer replaced under the same till (or its article memory cleared), so the
// mirror claims articles it does not hold: between two bills (found when the next
// receipt begins) or at the second bill's first line ("Nepostojeci artikal"),
// however the printer ends its article list. Each bill prints once and whole,
// with no box; the programming cut short by silence prints nothing twice: the
// bill is offered again and printed once.
TEST_F(SaleHcpFaultMatrix, ReplacedPrinter)
{
    struct Case
    {
        const char *when;
        std::vector<std::string> faults;
        bool clean;
    };
    // The state (38) is asked first as each bill begins; the first bill has three
    // lines (30) and three articles (0C).
    const std::vector<Case> cases = {
        {"between two bills", {"replaced:38@5"}, true},
        {"at the second bill's first line", {"replaced:30@4"}, true},
        {"between two bills, programming silent", {"replaced:38@5", "silent:0C@4"}, false},
        {"at the second bill's first line, programming silent", {"replaced:30@4", "silent:0C@4"}, false},
    };
    for (const char *listEnd : {"empty", "error", "status"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string("list end ") + listEnd + ": replaced " + c.when);
            ASSERT_TRUE(freshDay());
            test::HcpSimPeer sim;
            std::vector<std::string> args = simArgs("paid", c.faults);
            args.insert(args.end(), {"--list-end", listEnd});
            ASSERT_TRUE(sim.start(args));
            test::MatrixWaiter prompt;
            gui::ScopedPrompt usePrompt(prompt);
            // A printer opens a receipt with its first line: never an empty one.
            sellAcrossReplacement(openDriver, prompt, c.clean, false,
                                  [&sim] { return test::deviceReceipts(sim.closedReceipts()); });
        }
    }
}
