// The fault matrix of the PosNet printer against its simulator: each receipt
// step with each fault, then the next sale, a restart, or a crash inside the
// recovery; the database must agree with the printer's own record. The layout
// of the totals reply "$t" is not known: the simulator is run with each
// plausible one, and the driver must not rest on any.

#include "fault_matrix.h"
#include "sale_device_session.h"

#include "drivers/posnet_sim_peer.h"
#include "fiscal/fp_recovery.h"
#include "fiscal/screens/naplata.h"
#include "fiscal/placanje.h"
#include "gui/scripted_prompt.h"
#include "platform/kill_point.h"
#include "waiter/settle.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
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

// A waiter who wants the receipt out: no more waiting for a silent printer,
// paper put in when asked, every other question agreed to.
class WaiterAnswers : public gui::ScriptedPrompt
{
public:
    int question(QWidget *owner, const std::string &title, const std::string &text,
                 const std::vector<std::string> &buttons, int sysIcon) override
    {
        if (text.find("Sacekati jos") != std::string::npos)
            answer(std::string("Ne"));
        else if (text.find("Nema papira") != std::string::npos)
            answer(std::string("Papir je zamenjen"));
        else
            answer(std::string("Da"));
        return ScriptedPrompt::question(owner, title, text, buttons, sysIcon);
    }
};

class SalePosnetFaultMatrix : public test::SaleSilenceSession
{
protected:
    void SetUp() override
    {
        test::SaleSilenceSession::SetUp();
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
        platform::killPointThrowsAt("");
        test::SaleSilenceSession::TearDown();
    }

    void openDriver(drivers::TFpPosNet &fp)
    {
        fp.Init({dravlink::Value(), dravlink::Value(), dravlink::Value(test::PosNetSimPeer::Port),
                 dravlink::Value(19200), dravlink::Value(false)});
        fp.Create();
        ASSERT_TRUE(fp.Open());
    }

    std::string bill(const std::vector<test::OrderItem> &items, const char *got, const char *kre)
    {
        const std::string order = addOrder(1, 2, "01", items);
        return addReceipt(1, 2, "01", {order}, got, "0", kre, "0", true);
    }

    bool sell(fiscal::TFpDriver &fp, const std::string &dokId, const Decimal &got, const Decimal &kre)
    {
        return issueFiscalReceipt(fp, nullptr, dokId,
                                  fiscal::newPlacanje(got + kre, got, Decimal(0), kre)->GetData());
    }

    static std::vector<test::DeviceReceipt> deviceReceipts(const test::PosNetSimPeer &sim)
    {
        std::vector<test::DeviceReceipt> out;
        for (const std::string &line : sim.receipts()) {
            std::istringstream in(line);
            long long total = 0, lines = 0, card = 0, cheque = 0, cash = 0;
            std::string word;
            in >> total >> word >> lines >> word >> card >> word >> cheque >> word >> cash;
            auto dinars = [](long long h) { return Decimal(h) / 100; };
            out.push_back({dinars(total), dinars(card), dinars(cheque), dinars(cash)});
        }
        return out;
    }

    test::BillRecord record(const std::string &dokId, bool told)
    {
        test::BillRecord b;
        b.dokId = dokId;
        b.state = value("select coalesce(fp_stanje, '-') from kasa_dok where dokid='" + dokId + "';");
        b.iznos = Decimal::parse(value("select iznos::text from kasa_dok where dokid='" + dokId + "';"));
        b.got = Decimal::parse(value("select pl_got::text from kasa_dok where dokid='" + dokId + "';"));
        b.cek = Decimal::parse(value("select (pl_cek+pl_ost)::text from kasa_dok where dokid='" + dokId + "';"));
        b.kre = Decimal::parse(value("select pl_kre::text from kasa_dok where dokid='" + dokId + "';"));
        b.told = told;
        return b;
    }

    // mostPrinted: the printer really prints, most cases end with the bill
    // printed once; otherwise at least one does.
    void runMatrix(const std::string &layout, const std::vector<test::FaultCase> &cases, bool mostPrinted)
    {
        size_t printed = 0;
        for (const test::FaultCase &c : cases) {
            SCOPED_TRACE(layout + ": " + c.name());
            ASSERT_TRUE(run("delete from fp_artikli; update kasa_dok set stt=true where vd='258';"
                            " update kasa_dok set fp_stanje='S' where fp_stanje is not null;"));
            test::PosNetSimPeer sim;
            ASSERT_TRUE(sim.start({"--totals", layout, "--fault", simOption(c.fault)}));
            WaiterAnswers prompt;
            gui::ScopedPrompt usePrompt(prompt);

            // 1800.00: split 800 in cash and 1000 by card, or all of it in one kind.
            const Decimal got = c.step == "payment by card" ? Decimal(0) : c.step == "payment in cash" ? Decimal(1800)
                                                                                                      : Decimal(800);
            const Decimal kre = Decimal(1800) - got;
            const std::string first = bill({{"000001", 1, "2", "150.00"}, {"000015", 1, "1", "750.00"},
                                            {"000020", 1, "12.5", "60.00"}},
                                           got.toString(2).c_str(), kre.toString(2).c_str());
            bool firstTold = false;
            std::string second;
            {
                auto fp = std::make_unique<drivers::TFpPosNet>();
                openDriver(*fp);
                if (!sell(*fp, first, got, kre))
                    firstTold = !prompt.empty();
                if (c.then == test::AfterFault::NextSale) {
                    // 900.00 by card.
                    second = bill({{"000001", 1, "1", "150.00"}, {"000015", 1, "1", "750.00"}}, "0", "900");
                    sell(*fp, second, Decimal(0), Decimal(900));
                }
                fp->Close();
            }
            if (c.then == test::AfterFault::CrashInRecovery) {
                platform::killPointThrowsAt("recovery-closed");
                auto fp = std::make_unique<drivers::TFpPosNet>();
                openDriver(*fp);
                try {
                    fiscal::fpRecover(nullptr, *fp);
                } catch (const platform::KilledAt &) {
                }
                platform::killPointThrowsAt("");
                fp->Close();
            }
            if (c.then != test::AfterFault::NextSale) {
                auto fp = std::make_unique<drivers::TFpPosNet>();
                openDriver(*fp);
                fiscal::fpRecover(nullptr, *fp);
                fp->Close();
            }
            std::vector<test::BillRecord> bills = {record(first, firstTold || !prompt.empty())};
            printed += bills[0].state == "S" ? 1 : 0;
            if (!second.empty())
                bills.push_back(record(second, !prompt.empty()));
            for (const std::string &wrong : test::faultMatrixViolations(bills, deviceReceipts(sim)))
                ADD_FAILURE() << wrong;
            // Nothing is judged by the totals reply, whatever its layout.
            const std::vector<std::string> codes = sim.codes();
            EXPECT_EQ(std::count(codes.begin(), codes.end(), "$t"), 0);
            EXPECT_EQ(prompt.mismatches(), 0);
        }
        EXPECT_GT(printed, mostPrinted ? cases.size() / 2 : 0);
    }

    QTimer acceptCorrection;
};

} // namespace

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
