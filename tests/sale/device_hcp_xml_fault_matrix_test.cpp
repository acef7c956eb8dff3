// The fault matrix of the HCP printer service (TFpHcpBest) against its
// simulator: each request of a receipt with each fault, then the next sale, a
// restart, or a crash inside the recovery; the database must agree with the
// service's own record of the receipts it closed. The service's behaviour the
// driver cannot know beforehand (the shape of its replies, a lines document
// printed in part when the paper runs out) is run in each reading.

#include "fault_matrix_session.h"

#include "drivers/hcp_xml_sim_peer.h"
#include "gui/scripted_prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;

namespace {

// The receipt's requests: the first article programmed, the question whether a
// receipt is open (before the claim), the lines, the amount due, the payments
// and the question after them.
const std::vector<test::FaultStep> HcpXmlSteps = {
    {"programming", "%s:ARTICAL@1"}, {"device free", "%s:STANJE_RACUNA@1"}, {"lines", "%s:RACUN@1"},
    {"amount due", "%s:STANJE_RACUNA@2"}, {"payment", "%s:PLACANJE@1"},  {"closed", "%s:STANJE_RACUNA@3"},
};
// Silent, answered after the driver gave up, a damaged reply, a refusal, paper out.
const std::vector<std::string> HcpXmlFaults = {"silent", "late", "garble", "status", "paper"};
// Paper out at every request of the receipt and at the recovery's close: the
// payment refused first leaves the receipt open for the recovery to pay.
const std::vector<test::FaultStep> HcpXmlPaperSteps = [] {
    std::vector<test::FaultStep> steps = HcpXmlSteps;
    steps.push_back({"recovery's close", "%s:PLACANJE@2 status:PLACANJE:31@1"});
    return steps;
}();

// The waiter of the matrix who, asked for paper, puts it in the service.
class PaperWaiter : public test::MatrixWaiter
{
public:
    explicit PaperWaiter(const test::HcpXmlSimPeer &sim) : m_sim(sim) {}

    int question(QWidget *owner, const std::string &title, const std::string &text,
                 const std::vector<std::string> &buttons, int sysIcon) override
    {
        if (text.find("Nema papira") == std::string::npos)
            return MatrixWaiter::question(owner, title, text, buttons, sysIcon);
        m_sim.paperIn();
        // Paper put in ends the wait: a receipt asking on and on is a fault, not a waiter's patience.
        if (++m_asked > 3) {
            ADD_FAILURE() << "paper asked for again and again";
            answer("Odustani");
            return ScriptedPrompt::question(owner, title, text, buttons, sysIcon);
        }
        return MatrixWaiter::question(owner, title, text, buttons, sysIcon);
    }

    int asked() const { return m_asked; }

private:
    const test::HcpXmlSimPeer &m_sim;
    int m_asked = 0;
};

// The requests the service refused for paper.
int paperRefusals(const test::HcpXmlSimPeer &sim)
{
    const std::vector<std::string> log = sim.log();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string &line) {
        return line.starts_with("PAPER") && line != "PAPER IN";
    }));
}

class SaleHcpXmlFaultMatrix : public test::FaultMatrixSession
{
protected:
    // The driver waits for a whole reply at once: on the test clock that waits
    // for real until the service has answered or says it holds the reply back,
    // then one short slice, after which the rest of the limit passes at once. A
    // late reply comes after it (the simulator's default delay is three seconds).
    void SetUp() override
    {
        test::FaultMatrixSession::SetUp();
        platform::setDeviceWaitHook(nullptr);
        clock.setRealWaitSlice(20);
    }

    static std::unique_ptr<drivers::TFpHcpBest> openDriver(int port)
    {
        auto fp = std::make_unique<drivers::TFpHcpBest>();
        fp->Init({dravlink::Value(), dravlink::Value(), dravlink::Value(port), dravlink::Value(), dravlink::Value(false)});
        fp->Create();
        fp->Open();
        return fp;
    }

    static std::vector<test::DeviceReceipt> deviceReceipts(const test::HcpXmlSimPeer &sim)
    {
        static const std::regex shape("receipt \\d+ total=([-0-9.]+) G=([-0-9.]+) C=([-0-9.]+) K=([-0-9.]+)");
        std::vector<test::DeviceReceipt> out;
        for (const std::string &line : sim.receipts()) {
            std::smatch m;
            EXPECT_TRUE(std::regex_match(line, m, shape)) << line;
            if (m.size() == 5)
                out.push_back({Decimal::parse(m[1].str()), Decimal::parse(m[4].str()), Decimal::parse(m[3].str()),
                               Decimal::parse(m[2].str())});
        }
        return out;
    }

    // The service keeps no turnover: a message left for the administrator never
    // speaks of one.
    void expectHonestMessage(const std::string &dokId)
    {
        const std::string message = value("select coalesce(fp_poruka, '') from kasa_dok where dokid='" + dokId + "';");
        EXPECT_EQ(message.find("promet"), std::string::npos) << message;
    }

    std::string fpState(const std::string &dokId) const
    {
        return value("select coalesce(fp_stanje, '-') from kasa_dok where dokid='" + dokId + "';");
    }

    // One reading's table, each fault kind printing (most: in most of its
    // cases); gives how many first bills ended printed.
    size_t runMatrix(const std::vector<std::string> &reading, const std::vector<test::FaultStep> &steps,
                     const std::vector<std::string> &kinds, bool most, bool nextSaleOnly = false)
    {
        const std::vector<test::FaultCase> cases = test::faultCases(steps, kinds);
        size_t printed = 0;
        test::PrintTally tally;
        for (const test::FaultCase &c : cases) {
            if (nextSaleOnly && c.then != test::AfterFault::NextSale)
                continue;
            SCOPED_TRACE(testing::PrintToString(reading) + ": " + c.name());
            EXPECT_TRUE(freshDay());
            test::HcpXmlSimPeer sim;
            std::vector<std::string> args = reading;
            // A step may add a fault of its own after the case's.
            std::istringstream faults(c.fault);
            for (std::string fault; faults >> fault;)
                args.insert(args.end(), {"--fault", fault});
            if (!sim.start(args)) {
                ADD_FAILURE() << "hcp_xml_sim did not start";
                return printed;
            }
            PaperWaiter prompt(sim);
            gui::ScopedPrompt usePrompt(prompt);

            auto make = [&sim] { return openDriver(sim.port); };
            // 1800.00: 1000 by card, 800 in cash.
            const std::string first = quickBill(test::FirstBillItems, "800", "1000");
            bool firstTold = false;
            const std::string second = sellCase(c.then, make, prompt, {first, Decimal(800), Decimal(1000)}, [&] {
                // 900.00 in cash.
                return CaseBill{quickBill(test::SecondBillItems, "900", "0"), Decimal(900), Decimal(0)};
            }, firstTold);
            recoverAfter(c.then, make);
            test::DeviceRecord device;
            device.closed = deviceReceipts(sim);
            // Every bill is paid to the dinar: change on a receipt is a payment taken twice.
            for (const test::DeviceReceipt &r : device.closed)
                EXPECT_EQ((r.card + r.cheque + r.cash).toString(2), r.total.toString(2)) << "payments taken twice";
            device.leftOpen = leftOpen(make);
            // Lines printed before the paper ran out are completed only where the
            // service adds lines to an open receipt.
            const auto given = [&reading](const char *option) {
                return std::find(reading.begin(), reading.end(), option) != reading.end();
            };
            judgeCase(c, prompt, first, second, device, tally, !given("--partial") || given("--lines-join"));
            expectNotCalledUnissued(prompt, billRecords(first, false, second, false));
            // Every refusal for paper asked for paper, and nothing else did.
            EXPECT_EQ(prompt.asked(), paperRefusals(sim)) << testing::PrintToString(sim.log());
            printed += fpState(first) == "S" ? 1 : 0;
            for (const std::string &dokId : {first, second})
                if (!dokId.empty() && fpState(dokId) == "N")
                    expectHonestMessage(dokId);
        }
        expectPrinting(tally, most);
        return printed;
    }
};

} // namespace

// The session ends while the service prints the bill: the service's result is
// written on the session opened again.
TEST_F(SaleHcpXmlFaultMatrix, SessionLostWhilePrinting)
{
    ASSERT_TRUE(freshDay());
    test::HcpXmlSimPeer sim;
    ASSERT_TRUE(sim.start());
    expectPrintedThroughLostSession([&sim] { return openDriver(sim.port); }, [&] { return deviceReceipts(sim); });
}

TEST_F(SaleHcpXmlFaultMatrix, RepliesSideBySide)
{
    const size_t printed = runMatrix({}, HcpXmlSteps, HcpXmlFaults, true);
    // The service really prints: most cases end with the bill printed once.
    EXPECT_GT(printed, HcpXmlSteps.size() * HcpXmlFaults.size() * 3 / 2);
}

// The replies inside one document element change only how a reply is read: the
// faults that leave a reply to read (a refusal, paper out) and the damaged reply,
// each followed by the next sale alone (a restart reads the same replies).
TEST_F(SaleHcpXmlFaultMatrix, RepliesInsideOneElement)
{
    runMatrix({"--document", "ODGOVOR"}, HcpXmlSteps, {"garble", "status", "paper"}, true, true);
}

// Paper out at every request, the recovery's close included, whether the
// service refuses only what prints while the paper is out or every request.
TEST_F(SaleHcpXmlFaultMatrix, PaperOutAtEveryStep)
{
    for (const std::vector<std::string> &reading : {std::vector<std::string>{}, {"--paper-stops-all"}})
        runMatrix(reading, HcpXmlPaperSteps, {"paper"}, true);
}

// Paper out in the middle of a lines document leaves a part of the receipt open:
// only the lines document prints, so only its step differs. A service that adds
// lines to an open receipt takes the rest; one that does not leaves the part for
// the recovery.
TEST_F(SaleHcpXmlFaultMatrix, PaperOutInTheMiddleOfTheLines)
{
    for (const std::vector<std::string> &reading :
         {std::vector<std::string>{"--partial", "--lines-join"}, {"--partial", "--lines-join", "--paper-stops-all"}})
        runMatrix(reading, {{"lines", "%s:RACUN@1"}}, {"paper"}, true);
    runMatrix({"--partial"}, {{"lines", "%s:RACUN@1"}}, {"paper"}, false);
}

// Paper out in the middle of a payments document leaves the payments taken
// before it: the rest goes once paper is in, none twice, at the sale's payment
// and at the recovery's close.
TEST_F(SaleHcpXmlFaultMatrix, PaperOutInTheMiddleOfThePayments)
{
    const std::vector<test::FaultStep> steps = {HcpXmlPaperSteps[4], HcpXmlPaperSteps.back()};
    for (const std::vector<std::string> &reading :
         {std::vector<std::string>{"--partial-payments"}, {"--partial-payments", "--paper-stops-all"}})
        runMatrix(reading, steps, {"paper"}, true);
}
