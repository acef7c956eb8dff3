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
// Silent, answered after the driver gave up, a damaged reply, a refusal, paper
// out, the request neither done nor answered, and the service stopped from the
// request on (it runs again before the program restarts).
const std::vector<std::string> HcpXmlFaults = {"silent", "late", "garble", "status", "paper", "hang", "stop"};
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
        return runCases(reading, test::faultCases(steps, kinds), most, nextSaleOnly);
    }

    size_t runCases(const std::vector<std::string> &reading, const std::vector<test::FaultCase> &cases, bool most,
                    bool nextSaleOnly = false)
    {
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
            std::vector<long long> waits;
            const std::string second = sellCase(c.then, make, prompt, {first, Decimal(800), Decimal(1000)}, [&] {
                // 900.00 in cash.
                return CaseBill{quickBill(test::SecondBillItems, "900", "0"), Decimal(900), Decimal(0)};
            }, firstTold, &waits);
            // One wait per unanswered document: a sale waits out the service's
            // limit once, and a payment unanswered once more for the one question
            // whether the receipt closed (never for the payment sent again).
            const bool stopped = c.fault.starts_with("stop");
            const long long limit = drivers::TFpHcpBest::ReplyLimitMs;
            const long long most =
                (stopped && c.fault.find("PLACANJE") != std::string::npos ? 2 : 1) * limit + 10'000;
            for (long long wait : waits)
                EXPECT_LE(wait, most);
            // A service that stopped runs again, and the program is started again.
            if (stopped)
                sim.runAgain();
            recoverAfter(stopped && c.then == test::AfterFault::NextSale ? test::AfterFault::Restart : c.then, make);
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

// A service that takes the payment and never answers, twice: the sale waits its
// limit once and leaves the receipt to the next recovery, instead of sending the
// payment again at once and waiting as long once more. The restarted program's
// recovery meets the second (and dies after it), the next one pays.
TEST_F(SaleHcpXmlFaultMatrix, APaymentUnansweredIsNotSentAgainAtOnce)
{
    runCases({}, {{"payment", "hang:PLACANJE@1 hang:PLACANJE@2", test::AfterFault::CrashInRecovery}}, false);
}

// A printer replaced under the same till (or its article memory cleared), so the
// mirror claims articles it does not hold: between two bills (found when the next
// receipt begins) or at the second bill's lines, which the service refuses whole
// as "Nepostojeći artikal" (18). Each bill prints once and whole, with no box; the
// programming cut short by silence prints nothing twice: the bill is offered
// again and printed once.
TEST_F(SaleHcpXmlFaultMatrix, ReplacedPrinter)
{
    struct Case
    {
        const char *when;
        std::vector<std::string> faults;
        bool clean;
    };
    // The state is asked first as each bill begins (three times for the first);
    // the first bill programs three articles.
    const std::vector<Case> cases = {
        {"between two bills", {"replaced:STANJE_RACUNA@4"}, true},
        {"at the second bill's lines", {"replaced:RACUN@2"}, true},
        {"between two bills, programming silent", {"replaced:STANJE_RACUNA@4", "silent:ARTICAL@4"}, false},
        {"at the second bill's lines, programming silent", {"replaced:RACUN@2", "silent:ARTICAL@4"}, false},
    };
    // An empty memory's article list comes empty, or is refused as "Baza je prazna".
    for (const std::vector<std::string> &reading : {std::vector<std::string>{}, {"--empty-list-refused"}}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::PrintToString(reading) + ": replaced " + c.when);
            ASSERT_TRUE(freshDay());
            test::HcpXmlSimPeer sim;
            std::vector<std::string> args = reading;
            for (const std::string &fault : c.faults)
                args.insert(args.end(), {"--fault", fault});
            ASSERT_TRUE(sim.start(args));
            PaperWaiter prompt(sim);
            gui::ScopedPrompt usePrompt(prompt);
            // The lines go whole or not at all: never an empty receipt.
            sellAcrossReplacement([&sim] { return openDriver(sim.port); }, prompt, c.clean, false,
                                  [&sim] { return deviceReceipts(sim); });
        }
    }
}

// A lines document refused again after the articles were programmed again stops
// the receipt: the lines go twice, and once more when the bill is offered again
// (its articles held then), never on and on.
TEST_F(SaleHcpXmlFaultMatrix, LinesAreSentAgainOnceAtMost)
{
    ASSERT_TRUE(freshDay());
    test::HcpXmlSimPeer sim;
    ASSERT_TRUE(sim.start({"--fault", "replaced:RACUN@1", "--fault", "status:RACUN:18"}));
    PaperWaiter prompt(sim);
    gui::ScopedPrompt usePrompt(prompt);
    const std::string first = quickBill(test::FirstBillItems, "800", "1000");
    {
        const auto fp = openDriver(sim.port);
        sell(*fp, first, Decimal(800), Decimal(1000));
        fp->Close();
    }
    const std::vector<std::string> log = sim.log();
    const auto requests = [&log](const char *group, const char *what) {
        return std::count_if(log.begin(), log.end(), [&](const std::string &line) {
            return line.starts_with("REQ ") && line.find(group) != std::string::npos
                   && line.find(what) != std::string::npos;
        });
    };
    EXPECT_EQ(requests("<RACUN>", "BCR="), 3) << testing::PrintToString(log);
    // Three articles for the bill, each once more for the memory lost.
    EXPECT_EQ(requests("<ARTICAL>", "CMD='N'"), 6) << testing::PrintToString(log);
}
