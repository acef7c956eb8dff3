// The fault matrices of the file-exchange devices: the Link device program on
// its exchange folder and the Colibri register's software on its inboxes. Each
// hand-over step with each fault the device shows, the user's answer ("Da" or
// "Ne") where it changes the path, then the next sale, a restart, or a crash
// inside the recovery; the database must agree with the device's own record.
//
// The device program runs in this process and does one round at every wait of
// the driver (tests/drivers/link_folder_peer.h), so a reply is late by rounds,
// not by seconds, and the whole table takes seconds.

#include "fault_matrix_session.h"

#include "core/codepage.h"
#include "core/core_test_support.h"
#include "drivers/colibri/tfpcolibri.h"
#include "drivers/link/tfplink.h"
#include "drivers/link_folder_peer.h"
#include "gui/scripted_prompt.h"
#include "tools/sim/colibri_folder_peer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using Reply = sim::LinkFolderPeer::Reply;

namespace {

const char *const Resend = "Otkloniti gresku i ponoviti slanje racuna ?";
// The device program's limit: 121 looks at the reply folder, a quarter second apart.
constexpr long long LinkLimitMs = drivers::TFpLink::Looks * drivers::TFpLink::LookMs;
const std::string WaitAgain = kelvora::cp852("Sačekati njegov odgovor još jednom ?");

// A fault: how the device program answers the next files of a kind.
struct FileFault
{
    const char *name;
    std::vector<Reply> replies;
};

// One step of the hand-over: the files it faults ("FTS" the question whether a
// receipt is open, asked before the claim; "F" the receipt file), the replies
// before the faulted one, and whether the user's answer changes the path.
struct FileStep
{
    const char *name;
    const char *kind;
    std::vector<Reply> before;
    std::vector<FileFault> faults;
    bool bothAnswers;
    // A second fault in the same sale: how the files of another kind are answered.
    const char *alsoKind = nullptr;
    std::vector<Reply> also = {};
};

// What the device program does with a receipt file it does not answer is not
// documented: it prints it, leaves it where it is, or deletes it unprinted.
// Each reading is a fault of its own. A refusal repeats for the copy sent again;
// out of paper is refused once, then the paper is in again; out of paper
// halfway leaves the receipt open on the device until the recovery pays it
// (the one fault here that the recovery's crash point is reached by).
// A reply written in two steps is read whole; a refusal written late is read by
// the recovery; a program stopped leaves every file until it runs again (before
// a restart, never before the next sale).
const std::vector<FileFault> ReceiptFaults = {
    {"left alone", {Reply::None}},      {"printed, no reply", {Reply::Taken}},
    {"deleted unprinted", {Reply::Dropped}}, {"late reply", {Reply::Late}},
    {"damaged reply", {Reply::Damaged}},   {"refusal", {Reply::Refusal, Reply::Refusal}},
    {"paper out", {Reply::Paper}},         {"paper out halfway", {Reply::PaperHalfway}},
    {"written in two steps", {Reply::Split}}, {"late refusal", {Reply::LateRefusal}},
    {"program stopped", {Reply::Stop}},
};
// The refusals, each followed in the same sale by the question whether a receipt
// is left open going unanswered or answered damaged. A refusal late comes after
// the question whether to wait for it once more.
const std::vector<FileFault> RefusalFaults = {
    {"refusal", {Reply::Refusal, Reply::Refusal}},
    {"paper out halfway", {Reply::PaperHalfway}},
};
const std::vector<FileFault> LateRefusalFaults = {{"late refusal", {Reply::LateRefusal}}};

// The question before the claim answers nothing about a receipt: the three
// readings of an unanswered file are one path there, and paper out is no reply
// to a question.
const std::vector<FileStep> LinkSteps = {
    {"question", "FTS", {},
     {{"no reply", {Reply::None}}, {"late reply", {Reply::Late}}, {"damaged reply", {Reply::Damaged}},
      {"refusal", {Reply::Refusal}}, {"written in two steps", {Reply::Split}}, {"program stopped", {Reply::Stop}}},
     false},
    {"receipt", "F", {}, ReceiptFaults, true},
    // The copy sent after paper out; "Ne" there is the receipt step's "Ne".
    {"second copy", "F", {Reply::Paper}, ReceiptFaults, false},
    // Two faults in one sale: the question after the refusal (the first is asked
    // before the claim) gets no reply, or a damaged one.
    {"receipt, state unanswered", "F", {}, RefusalFaults, true, "FTS", {Reply::Success, Reply::None}},
    {"receipt, state damaged", "F", {}, RefusalFaults, true, "FTS", {Reply::Success, Reply::Damaged}},
    // The waiter waits for the late reply, so that the second fault meets this
    // sale, not the next.
    {"receipt late, state unanswered", "F", {}, LateRefusalFaults, false, "FTS", {Reply::Success, Reply::None}},
};

struct LinkCase
{
    const FileStep *step;
    const FileFault *fault;
    bool da;
    test::AfterFault then;

    std::string name() const
    {
        static const char *const thens[] = {"next sale", "restart", "crash in recovery"};
        return std::string(step->name) + " / " + fault->name + " / " + (da ? "Da" : "Ne") + " / "
               + thens[static_cast<int>(then)];
    }
};

std::vector<LinkCase> linkCases()
{
    std::vector<LinkCase> cases;
    for (const FileStep &step : LinkSteps)
        for (const FileFault &fault : step.faults)
            for (bool da : {true, false}) {
                if (!da && !step.bothAnswers)
                    continue;
                for (test::AfterFault then :
                     {test::AfterFault::NextSale, test::AfterFault::Restart, test::AfterFault::CrashInRecovery})
                    cases.push_back({&step, &fault, da, then});
            }
    return cases;
}

class FileFaultMatrix : public test::FaultMatrixSessionOf<test::SaleDeviceSession>
{
protected:
    void SetUp() override
    {
        FaultMatrixSessionOf::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        SysApp()->set("Path", dravlink::Value(scratch.path().string()));
    }

    // 1800.00: 1000 by card, 800 in cash.
    std::string firstBill()
    {
        return bill(test::FirstBillItems, "800", "1000");
    }
    // 900.00 in cash.
    std::string secondBill()
    {
        return bill(test::SecondBillItems, "900", "0");
    }

    // The bills as the database holds them: told when a box named them, shown
    // when a message followed their failure.
    static std::vector<test::BillRecord> namedBills(const gui::ScriptedPrompt &prompt, const std::string &first,
                                                    bool firstShown, const std::string &second, bool secondShown)
    {
        std::vector<test::BillRecord> bills = billRecords(first, told(prompt, first), second, told(prompt, second));
        bills[0].shown = firstShown;
        if (bills.size() > 1)
            bills[1].shown = secondShown;
        return bills;
    }

    // The user was told: a message box since the mark (a question alone is no
    // word that the receipt was not issued).
    static bool toldSince(const gui::ScriptedPrompt &prompt, size_t mark)
    {
        for (size_t i = mark; i < prompt.calls().size(); ++i)
            if (prompt.calls()[i].kind == gui::ScriptedPrompt::Kind::Message)
                return true;
        return false;
    }

    test::ScratchFolder scratch;
};

class SaleLinkFaultMatrix : public FileFaultMatrix
{
};

class SaleColibriFaultMatrix : public FileFaultMatrix
{
};

} // namespace

TEST_F(SaleLinkFaultMatrix, EveryStepEveryFault)
{
    const std::vector<LinkCase> cases = linkCases();
    size_t printed = 0;
    int crashes = 0;
    int number = 0;
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.name());
        ASSERT_TRUE(freshDay());
        test::LinkFolderPeer peer(scratch.path() / ("link" + std::to_string(++number)));
        peer.setRefusal("x;F;Neispravna poreska grupa");
        // A late reply comes after the driver's 121 looks, during its next wait.
        peer.setLateRounds(130);
        std::vector<Reply> script = c.step->before;
        script.insert(script.end(), c.fault->replies.begin(), c.fault->replies.end());
        peer.script(c.step->kind, script);
        if (c.step->alsoKind)
            peer.script(c.step->alsoKind, c.step->also);
        test::LinkPeerClock linkClock(peer);
        linkClock.setWallTime(clock.wallNow());
        platform::ScopedClock useClock(linkClock);

        // The resend question gets the case's answer once, then "Ne"; the bills
        // without a receipt are issued when offered. Only the receipt file's
        // faults ask about the receipt; any other question is a fault.
        gui::ScriptedPrompt prompt;
        gui::ScopedPrompt usePrompt(prompt);
        const bool receiptFault = std::string(c.step->kind) == "F";
        bool answered = false;
        int waitQuestions = 0;
        // Waits the waiter asked for: a copy sent again, a reply waited for once more.
        int askedWaits = 0;
        prompt.onCall([&](const gui::ScriptedPrompt::Call &call) {
            if (call.kind != gui::ScriptedPrompt::Kind::Question)
                return;
            if (receiptFault && call.text.ends_with(Resend)) {
                askedWaits += c.da && !answered ? 1 : 0;
                prompt.answer(std::string(c.da && !answered ? "Da" : "Ne"));
                answered = true;
            } else if (receiptFault && call.text.ends_with(WaitAgain)) {
                // A file taken: "Da" waits for its reply once more, "Ne" gives it up.
                ++waitQuestions;
                askedWaits += c.da && !answered ? 1 : 0;
                prompt.answer(cp852(c.da && !answered ? "Sačekaj" : "Odustani"));
                answered = true;
            } else if (call.text.find(cp852("Izdati fiskalne isečke")) != std::string::npos) {
                prompt.answer(std::string("Da"));
            } else {
                ADD_FAILURE() << "a question the waiter was not expected to answer: " << call.text;
                prompt.answer(std::string("Ne"));
            }
        });
        auto make = [&] {
            auto fp = std::make_unique<drivers::TFpLink>();
            fp->Init({dravlink::Value(peer.folder().string()), dravlink::Value(), dravlink::Value(),
                      dravlink::Value(), dravlink::Value(false)});
            fp->Create();
            fp->Open();
            return fp;
        };

        const std::string first = firstBill();
        bool firstTold = false;
        std::string second;
        bool secondTold = false;
        bool crashed = false;
        const platform::Clock::TimePoint started = linkClock.now();
        size_t firstSaleBoxes = 0;
        {
            auto fp = make();
            // The first recovery that closes a receipt left open on the device dies
            // there: the panel's own, right after the receipt, or else the restart's.
            if (c.then == test::AfterFault::CrashInRecovery)
                platform::killPointThrowsAt("recovery-closed");
            try {
                if (!sell(*fp, first, Decimal(800), Decimal(1000)))
                    firstTold = toldSince(prompt, 0);
            } catch (const platform::KilledAt &) {
                crashed = true;
                firstTold = toldSince(prompt, 0);
            }
            platform::killPointThrowsAt("");
            firstSaleBoxes = prompt.calls().size();
            // An unanswered question before the claim: one wait, one message.
            const Reply first = c.fault->replies.front();
            if (std::string(c.step->kind) == "FTS" && (first == Reply::None || first == Reply::Stop)) {
                EXPECT_LE(linkClock.elapsedMs(started), 35'000);
                EXPECT_EQ(firstSaleBoxes, 1u) << testing::PrintToString(prompt.calls().size());
            }
            // One wait per exchange: the sale, with the recovery the panel runs
            // after it, waits out the device program's limit once, and once more
            // for each wait the waiter asked for and for the question a second
            // fault leaves unanswered; its other questions are answered at once.
            const int waits = 1 + askedWaits + (c.step->alsoKind ? 1 : 0);
            EXPECT_LE(linkClock.elapsedMs(started), waits * LinkLimitMs + 5'000);
            if (c.then == test::AfterFault::NextSale) {
                second = secondBill();
                const size_t mark = prompt.calls().size();
                const platform::Clock::TimePoint secondStarted = linkClock.now();
                if (!sell(*fp, second, Decimal(900), Decimal(0)))
                    secondTold = toldSince(prompt, mark);
                EXPECT_LE(linkClock.elapsedMs(secondStarted), LinkLimitMs + 5'000);
            }
            fp->Close();
        }
        // While the program is down, the device program answers what it held back,
        // and one that was stopped runs again.
        if (c.then != test::AfterFault::NextSale) {
            peer.deliverLate();
            peer.start();
        }
        recoverAfter(crashed ? test::AfterFault::Restart : c.then, make);
        crashes += crashed ? 1 : 0;

        const std::vector<test::BillRecord> bills = namedBills(prompt, first, firstTold || toldSince(prompt, 0),
                                                               second, secondTold || toldSince(prompt, 0));
        printed += bills[0].state == "S" ? 1 : 0;
        expectAgreement(bills, test::deviceReceipts(peer.receipts()));
        expectNotCalledUnissued(prompt, bills);
        EXPECT_TRUE(peer.bad().empty()) << testing::PrintToString(peer.bad());
        EXPECT_EQ(prompt.unanswered(), 0);
        EXPECT_EQ(prompt.mismatches(), 0);
        // A file taken is waited for at most twice: one question.
        EXPECT_LE(waitQuestions, 1);
        // A success reply written late is the receipt's: read by the waiter who
        // waits again, else by the restarted program's recovery.
        if (c.fault->replies.back() == Reply::Late && std::string(c.step->name) == "receipt"
            && (c.da || c.then != test::AfterFault::NextSale)) {
            EXPECT_EQ(bills[0].state, "S");
        }
        // A reply written in two steps is read whole, as if it had come at once.
        if (c.fault->replies.back() == Reply::Split) {
            EXPECT_EQ(bills[0].state, "S");
        }
        // A refusal written late tells that nothing printed: once the restarted
        // program's recovery reads it, the bill is offered again and printed.
        if (c.fault->replies.back() == Reply::LateRefusal && std::string(c.step->name) == "receipt"
            && c.then == test::AfterFault::Restart) {
            EXPECT_EQ(bills[0].state, "S");
            EXPECT_EQ(peer.receipts().size(), 1u);
        }
    }
    // The device really prints: a good part of the cases end with the bill printed once.
    EXPECT_GT(printed, cases.size() / 3);
    // A receipt left open halfway is closed by the recovery, which died there.
    EXPECT_EQ(crashes, 3);
}

// The session ends while the device program prints the bill: its reply is
// written on the session opened again.
TEST_F(SaleLinkFaultMatrix, SessionLostWhilePrinting)
{
    ASSERT_TRUE(freshDay());
    test::LinkFolderPeer peer(scratch.path() / "link");
    test::LinkPeerClock linkClock(peer);
    linkClock.setWallTime(clock.wallNow());
    platform::ScopedClock useClock(linkClock);
    expectPrintedThroughLostSession([&peer] {
        auto fp = std::make_unique<drivers::TFpLink>();
        fp->Init({dravlink::Value(peer.folder().string()), dravlink::Value(), dravlink::Value(), dravlink::Value(),
                  dravlink::Value(false)});
        fp->Create();
        fp->Open();
        return fp;
    }, [&] { return test::deviceReceipts(peer.receipts()); });
}

// The register answers nothing: a receipt counts as issued once its file is in
// the receipt inbox. Faults: the software is not running (the files wait and
// are printed once it starts, after the run), no receipt inbox, a file of the
// same short number still waiting, the program killed right after the claim,
// and the software throwing a receipt away unprinted, which no driver of this
// register can see (its one expected disagreement).
TEST_F(SaleColibriFaultMatrix, EveryFault)
{
    using Mode = sim::ColibriFolderPeer::Mode;
    enum class Fault { None, NotRunning, NoInbox, NameTaken, KilledAfterClaim, ThrownAway };
    struct Named
    {
        Fault fault;
        const char *name;
    };
    const Named faults[] = {{Fault::None, "none"},
                            {Fault::NotRunning, "software not running"},
                            {Fault::NoInbox, "no receipt inbox"},
                            {Fault::NameTaken, "same short number waiting"},
                            {Fault::KilledAfterClaim, "killed after the claim"},
                            {Fault::ThrownAway, "thrown away unprinted"}};
    size_t printed = 0;
    size_t cases = 0;
    int number = 0;
    for (const Named &f : faults) {
        for (test::AfterFault then :
             {test::AfterFault::NextSale, test::AfterFault::Restart, test::AfterFault::CrashInRecovery}) {
            ++cases;
            static const char *const thens[] = {"next sale", "restart", "crash in recovery"};
            SCOPED_TRACE(std::string(f.name) + " / " + thens[static_cast<int>(then)]);
            ASSERT_TRUE(freshDay());
            sim::ColibriFolderPeer kasa(scratch.path() / ("kasa" + std::to_string(++number)),
                                        f.fault == Fault::NotRunning ? Mode::Leaves
                                        : f.fault == Fault::ThrownAway ? Mode::Drops
                                                                       : Mode::Prints);
            gui::ScriptedPrompt prompt;
            gui::ScopedPrompt usePrompt(prompt);
            // The user vouches that the register holds no open receipt (it keeps
            // none: a receipt goes whole) and issues the bills without one.
            prompt.onCall([&](const gui::ScriptedPrompt::Call &call) {
                if (call.kind != gui::ScriptedPrompt::Kind::Question)
                    return;
                if (call.text.find(cp852("možda je ostao otvoren")) != std::string::npos
                    || call.text.find(cp852("Izdati fiskalne isečke")) != std::string::npos) {
                    prompt.answer(std::string("Da"));
                } else {
                    ADD_FAILURE() << "a question the waiter was not expected to answer: " << call.text;
                    prompt.answer(std::string("Ne"));
                }
            });
            auto make = [&] {
                auto fp = std::make_unique<drivers::TFpColibri>();
                fp->Init({dravlink::Value(kasa.root().string()), dravlink::Value(), dravlink::Value(),
                          dravlink::Value(), dravlink::Value(false)});
                fp->Create();
                fp->Open();
                return fp;
            };

            const std::string first = firstBill();
            const std::filesystem::path inbox = kasa.root() / "Bon";
            const std::filesystem::path waiting = inbox / (first.substr(first.size() - 5) + ".bon");
            if (f.fault == Fault::NoInbox)
                std::filesystem::remove_all(inbox);
            if (f.fault == Fault::NameTaken)
                std::ofstream(waiting) << "100";
            if (f.fault == Fault::KilledAfterClaim)
                platform::killPointThrowsAt("claimed");
            bool firstTold = false;
            std::string second;
            bool secondTold = false;
            {
                auto fp = make();
                try {
                    if (!sell(*fp, first, Decimal(800), Decimal(1000)))
                        firstTold = toldSince(prompt, 0);
                } catch (const platform::KilledAt &) {
                    // The program died: the next sale is the restarted program's.
                    firstTold = true;
                    fp.reset();
                    platform::killPointThrowsAt("");
                    if (then == test::AfterFault::NextSale)
                        fp = make();
                }
                if (f.fault == Fault::NoInbox)
                    std::filesystem::create_directories(inbox);
                if (f.fault == Fault::NameTaken)
                    std::filesystem::remove(waiting);
                kasa.pump();
                if (fp && then == test::AfterFault::NextSale) {
                    second = secondBill();
                    const size_t mark = prompt.calls().size();
                    if (!sell(*fp, second, Decimal(900), Decimal(0)))
                        secondTold = toldSince(prompt, mark);
                    kasa.pump();
                }
                if (fp)
                    fp->Close();
            }
            recoverAfter(then, make);
            kasa.start();
            kasa.pump();

            const std::vector<test::BillRecord> bills = namedBills(prompt, first, firstTold || toldSince(prompt, 0),
                                                                   second, secondTold || toldSince(prompt, 0));
            printed += bills[0].state == "S" ? 1 : 0;
            expectNotCalledUnissued(prompt, bills);
            const std::vector<std::string> wrong =
                test::faultMatrixViolations(bills, test::deviceReceipts(kasa.receipts()));
            if (f.fault == Fault::ThrownAway) {
                // Nothing comes back from the register: the receipts handed over
                // count as printed.
                std::vector<std::string> expected;
                for (const test::BillRecord &b : bills)
                    expected.push_back(b.dokId + " marked printed, the device printed no whole receipt of it");
                EXPECT_EQ(wrong, expected);
            } else {
                for (const std::string &w : wrong)
                    ADD_FAILURE() << w;
            }
            EXPECT_TRUE(kasa.bad().empty()) << testing::PrintToString(kasa.bad());
            EXPECT_EQ(prompt.unanswered(), 0);
        }
    }
    EXPECT_GT(printed, cases / 3);
}
