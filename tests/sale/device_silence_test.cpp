// A device that stops answering in the middle of a settlement or of a session's
// recovery, against the simulated FP-600 and a real database: the driver's
// communication message is the only message, nothing more is sent to the
// silent device, and the receipt is left as the device may hold it (failed
// before the claim, still being issued after it); once the device answers
// again the recovery finishes it.

#include "sale_device_session.h"

#include "fiscal/fp_recovery.h"
#include "fiscal/placanje.h"
#include "gui/scripted_prompt.h"
#include "waiter/settle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;

namespace {

class SaleSilence : public test::SaleSilenceSession
{
protected:
    // A fiscal receipt of 1800.00 on table 1/2, paid 1000 by card and 1000 in cash.
    std::string fiscalReceipt()
    {
        const std::string order = addOrder(
            1, 2, "01", {{"000001", 1, "2", "150.00"}, {"000015", 1, "1", "750.00"}, {"000020", 1, "12.5", "60.00"}});
        return addReceipt(1, 2, "01", {order}, "1000", "0", "1000", "0", true);
    }

    std::string state(const std::string &dokId) const
    {
        return value("select fp_stanje::text from kasa_dok where dokid='" + dokId + "';");
    }

    static std::vector<std::string> shown(const gui::ScriptedPrompt &prompt)
    {
        std::vector<std::string> out;
        for (const auto &call : prompt.calls())
            out.push_back(call.title + " " + call.text);
        return out;
    }

    static long long offFrames(const test::Fp600SimPeer &sim)
    {
        const std::vector<std::string> frames = sim.frames();
        return std::count(frames.begin(), frames.end(), "OFF");
    }
};

std::vector<std::string> noAnswerTo(const char *cmd)
{
    return {std::string("Greska [Fp600:") + cmd + "] (31) Uredjaj se ne odaziva"};
}

} // namespace

TEST_F(SaleSilence, ASettlementShowsOnlyTheCommunicationMessage)
{
    struct Case
    {
        const char *fault;
        const char *cmd;   // the command that got no answer
        const char *state; // the receipt's fiscal state afterwards
        const char *day = nullptr; // a device alive again: cash|card|cheque after the recovery
    } cases[] = {
        {"off:107@1", "107", "G"}, // programming an article
        {"off:110", "110", "G"},   // the turnover before the claim
        {"off:76@1", "76", "C"},   // whether a receipt is open, before the claim
        {"off:48", "48", "U"},     // opening
        {"off:52@2", "52", "O"},   // the second line
        {"off:76@2", "76", "O"},   // the amount due
        {"off:53@1", "53", "O"},   // the card payment
        // The device took the command, only its reply was lost.
        {"silent:53@1", "53", "O", "800.00|1000.00|0.00"},
        {"silent:56@1", "56", "O", "800.00|1000.00|0.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(run("delete from fp_artikli; update kasa_dok set fp_stanje='S' where fp_stanje is not null;"));
        test::Fp600SimPeer sim;
        ASSERT_TRUE(sim.start({"--fault", c.fault}));
        const std::string dokId = fiscalReceipt();
        drivers::TFp600 fp;
        test::openFp600(fp);
        gui::ScriptedPrompt prompt;
        gui::ScopedPrompt usePrompt(prompt);

        const bool printed = issueFiscalReceipt(fp, nullptr, dokId,
                                                fiscal::newPlacanje(Decimal(1800), Decimal(1000), Decimal(0),
                                                                    Decimal(1000))
                                                    ->GetData());
        EXPECT_FALSE(printed);
        EXPECT_EQ(state(dokId), c.state);
        EXPECT_EQ(shown(prompt), noAnswerTo(c.cmd));
        EXPECT_EQ(offFrames(sim), 0) << "nothing more is sent to a device that is off";
        if (c.day) {
            // The panel's button or the next session: printed once, paid as recorded.
            EXPECT_EQ(fiscal::fpRecover(nullptr, fp), fiscal::FpRecovery::Done);
            EXPECT_EQ(state(dokId), "S");
            EXPECT_EQ(test::fp600Day(fp), c.day);
            EXPECT_EQ(shown(prompt), noAnswerTo(c.cmd));
        }
        fp.Close();
    }
}

TEST_F(SaleSilence, ASessionsRecoveryShowsOnlyTheCommunicationMessage)
{
    struct Case
    {
        const char *fault;
        const char *cmd;
        bool sending; // a receipt left being issued
    } cases[] = {
        {"off:76@1", "76", false}, // the receipt open on the device
        {"off:110@1", "110", true}, // the turnover that tells whether it printed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(run("update kasa_dok set fp_stanje='S' where fp_stanje is not null;"));
        test::Fp600SimPeer sim;
        ASSERT_TRUE(sim.start({"--fault", c.fault}));
        const std::string dokId = fiscalReceipt();
        if (c.sending) {
            ASSERT_TRUE(run("update kasa_dok set fp_stanje='U', fp_promet=0 where dokid='" + dokId + "';"));
        }
        drivers::TFp600 fp;
        test::openFp600(fp);
        gui::ScriptedPrompt prompt;
        gui::ScopedPrompt usePrompt(prompt);

        EXPECT_EQ(fiscal::fpRecover(nullptr, fp), fiscal::FpRecovery::NoAnswer);
        EXPECT_EQ(shown(prompt), noAnswerTo(c.cmd));
        // Unanswered is not decided: the receipt waits for a device that answers.
        EXPECT_EQ(state(dokId), c.sending ? "U" : "C");
        EXPECT_EQ(offFrames(sim), 0);
        fp.Close();
    }
}
