// The fault matrix of the Smart driver against its simulator: each receipt step
// with each fault, then the next sale, a restart, or a crash inside the
// recovery; the database must agree with the device. The device cannot be asked
// whether a receipt is open: the waiter is asked instead, and answers as a
// careful waiter does, looking at the device.

#include "core/codepage.h"
#include "fault_matrix_session.h"

#include "drivers/receipt/paper_wait.h"
#include "drivers/smart_sim_peer.h"
#include "gui/scripted_prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;

namespace {

// The first bill's commands: the greeting, then each of its three lines sold and
// its article defined (the device knows none), the subtotal (asked twice before
// the receipt gives up), the cash and the card payment.
struct SmartStep
{
    const char *name;
    const char *options; // each "%s" is the fault's kind; several options apart by blanks
};
const std::vector<SmartStep> SmartSteps = {
    {"greeting", "%s:greet@1"},         {"first line", "%s:sale@1"},
    {"definition", "%s:define@2"},      {"last line", "%s:sale@3"},
    {"subtotal", "%s:sub@1 %s:sub@2"}, {"cash payment", "%s:pay@1"},
    {"card payment", "%s:pay@2"},
};
const std::vector<std::string> SmartFaults = {"silent", "late", "garbage", "nak", "paper", "stray", "twice"};

// What the device's replies mean is not documented: each reading the simulator
// offers. The plain one (the status's first character for paper, the subtotal's
// amount with a decimal comma, a command refused for want of paper) runs every
// case; each other reading runs every step and fault followed by the next sale,
// the waiter closing what the device left open (the strictest verdict: the
// next bill must print). What the subtotal does changes nothing before it is
// asked, which only a line in doubt does before the subtotal step.
struct SmartReading
{
    const char *name;
    std::vector<std::string> options;
    bool fromSubtotal = false; // differs from the plain reading only from the subtotal on
};
const std::vector<SmartReading> SmartReadings = {
    {"plain", {}},
    {"subtotal empty", {"--subtotal", "empty"}, true},
    {"subtotal locks", {"--subtotal", "locks"}, true},
    {"amount with a point", {"--subtotal-form", "point"}},
    {"amount after a letter", {"--subtotal-form", "letter"}},
    {"amount in blanks", {"--subtotal-form", "blanks"}},
    {"status flags", {"--status", "flags"}},
    {"paper answered, not done", {"--paper", "reply"}},
    {"paper after done", {"--paper", "done"}},
    {"status flags, paper after done", {"--status", "flags", "--paper", "done"}},
};
const size_t FirstStepAfterSubtotal = 4;

// Two careful waiters. Each looks at the device before saying it holds no open
// receipt; one leaves an open receipt for later and puts the bills without a
// fiscal receipt off, the other closes it with the device's own key and has them
// printed at once.
enum class Waiter { LeavesIt, ClosesIt };

struct SmartCase
{
    std::string step;
    const SmartReading *reading = nullptr;
    std::vector<std::string> faults; // simulator options
    test::AfterFault then = test::AfterFault::NextSale;
    Waiter waiter = Waiter::LeavesIt;

    std::string name() const
    {
        static const char *const thens[] = {"next sale", "restart", "crash in recovery"};
        std::string text = step + " / ";
        for (const std::string &f : faults)
            text += f + " ";
        return text + "/ " + thens[static_cast<int>(then)] + " / " + reading->name
               + (waiter == Waiter::ClosesIt ? " / closes it by hand" : " / leaves it");
    }
};

std::vector<SmartCase> smartCases(bool plainOnly)
{
    std::vector<SmartCase> cases;
    for (const SmartReading &reading : SmartReadings) {
        const bool plain = reading.options.empty();
        if (plain != plainOnly)
            continue;
        for (size_t s = 0; s < SmartSteps.size(); ++s) {
            for (const std::string &kind : SmartFaults) {
                // A paper reading differs only where the paper runs out; a
                // subtotal reading, before the subtotal, only where a line is in doubt.
                const bool paperReading = std::string(reading.name).find("paper") != std::string::npos;
                if (paperReading && kind != "paper")
                    continue;
                if (reading.fromSubtotal && s < FirstStepAfterSubtotal && kind != "paper")
                    continue;
                std::vector<std::string> faults;
                std::istringstream in(SmartSteps[s].options);
                // A reply twice comes once: the subtotal is not asked again after it.
                const bool once = kind == "stray" || kind == "twice";
                for (std::string option; in >> option && (!once || faults.empty());) {
                    option.replace(option.find("%s"), 2, kind);
                    faults.push_back(option);
                }
                if (!plain) {
                    cases.push_back({SmartSteps[s].name, &reading, faults, test::AfterFault::NextSale, Waiter::ClosesIt});
                    continue;
                }
                for (test::AfterFault then :
                     {test::AfterFault::NextSale, test::AfterFault::Restart, test::AfterFault::CrashInRecovery}) {
                    for (Waiter waiter : {Waiter::LeavesIt, Waiter::ClosesIt})
                        cases.push_back({SmartSteps[s].name, &reading, faults, then, waiter});
                }
            }
        }
    }
    return cases;
}

class SaleSmartFaultMatrix : public test::FaultMatrixSession
{
protected:
    // Its bills' orders numbered apart from the other matrices'.
    SaleSmartFaultMatrix() { quickOrders = 900000; }

    static std::unique_ptr<drivers::TFpSmart> openDriver()
    {
        auto fp = std::make_unique<drivers::TFpSmart>();
        fp->Init({dravlink::Value(), dravlink::Value(), dravlink::Value(test::SmartSimPeer::Port),
                  dravlink::Value(9600), dravlink::Value(false)});
        fp->Create();
        EXPECT_TRUE(fp->Open());
        return fp;
    }

    static bool hasOption(const std::vector<std::string> &options, const std::string &name)
    {
        return std::find(options.begin(), options.end(), name) != options.end();
    }

    // No payment and no sale line reached the device twice: each payment
    // taken at most once, and each line (quantity and amount) no more often
    // than the bills hold it; 1 x 750.00 is on both.
    static void expectSentOnce(const std::vector<std::string> &lines)
    {
        std::map<std::string, int> paid, sold;
        for (const std::string &line : lines) {
            if (line.starts_with("PAID "))
                ++paid[line];
            else if (line.starts_with("SALE "))
                ++sold[line.substr(line.find(' ', 5) + 1)];
        }
        for (const auto &[line, times] : paid)
            EXPECT_EQ(times, 1) << line << " " << testing::PrintToString(lines);
        for (const auto &[line, times] : sold)
            EXPECT_LE(times, line == "1,000 75000" ? 2 : 1) << line << " " << testing::PrintToString(lines);
    }

    void runCases(const std::vector<SmartCase> &cases);

    // Whether a message (not a question) named the bill.
    static bool told(const gui::ScriptedPrompt &prompt, const std::string &dokId)
    {
        for (const gui::ScriptedPrompt::Call &call : prompt.calls())
            if (call.kind == gui::ScriptedPrompt::Kind::Message && call.text.find(dokId) != std::string::npos)
                return true;
        return false;
    }

    // The careful waiter's answers, given as each question comes; paper asked for
    // is put in when the case runs the paper out (paperAsked counts the questions),
    // and any other question is a failure.
    static void answerAsWaiter(gui::ScriptedPrompt &prompt, const test::SmartSimPeer &sim, Waiter waiter,
                               int *paperAsked = nullptr)
    {
        prompt.onCall([&prompt, &sim, waiter, paperAsked](const gui::ScriptedPrompt::Call &call) {
            if (call.kind != gui::ScriptedPrompt::Kind::Question)
                return;
            if (paperAsked && call.text == drivers::PaperOutText) {
                ++*paperAsked;
                EXPECT_TRUE(sim.putPaperIn());
                prompt.answer(std::string("Papir je zamenjen"));
            } else if (call.text.find(cp852("možda je ostao otvoren")) != std::string::npos) {
                if (sim.receiptOpen() && waiter == Waiter::ClosesIt) {
                    EXPECT_TRUE(sim.closeByHand());
                }
                prompt.answer(std::string(sim.receiptOpen() ? "Ne" : "Da"));
            } else if (call.text.find(cp852("Izdati fiskalne isečke")) != std::string::npos) {
                prompt.answer(std::string(waiter == Waiter::ClosesIt ? "Da" : "Ne"));
            } else {
                ADD_FAILURE() << "a question the waiter was not expected to answer: " << call.text;
                prompt.answer(std::string("Ne"));
            }
        });
    }
};

} // namespace

// The session ends while the device prints the bill: the device's result is
// written on the session opened again.
TEST_F(SaleSmartFaultMatrix, SessionLostWhilePrinting)
{
    ASSERT_TRUE(freshDay());
    test::SmartSimPeer sim;
    ASSERT_TRUE(sim.start());
    expectPrintedThroughLostSession(openDriver, [&] { return test::deviceReceipts(sim.closedReceipts()); });
}

TEST_F(SaleSmartFaultMatrix, EveryStepEveryFault)
{
    runCases(smartCases(true));
}

// The same under each other reading of the device's replies.
TEST_F(SaleSmartFaultMatrix, EveryStepEveryFaultEachReading)
{
    runCases(smartCases(false));
}

void SaleSmartFaultMatrix::runCases(const std::vector<SmartCase> &cases)
{
    size_t printed = 0;
    for (const SmartCase &c : cases) {
        SCOPED_TRACE(c.name());
        ASSERT_TRUE(freshDay());
        test::SmartSimPeer sim;
        ASSERT_TRUE(sim.start(withFaults(c.reading->options, c.faults)));
        gui::ScriptedPrompt prompt;
        gui::ScopedPrompt usePrompt(prompt);
        const bool paper = c.faults.front().starts_with("paper:");
        int paperAsked = 0;
        answerAsWaiter(prompt, sim, c.waiter, paper ? &paperAsked : nullptr);

        // 1800.00: 800 in cash, 1000 by card.
        const std::string first = quickBill(test::FirstBillItems, "800", "1000");
        bool failed = false;
        const std::string second = sellCase(c.then, openDriver, prompt, {first, Decimal(800), Decimal(1000)}, [&] {
            // 900.00 in cash.
            return CaseBill{quickBill(test::SecondBillItems, "900", "0"), Decimal(900), Decimal(0)};
        }, failed);
        recoverAfter(c.then, openDriver);
        const std::vector<test::BillRecord> bills =
            billRecords(first, told(prompt, first), second, told(prompt, second));
        printed += bills[0].state == "S" ? 1 : 0;
        test::DeviceRecord device;
        device.closed = test::deviceReceipts(sim.closedReceipts());
        device.provesUnprinted = false;
        device.closedByHand = c.waiter == Waiter::ClosesIt;
        // A device that cannot tell is asked about at the next sale: the waiter closes it then.
        device.leftOpen = sim.receiptOpen() && c.waiter == Waiter::ClosesIt && c.then == test::AfterFault::NextSale;
        expectAgreement(bills, device);
        expectNotCalledUnissued(prompt, bills);
        // Whatever the first receipt left on the device, the waiter who closed it
        // gets the next bill printed, as a receipt of its own.
        if (c.then == test::AfterFault::NextSale && c.waiter == Waiter::ClosesIt) {
            EXPECT_EQ(bills[1].state, "S") << testing::PrintToString(sim.lines());
        }
        // Paper put in when asked: a command refused for it goes again, and the
        // receipt prints once. One the device may have done is never sent again.
        if (paper) {
            EXPECT_GE(paperAsked, 1);
            if (!hasOption(c.reading->options, "--paper")) {
                EXPECT_EQ(bills[0].state, "S") << testing::PrintToString(sim.lines());
            }
        }
        expectSentOnce(sim.lines());
        EXPECT_EQ(prompt.unanswered(), 0);
        EXPECT_EQ(prompt.mismatches(), 0);
    }
    // The device really prints. This device cannot confirm a receipt cut short
    // once its first line went: most first bills are left for the administrator,
    // and only those of which nothing reached the device are printed again.
    EXPECT_GT(printed, 0u);
}

// Paper out at every step of a receipt, under each reading of how the device
// says so (its status layout, a refusal or a reply frame, the command done or
// not) and of its subtotal: the waiter is asked and puts paper in. A command
// refused for want of paper goes again and the bill ends printed once, every
// line and payment taken once, no frame refused (the sequence in step). A reply
// that shows the paper out may come after the command was done: a line goes
// again only when the subtotal shows it was not sold, a payment never; what
// cannot be told leaves the bill for checking. The next bill prints after it.
TEST_F(SaleSmartFaultMatrix, PaperAtEveryStep)
{
    struct PaperReading
    {
        const char *paper;
        const char *subtotal;
        // The first bill printed, step by step (SmartSteps); otherwise left for checking.
        std::vector<bool> printed;
    };
    const std::vector<bool> always(SmartSteps.size(), true);
    const PaperReading readings[] = {
        {"refuse", "total", always},
        {"refuse", "empty", always},
        {"refuse", "locks", always},
        // Not done: a first line or a definition the subtotal cannot settle (no
        // receipt open, a definition due); the last line is sold again on its word.
        {"reply", "total", {true, false, false, true, true, false, false}},
        // Done: a line that asks for its article is not sold, and its definition follows.
        {"done", "total", {true, true, true, true, true, false, false}},
        // No amount in the subtotal: nothing settles a line in doubt.
        {"done", "empty", {true, true, false, true, true, false, false}},
    };
    for (const PaperReading &r : readings) {
        for (const char *status : {"first", "flags"}) {
            for (size_t s = 0; s < SmartSteps.size(); ++s) {
                // The first of the step's commands runs out of paper.
                std::string fault = SmartSteps[s].options;
                fault = "paper" + fault.substr(2, fault.find(' ') - 2);
                SCOPED_TRACE(std::string(SmartSteps[s].name) + " / paper " + r.paper + " / subtotal " + r.subtotal
                             + " / status " + status);
                ASSERT_TRUE(freshDay());
                test::SmartSimPeer sim;
                ASSERT_TRUE(sim.start(
                    {"--subtotal", r.subtotal, "--paper", r.paper, "--status", status, "--fault", fault}));
                gui::ScriptedPrompt prompt;
                gui::ScopedPrompt usePrompt(prompt);
                int paperAsked = 0;
                // A receipt left open is closed by hand when the next bill asks.
                answerAsWaiter(prompt, sim, Waiter::ClosesIt, &paperAsked);

                const std::string first = quickBill(test::FirstBillItems, "800", "1000");
                bool failed = false;
                const std::string second = sellCase(test::AfterFault::NextSale, openDriver, prompt,
                                                    {first, Decimal(800), Decimal(1000)}, [&] {
                    return CaseBill{quickBill(test::SecondBillItems, "900", "0"), Decimal(900), Decimal(0)};
                }, failed);
                const std::vector<test::BillRecord> bills =
                    billRecords(first, told(prompt, first), second, told(prompt, second));
                test::DeviceRecord device;
                device.closed = test::deviceReceipts(sim.closedReceipts());
                device.provesUnprinted = false;
                device.closedByHand = !r.printed[s];
                device.leftOpen = sim.receiptOpen();
                expectAgreement(bills, device);
                expectNotCalledUnissued(prompt, bills);
                expectSentOnce(sim.lines());
                EXPECT_EQ(bills[0].state, r.printed[s] ? "S" : "N") << testing::PrintToString(sim.lines());
                EXPECT_EQ(bills[1].state, "S");
                EXPECT_GE(paperAsked, 1);
                EXPECT_EQ(sim.paperOuts(), static_cast<size_t>(paperAsked));
                if (r.printed[s]) {
                    size_t sold = 0, paid = 0;
                    for (const std::string &line : sim.lines()) {
                        sold += line.starts_with("SALE ") ? 1 : 0;
                        paid += line.starts_with("PAID ") ? 1 : 0;
                        EXPECT_FALSE(line.starts_with("BAD ")) << line;
                    }
                    EXPECT_EQ(sold, 5u) << testing::PrintToString(sim.lines());
                    EXPECT_EQ(paid, 3u) << testing::PrintToString(sim.lines());
                }
                EXPECT_EQ(prompt.unanswered(), 0);
                EXPECT_EQ(prompt.mismatches(), 0);
            }
        }
    }
}

// A payment the device takes without answering: the waiter is told at once, in
// one message naming the bill, that its outcome is not known and the bill is
// left for checking. The next bill and the panel's "Bez fiskalnog isečka" after
// it then work with a device that answers again: no word of a silent device.
TEST_F(SaleSmartFaultMatrix, ALostPaymentReplyIsToldOnce)
{
    for (const char *fault : {"lost:pay@1", "lost:pay@2"}) {
        for (Waiter waiter : {Waiter::LeavesIt, Waiter::ClosesIt}) {
            SCOPED_TRACE(std::string(fault) + (waiter == Waiter::ClosesIt ? " / closes it by hand" : " / leaves it"));
            ASSERT_TRUE(freshDay());
            test::SmartSimPeer sim;
            ASSERT_TRUE(sim.start({"--fault", fault}));
            gui::ScriptedPrompt prompt;
            gui::ScopedPrompt usePrompt(prompt);
            answerAsWaiter(prompt, sim, waiter);

            auto fp = openDriver();
            const std::string first = quickBill(test::FirstBillItems, "800", "1000");
            sell(*fp, first, Decimal(800), Decimal(1000));
            std::vector<std::string> aboutFirst;
            for (const gui::ScriptedPrompt::Call &call : prompt.calls())
                aboutFirst.push_back(call.text);
            ASSERT_EQ(aboutFirst.size(), 1u) << testing::PrintToString(aboutFirst);
            EXPECT_NE(aboutFirst[0].find(first), std::string::npos);
            EXPECT_NE(aboutFirst[0].find(cp852("nije poznato")), std::string::npos) << aboutFirst[0];
            EXPECT_EQ(value("select fp_stanje from kasa_dok where dokid='" + first + "';"), "N");

            const std::string second = quickBill(test::SecondBillItems, "900", "0");
            sell(*fp, second, Decimal(900), Decimal(0));
            // The panel's button, as the waiter presses it to have the next bill
            // printed, the receipt left open closed by hand by then.
            answerAsWaiter(prompt, sim, Waiter::ClosesIt);
            using fiscal::FpStanje;
            if (!fiscal::fpUnconfirmed({FpStanje::Pending, FpStanje::Sending, FpStanje::Opened, FpStanje::Failed})
                     .empty())
                fiscal::fpRecover(nullptr, *fp);
            fp->Close();

            for (const gui::ScriptedPrompt::Call &call : prompt.calls())
                EXPECT_EQ(call.text.find(cp852("ne odaziva")), std::string::npos) << call.text;
            const std::vector<test::BillRecord> bills =
                billRecords(first, told(prompt, first), second, told(prompt, second));
            test::DeviceRecord device;
            device.closed = test::deviceReceipts(sim.closedReceipts());
            device.provesUnprinted = false;
            device.closedByHand = true;
            expectAgreement(bills, device);
            expectNotCalledUnissued(prompt, bills);
            EXPECT_EQ(bills[1].state, "S") << testing::PrintToString(sim.lines());
            EXPECT_EQ(prompt.unanswered(), 0);
            EXPECT_EQ(prompt.mismatches(), 0);
        }
    }
}

// What the device's subtotal proves, in each form its amount may take: a
// receipt it counts at another amount than the bill's (the close key pressed
// between two lines, a line it did not sell) is not paid and ends left for
// checking with the device's amount, the waiter told; never printed, never
// offered again. So does a receipt of which a reply came twice (out of step),
// and one whose payment the device refused.
TEST_F(SaleSmartFaultMatrix, TheSubtotalIsEvidence)
{
    struct EvidenceCase
    {
        const char *what;
        const char *fault;
        const char *deviceAmount; // "" when the device cannot have given one
        bool paidNothing = true;
        // Told only by the subtotal's amount: not by a subtotal answered empty.
        bool byAmount = true;
    };
    // The first bill's lines: 300.00, 750.00 and 750.00.
    const EvidenceCase kinds[] = {
        {"close key before the second line", "key:sale@2", "1500.00"},
        {"close key before the last line", "key:sale@3", "750.00"},
        {"second line not sold", "unsold:sale@2", "1050.00"},
        {"stray frame at the second line", "stray:sale@2", "", true, false},
        // The cash taken, the card refused.
        {"card payment refused", "nak:pay@2", "1800.00", false, false},
    };
    const std::vector<std::vector<std::string>> readings = {
        {"--subtotal", "total"},
        {"--subtotal", "total", "--subtotal-form", "point"},
        {"--subtotal", "total", "--subtotal-form", "letter"},
        {"--subtotal", "total", "--subtotal-form", "blanks"},
        {"--subtotal", "locks"},
        {"--subtotal", "empty"},
    };
    for (const std::vector<std::string> &reading : readings) {
        const std::string subtotal = reading[1];
        for (const EvidenceCase &k : kinds) {
            // A subtotal answered empty gives no amount.
            if (subtotal == "empty" && k.byAmount)
                continue;
            for (test::AfterFault then : {test::AfterFault::NextSale, test::AfterFault::Restart}) {
                SCOPED_TRACE(std::string(k.what) + " / " + testing::PrintToString(reading)
                             + (then == test::AfterFault::NextSale ? " / next sale" : " / restart"));
                ASSERT_TRUE(freshDay());
                test::SmartSimPeer sim;
                ASSERT_TRUE(sim.start(withFaults(reading, {k.fault})));
                gui::ScriptedPrompt prompt;
                gui::ScopedPrompt usePrompt(prompt);
                answerAsWaiter(prompt, sim, Waiter::LeavesIt);

                const std::string first = quickBill(test::FirstBillItems, "800", "1000");
                bool failed = false;
                const std::string second =
                    sellCase(then, openDriver, prompt, {first, Decimal(800), Decimal(1000)}, [&] {
                        return CaseBill{quickBill(test::SecondBillItems, "900", "0"), Decimal(900), Decimal(0)};
                    }, failed);
                recoverAfter(then, openDriver);
                const std::vector<test::BillRecord> bills =
                    billRecords(first, told(prompt, first), second, told(prompt, second));
                test::DeviceRecord device;
                device.closed = test::deviceReceipts(sim.closedReceipts());
                device.provesUnprinted = false;
                // The close key closes the receipt in cash, whatever the bill recorded.
                device.closedByHand = std::string(k.fault).starts_with("key:");
                expectAgreement(bills, device);
                expectNotCalledUnissued(prompt, bills);
                EXPECT_EQ(bills[0].state, "N") << testing::PrintToString(sim.lines());
                EXPECT_TRUE(bills[0].told);
                const std::string noted = value("select coalesce(fp_uredjaj, '') from kasa_dok where dokid='" + first + "';");
                if (*k.deviceAmount && subtotal != "empty") {
                    EXPECT_NE(noted.find(k.deviceAmount), std::string::npos) << noted;
                }
                // Nothing of the bill was paid on the device, or nothing after the refusal.
                for (const std::string &line : sim.lines())
                    EXPECT_FALSE(line.starts_with(k.paidNothing ? "PAID " : "PAID M")) << line;
                EXPECT_EQ(prompt.unanswered(), 0);
                EXPECT_EQ(prompt.mismatches(), 0);
            }
        }
    }
}
