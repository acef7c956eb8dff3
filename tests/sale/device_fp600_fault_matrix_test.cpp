// The fault matrix of the FP-600 family (FP-600, FP-550, DP-25) against its
// simulator: each receipt step with each fault, then the next sale, a restart,
// or a crash inside the recovery; the database must agree with the device.

#include "fault_matrix_session.h"

#include "gui/scripted_prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;

namespace {

// The receipt steps as the FP family's commands: the article programmed, the
// opening, the second line, the amount due (the first state question is the
// one before the claim), the card payment and the close.
const std::vector<test::FaultStep> Fp600Steps = {
    {"programming", "%s:107@1"}, {"opening", "%s:48@1"},  {"line", "%s:52@2"},
    {"subtotal", "%s:76@2"},     {"payment", "%s:53@1"},  {"close", "%s:56@1"},
};
// "late": the reply comes a second after the command, when the driver has given
// up on it (on the test's clock it waits about 0.6 s for real) and waits for the
// next command's reply.
const std::vector<std::string> Fp600Faults = {"silent", "late:1000", "garble", "nak", "paper"};

class SaleFp600FaultMatrix : public test::FaultMatrixSession
{
protected:
    template<typename Driver>
    static void openDriver(Driver &fp)
    {
        fp.Init({dravlink::Value(), dravlink::Value(), dravlink::Value(test::Fp600SimPeer::Port),
                 dravlink::Value(9600), dravlink::Value(false)});
        fp.Create();
        ASSERT_TRUE(fp.Open());
    }

    // One family's table: model is the simulator's, Driver the class the till uses.
    template<typename Driver>
    void runMatrix(const std::string &model)
    {
        std::vector<test::FaultCase> cases = test::faultCases(Fp600Steps, Fp600Faults);
        // A fault while programming stops the receipt before it is claimed: the
        // recovery finds nothing to pay, and a crash inside it is the plain restart.
        std::erase_if(cases, [](const test::FaultCase &c) {
            return c.step == "programming" && c.then == test::AfterFault::CrashInRecovery;
        });
        test::PrintTally tally;
        for (const test::FaultCase &c : cases) {
            SCOPED_TRACE(model + ": " + c.name());
            ASSERT_TRUE(freshDay());
            test::Fp600SimPeer sim;
            ASSERT_TRUE(sim.start({"--model", model, "--fault", c.fault}));
            test::MatrixWaiter prompt;
            gui::ScopedPrompt usePrompt(prompt);

            auto make = [] {
                auto fp = std::make_unique<Driver>();
                openDriver(*fp);
                return fp;
            };
            // 1800.00: 1000 by card, 800 in cash.
            const std::string first = bill(test::FirstBillItems, "800", "1000");
            bool firstTold = false;
            const std::string second = sellCase(c.then, make, prompt, {first, Decimal(800), Decimal(1000)}, [&] {
                // 900.00 in cash.
                return CaseBill{bill(test::SecondBillItems, "900", "0"), Decimal(900), Decimal(0)};
            }, firstTold);
            recoverAfter(c.then, make);
            test::DeviceRecord device;
            device.closed = test::fp600Receipts(sim);
            device.leftOpen = leftOpen(make);
            judgeCase(c, prompt, first, second, device, tally);
            expectNotCalledUnissued(prompt, billRecords(first, false, second, false));
        }
        expectPrinting(tally, true);
    }
};

} // namespace

// Paper out at each step of a receipt, the recovery's own close included: the
// user is asked, puts paper in, and the bill ends printed once, with no word of
// a receipt not issued.
TEST_F(SaleFp600FaultMatrix, PaperAtEveryStep)
{
    struct PaperCase
    {
        const char *step;
        std::vector<std::string> faults;
        bool recovery; // settled by the restarted program's recovery
    };
    // The paper runs out at the step's command and is in again after one status query.
    const std::vector<PaperCase> steps = {
        {"opening", {"paper:48:1@1"}, false},
        {"line", {"paper:52:1@2"}, false},
        {"state question", {"paper:76:1@2"}, false},
        {"state question unanswered", {"paper:76@2"}, false},
        {"payment", {"paper:53:1@1"}, false},
        {"close", {"paper:56:1@1"}, false},
        // The card payment's reply lost: the restarted program's recovery pays the
        // rest in cash, and the paper runs out there.
        {"recovery's payment", {"silent:53@1", "paper:53:1@2"}, true},
        {"recovery's close", {"silent:53@1", "paper:56:1@1"}, true},
    };
    for (const char *model : {"fp600", "fp550", "dp25"}) {
        for (const PaperCase &c : steps) {
            SCOPED_TRACE(std::string(model) + ": paper out at the " + c.step);
            ASSERT_TRUE(freshDay());
            test::Fp600SimPeer sim;
            ASSERT_TRUE(sim.start(withFaults({"--model", model}, c.faults)));
            gui::ScriptedPrompt prompt;
            gui::ScopedPrompt usePrompt(prompt);
            int paperAsked = 0;
            prompt.onCall([&](const gui::ScriptedPrompt::Call &call) {
                if (call.kind != gui::ScriptedPrompt::Kind::Question)
                    return;
                if (call.text.find("Nema papira") != std::string::npos) {
                    ++paperAsked;
                    prompt.answer(std::string("Papir je zamenjen"));
                } else {
                    ADD_FAILURE() << "unexpected question: " << call.text;
                    prompt.answer(std::string("Ne"));
                }
            });
            auto make = [model] {
                std::unique_ptr<fiscal::TFpDriver> fp;
                if (std::string(model) == "fp550")
                    fp = std::make_unique<drivers::TFpGaleb>();
                else if (std::string(model) == "dp25")
                    fp = std::make_unique<drivers::TFpDp25>();
                else
                    fp = std::make_unique<drivers::TFp600>();
                openDriver(static_cast<drivers::TFp600 &>(*fp));
                return fp;
            };
            const std::string first = quickBill(test::FirstBillItems, "800", "1000");
            {
                const auto fp = make();
                sell(*fp, first, Decimal(800), Decimal(1000));
                fp->Close();
            }
            if (!c.recovery) {
                EXPECT_EQ(billRecord(first, false).state, "S") << "after the sale";
            }
            recoverAfter(test::AfterFault::Restart, make);
            const std::vector<test::BillRecord> bills = billRecords(first, !prompt.empty(), std::string(), false);
            const std::vector<test::DeviceReceipt> device = test::fp600Receipts(sim);
            expectAgreement(bills, device);
            EXPECT_EQ(bills[0].state, "S");
            EXPECT_EQ(device.size(), 1u);
            EXPECT_GE(paperAsked, c.step == std::string("state question unanswered") ? 0 : 1);
            for (const gui::ScriptedPrompt::Call &call : prompt.calls()) {
                EXPECT_EQ(call.text.find("nije izdat"), std::string::npos) << call.text;
                // The paper question is the one word of it: no error box besides.
                if (call.kind == gui::ScriptedPrompt::Kind::Message
                    && call.text.find("Fiskalni printer:") != std::string::npos) {
                    ADD_FAILURE() << "an error box with the paper question: " << call.text;
                }
            }
            EXPECT_EQ(prompt.mismatches(), 0);
        }
    }
}

namespace {

std::unique_ptr<fiscal::TFpDriver> familyDriver(const std::string &model)
{
    std::unique_ptr<fiscal::TFpDriver> fp;
    if (model == "fp550")
        fp = std::make_unique<drivers::TFpGaleb>();
    else if (model == "dp25")
        fp = std::make_unique<drivers::TFpDp25>();
    else
        fp = std::make_unique<drivers::TFp600>();
    fp->Init({dravlink::Value(), dravlink::Value(), dravlink::Value(test::Fp600SimPeer::Port), dravlink::Value(9600),
              dravlink::Value(false)});
    fp->Create();
    EXPECT_TRUE(fp->Open());
    return fp;
}

// The simulator's log up to the first receipt it closed.
std::vector<std::string> beforeFirstReceipt(const test::Fp600SimPeer &sim)
{
    std::vector<std::string> out;
    for (const std::string &line : sim.lines()) {
        if (line.starts_with("RECEIPT "))
            break;
        out.push_back(line);
    }
    return out;
}

size_t countStarting(const std::vector<std::string> &lines, const std::string &start)
{
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string &line) { return line.starts_with(start); }));
}

} // namespace

// A device replaced under the same till (or its article memory cleared), so the
// mirror claims articles it does not hold: between two bills (found when the
// next receipt begins) or at the second bill's opening (found by its refused
// line), in each way the device may refuse a line of an article it lacks. Each
// bill prints once and whole, with no box and no empty or partial receipt. The
// programming cut short by silence prints nothing twice: the bill is offered
// again and printed once.
TEST_F(SaleFp600FaultMatrix, ReplacedDevice)
{
    struct Case
    {
        const char *when;
        std::vector<std::string> faults;
        bool clean;      // no fault besides the replacement
        bool emptyAllowed; // the opening was taken before the programming failed
    };
    // Article frames (107): the first bill's three articles, the second's mirror
    // check, then its first programming, or the line's question and programming.
    const std::vector<Case> cases = {
        {"between two bills", {"replaced:56@1"}, true, false},
        {"at the second opening", {"replaced:48@2"}, true, false},
        {"between two bills, programming silent", {"replaced:56@1", "silent:107@5"}, false, false},
        {"at the second opening, programming silent", {"replaced:48@2", "silent:107@6"}, false, true},
        {"at the second opening, programming refused", {"replaced:48@2", "nak:107@6"}, false, true},
    };
    for (const char *model : {"fp600", "fp550", "dp25"}) {
        for (const char *reading : {"invalid", "mode", "nak"}) {
            for (const Case &c : cases) {
                SCOPED_TRACE(std::string(model) + ", unknown article as " + reading + ": replaced " + c.when);
                ASSERT_TRUE(freshDay());
                test::Fp600SimPeer sim;
                ASSERT_TRUE(sim.start(withFaults({"--model", model, "--unknown-article", reading}, c.faults)));
                test::MatrixWaiter prompt;
                gui::ScopedPrompt usePrompt(prompt);
                sellAcrossReplacement([model] { return familyDriver(model); }, prompt, c.clean, c.emptyAllowed,
                                      [&sim] { return test::fp600Receipts(sim); });
            }
        }
    }
}

// A line refused again after its article was programmed again stops the receipt:
// the article is programmed once more and the line sent twice, never on and on.
TEST_F(SaleFp600FaultMatrix, ALineIsSentAgainOnceAtMost)
{
    ASSERT_TRUE(freshDay());
    test::Fp600SimPeer sim;
    // The memory lost at the opening; the line sent again is refused as well.
    ASSERT_TRUE(sim.start(withFaults({"--model", "fp600"}, {"replaced:48@1", "nak:52@2"})));
    test::MatrixWaiter prompt;
    gui::ScopedPrompt usePrompt(prompt);
    const std::string first = quickBill(test::FirstBillItems, "800", "1000");
    {
        const auto fp = familyDriver("fp600");
        sell(*fp, first, Decimal(800), Decimal(1000));
        fp->Close();
    }
    const std::vector<std::string> sale = beforeFirstReceipt(sim);
    EXPECT_EQ(countStarting(sale, "52 "), 2u) << testing::PrintToString(sale);
    // Three articles programmed for the bill, the refused line's once more.
    EXPECT_EQ(countStarting(sale, "107 P"), 4u) << testing::PrintToString(sale);
}

// The session ends while the device prints the bill: the device's result is
// written on the session opened again.
TEST_F(SaleFp600FaultMatrix, SessionLostWhilePrinting)
{
    ASSERT_TRUE(freshDay());
    test::Fp600SimPeer sim;
    ASSERT_TRUE(sim.start({"--model", "fp600"}));
    expectPrintedThroughLostSession([] {
        auto fp = std::make_unique<drivers::TFp600>();
        openDriver(*fp);
        return fp;
    }, [&] { return test::fp600Receipts(sim); });
}

// The session ends inside the claim or inside the mirror's insert, before
// anything of the bill went to the device: the lost session's one box, no text
// that guesses at a cause (another till, an article without a tax group), and
// the bill, offered again at once, prints once.
TEST_F(SaleFp600FaultMatrix, ASessionLostBeforeTheReceiptIsToldOnce)
{
    struct Case
    {
        const char *where;
        const char *trigger; // the statement the session ends in, once
    };
    const std::vector<Case> cases = {
        {"the claim", "before update on kasa_dok for each row when (new.fp_stanje = 'U')"},
        {"the mirror's insert", "before insert on fp_artikli for each row"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(freshDay());
        ASSERT_TRUE(db->exec(std::string(
            "drop trigger if exists session_ends on kasa_dok; drop trigger if exists session_ends on fp_artikli;"
            "drop sequence if exists session_ends_once; create sequence session_ends_once;"
            "grant usage, update on sequence session_ends_once to public;"
            "create or replace function session_ends() returns trigger language plpgsql as $$ begin"
            " if nextval('session_ends_once') = 1 then perform pg_terminate_backend(pg_backend_pid());"
            " perform pg_sleep(5); end if; return new; end $$;"
            "create trigger session_ends ") + c.trigger + " execute function session_ends();"));
        test::Fp600SimPeer sim;
        ASSERT_TRUE(sim.start({"--model", "fp600"}));
        test::MatrixWaiter prompt;
        gui::ScopedPrompt usePrompt(prompt);
        boxes->clear();
        const std::string first = quickBill(test::FirstBillItems, "800", "1000");
        {
            drivers::TFp600 fp;
            openDriver(fp);
            sell(fp, first, Decimal(800), Decimal(1000));
            fp.Close();
        }
        ASSERT_TRUE(db->exec("drop trigger if exists session_ends on kasa_dok;"
                             " drop trigger if exists session_ends on fp_artikli;"));
        EXPECT_NE(value("select nextval('session_ends_once')::text;"), "1") << "the session did not end there";
        size_t lostBoxes = 0;
        for (const dravlink::host::MessageRecorder::Message &m : boxes->messages())
            lostBoxes += m.text.find("Veza sa bazom podataka") != std::string::npos ? 1 : 0;
        EXPECT_EQ(lostBoxes, 1u);
        for (const gui::ScriptedPrompt::Call &call : prompt.calls()) {
            if (call.kind == gui::ScriptedPrompt::Kind::Message) {
                ADD_FAILURE() << "a second text after the lost session: " << call.text;
            }
        }
        const std::vector<test::BillRecord> bills = billRecords(first, true, std::string(), false);
        expectAgreement(bills, test::fp600Receipts(sim));
        EXPECT_EQ(bills[0].state, "S");
    }
}

TEST_F(SaleFp600FaultMatrix, Fp600)
{
    runMatrix<drivers::TFp600>("fp600");
}

TEST_F(SaleFp600FaultMatrix, Fp550)
{
    runMatrix<drivers::TFpGaleb>("fp550");
}

TEST_F(SaleFp600FaultMatrix, Dp25)
{
    runMatrix<drivers::TFpDp25>("dp25");
}

TEST(FaultMatrixVerdict, NamesEachDisagreement)
{
    auto d = [](const char *text) { return Decimal::parse(text); };
    const test::BillRecord printed{"A", "S", d("1800"), d("800"), d("0"), d("1000"), false};
    const test::DeviceReceipt whole{d("1800"), d("1000"), d("0"), d("800")};
    EXPECT_TRUE(test::faultMatrixViolations({printed}, {whole}).empty());
    // Printed twice; printed in cash; marked printed with nothing printed.
    EXPECT_EQ(test::faultMatrixViolations({printed}, {whole, whole}).size(), 1u);
    EXPECT_EQ(test::faultMatrixViolations({printed}, {{d("1800"), d("0"), d("0"), d("1800")}}).size(), 1u);
    // Cash above the amount: the change goes back in cash, and the bill keeps the rest.
    EXPECT_TRUE(test::faultMatrixViolations({printed}, {{d("1800"), d("1000"), d("0"), d("1000")}}).empty());
    EXPECT_EQ(test::faultMatrixViolations({printed}, {{d("1800"), d("1200"), d("0"), d("1000")}}).size(), 1u);
    EXPECT_EQ(test::faultMatrixViolations({printed}, std::vector<test::DeviceReceipt>{}).size(), 1u);
    // Offered again after the device printed it; a partial receipt nobody checks;
    // a failure nobody was told of.
    EXPECT_EQ(test::faultMatrixViolations({{"A", "G", d("1800"), d("800"), d("0"), d("1000"), true}}, {whole}).size(),
              1u);
    EXPECT_EQ(test::faultMatrixViolations({{"A", "G", d("1800"), d("800"), d("0"), d("1000"), true}},
                                          {{d("300"), d("300"), d("0"), d("0")}})
                  .size(),
              1u);
    EXPECT_TRUE(test::faultMatrixViolations({{"A", "N", d("1800"), d("800"), d("0"), d("1000"), true}},
                                            {{d("300"), d("300"), d("0"), d("0")}})
                    .empty());
    EXPECT_EQ(test::faultMatrixViolations({{"A", "G", d("1800"), d("800"), d("0"), d("1000"), false}}, std::vector<test::DeviceReceipt>{}).size(), 1u);
}

// What the verdict asks of a bill left for checking and of the device at the end.
TEST(FaultMatrixVerdict, ChecksWhatIsLeftForChecking)
{
    auto d = [](const char *text) { return Decimal::parse(text); };
    auto bill = [&](const char *state, const char *device, bool told = true) {
        test::BillRecord b{"A", state, d("1800"), d("800"), d("0"), d("1000"), told};
        b.device = device;
        return b;
    };
    const test::DeviceReceipt whole{d("1800"), d("1000"), d("0"), d("800")};
    const test::DeviceReceipt inCash{d("1800"), d("0"), d("0"), d("1800")};
    const test::DeviceReceipt part{d("300"), d("300"), d("0"), d("0")};
    const test::DeviceReceipt partByCheque{d("300"), d("0"), d("300"), d("0")};
    const test::DeviceReceipt partByCard{d("1200"), d("1200"), d("0"), d("0")};
    struct Case
    {
        const char *what;
        test::BillRecord bill;
        test::DeviceRecord device;
        size_t wrong;
    };
    const std::vector<Case> cases = {
        {"unknown, printed whole as recorded", bill("N", "nepoznato"), {{whole}}, 0},
        {"unknown, printed whole in other kinds", bill("N", "nepoznato"), {{inCash}}, 1},
        {"a part as stated", bill("N", "zatvoren sa iznosom 300.00"), {{part}}, 0},
        {"a part as the turnover stated", bill("N", "promet uredjaja porastao za 300.00"), {{part}}, 0},
        {"a part other than stated", bill("N", "zatvoren sa iznosom 240.00"), {{part}}, 3},
        {"a part in a kind not recorded", bill("N", "zatvoren sa iznosom 300.00"), {{partByCheque}}, 1},
        {"a part above the recorded card", bill("N", "zatvoren sa iznosom 1200.00"), {{partByCard}}, 1},
        {"nothing on a device that shows it", bill("N", "nepoznato"), {}, 1},
        {"nothing on a device that cannot tell", bill("N", "nepoznato"), {{}, {}, false, false}, 0},
        {"the turnover moved by the device's own keys", bill("N", "promet uredjaja porastao za 2000.00"),
         {{}, {{d("2000"), d("0"), d("0"), d("2000")}}}, 0},
        {"a keyed receipt paid by card", bill("G", ""), {{}, {{d("300"), d("300"), d("0"), d("0")}}}, 1},
        {"a receipt left open", bill("S", ""), {{whole}, {}, true}, 1},
        {"left for checking, not named", bill("N", "nepoznato", false), {{whole}}, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(test::faultMatrixViolations({c.bill}, c.device).size(), c.wrong)
            << c.what << ": " << testing::PrintToString(test::faultMatrixViolations({c.bill}, c.device));
    // Offered again and shown a box, though not named: it is named when offered.
    test::BillRecord failed = bill("G", "", false);
    failed.shown = true;
    EXPECT_TRUE(test::faultMatrixViolations({failed}, test::DeviceRecord{}).empty());
}

// A bill left for checking may have printed: a message calling it not issued is a
// fault; one failed, or only left to be checked, is not.
TEST(FaultMatrixVerdict, ABillLeftForCheckingIsNeverCalledNotIssued)
{
    auto bill = [](const char *dokId, const char *state, const std::string &device = "nepoznato") {
        test::BillRecord b{dokId, state, Decimal(1800), Decimal(800), Decimal(0), Decimal(1000), true};
        b.device = device;
        return b;
    };
    const std::string notIssuedA = cp852("Stavka Espresso nije primljena.\r\nFiskalni račun A nije izdat.");
    struct Case
    {
        const char *what;
        test::BillRecord bill;
        std::vector<std::string> messages;
        size_t wrong;
    };
    const std::vector<Case> cases = {
        {"left for checking, called not issued", bill("A", "N"), {notIssuedA}, 1},
        {"failed, called not issued", bill("A", "G"), {notIssuedA}, 0},
        {"left for checking, another bill not issued", bill("B", "N"), {notIssuedA}, 0},
        {"left for checking, to be checked", bill("A", "N"), {cp852("Fiskalni račun A čeka proveru.")}, 0},
        {"refused, nothing of it sent", bill("A", "N", cp852("ništa")), {notIssuedA}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(test::calledNotIssued({c.bill}, c.messages).size(), c.wrong) << c.what;
}
