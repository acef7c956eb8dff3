// Two of this till's receipts left being issued at once (Sending or Opened),
// against the simulated FP-600: the recovery decides each from what the device
// shows (the older one's turnover against the next claim's start), books no
// device receipt on another bill, and a new receipt is claimed only once
// neither is being issued any more.

#include "core/codepage.h"
#include "fault_matrix.h"
#include "sale_device_session.h"

#include "fiscal/fp_recovery.h"
#include "fiscal/placanje.h"
#include "gui/scripted_prompt.h"
#include "platform/kill_point.h"
#include "waiter/settle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;

namespace {

// How a receipt went on the device before the crash that left it being issued.
enum class OnDevice {
    Nothing,   // claimed, nothing sent
    OpenEmpty, // opened, no line
    OpenLines, // opened with all its lines, not paid
    Whole,     // printed and closed
};

class SaleReceiptsInFlight : public test::SaleSilenceSession
{
protected:
    void TearDown() override
    {
        platform::killPointThrowsAt("");
        test::SaleSilenceSession::TearDown();
    }

    struct Bill
    {
        std::string dokId;
        Decimal got, kre;
    };

    Bill bill(const std::vector<test::OrderItem> &items, const char *got, const char *kre)
    {
        const std::string order = addOrder(1, 2, "01", items);
        return {addReceipt(1, 2, "01", {order}, got, "0", kre, "0", true), Decimal::parse(got), Decimal::parse(kre)};
    }

    static bool sell(fiscal::TFpDriver &fp, const Bill &b)
    {
        return issueFiscalReceipt(fp, nullptr, b.dokId,
                                  fiscal::newPlacanje(b.got + b.kre, b.got, Decimal(0), b.kre)->GetData());
    }

    // The receipt as far as `how` on the device, the program dying right there.
    static void issueUntil(fiscal::TFpDriver &fp, const Bill &b, OnDevice how)
    {
        static const char *const steps[] = {"", "opened", "before-payment", "closed"};
        if (how == OnDevice::Nothing)
            return;
        platform::killPointThrowsAt(steps[static_cast<int>(how)]);
        try {
            sell(fp, b);
            ADD_FAILURE() << b.dokId << " went further than it should";
        } catch (const platform::KilledAt &) {
        }
        platform::killPointThrowsAt("");
    }

    // As the crash left it: its state, the device's turnover when it was claimed,
    // and its claim minutes ago.
    bool leave(const Bill &b, const char *state, const std::optional<Decimal> &promet, int minutesAgo)
    {
        return run(std::string("update kasa_dok set fp_stanje='") + state
                   + "', fp_promet=" + (promet ? promet->toString(2) : std::string("null"))
                   + ", fp_pocetak=clock_timestamp() - interval '" + std::to_string(minutesAgo)
                   + " minutes' where dokid='" + b.dokId + "';");
    }
};

} // namespace

TEST_F(SaleReceiptsInFlight, EachIsDecidedFromTheDeviceAndNoneIsClaimedBesideThem)
{
    struct Case
    {
        const char *name;
        OnDevice older;
        const char *olderState;
        OnDevice newer;
        const char *newerState;
        const char *fault; // the simulator's fault option, "" none
        const char *after; // older|newer|next sale fiscal states in the end
    } table[] = {
        {"nothing of either", OnDevice::Nothing, "U", OnDevice::Nothing, "U", "", "S|S|S"},
        {"older printed, newer claimed", OnDevice::Whole, "O", OnDevice::Nothing, "U", "", "S|S|S"},
        {"older claimed, newer printed", OnDevice::Nothing, "U", OnDevice::Whole, "O", "", "S|S|S"},
        {"both printed", OnDevice::Whole, "O", OnDevice::Whole, "O", "", "S|S|S"},
        // The open receipt is the newer one's: the older one was paid whole before
        // the newer one was claimed.
        {"older printed, newer open", OnDevice::Whole, "O", OnDevice::OpenLines, "O", "", "S|S|S"},
        // The open receipt is the older one's, and the newer one's opening was
        // refused: its evidence is the turnover before the recovery paid anything.
        {"older open, newer claimed", OnDevice::OpenLines, "O", OnDevice::Nothing, "U", "", "S|S|S"},
        {"older open empty, newer claimed", OnDevice::OpenEmpty, "O", OnDevice::Nothing, "U", "", "S|S|S"},
        // The device refuses the payment: the older one stays being issued, and the
        // next sale is not claimed beside it.
        {"older open, its payment refused", OnDevice::OpenLines, "O", OnDevice::Nothing, "U", "nak:53", "O|G|C"},
    };
    // Each also with the recovery dying once right after it paid the open receipt.
    std::vector<std::pair<Case, bool>> cases;
    for (const Case &c : table)
        for (bool crash : {false, true})
            cases.emplace_back(c, crash);
    for (const auto &[c, crash] : cases) {
        SCOPED_TRACE(std::string(c.name) + (crash ? ", a crash inside the recovery" : ""));
        ASSERT_TRUE(run("delete from fp_artikli; update kasa_dok set stt=true where vd='258';"
                        " update kasa_dok set fp_stanje='S' where fp_stanje is not null;"));
        // The fault touches nothing before the recovery.
        test::Fp600SimPeer sim;
        ASSERT_TRUE(*c.fault ? sim.start({"--fault", c.fault}) : sim.start());
        gui::ScriptedPrompt prompt;
        gui::ScopedPrompt usePrompt(prompt);
        for (int i = 0; i < 20; ++i)
            prompt.answer(std::string("Da"));

        // 1800.00: 1000 by card, 800 in cash; 900.00 by card; 300.00 in cash.
        const Bill older = bill({{"000001", 1, "2", "150.00"}, {"000015", 1, "1", "750.00"},
                                 {"000020", 1, "12.5", "60.00"}},
                                "800", "1000");
        const Bill newer = bill({{"000001", 1, "1", "150.00"}, {"000015", 1, "1", "750.00"}}, "0", "900");
        const Bill next = bill({{"000001", 1, "2", "150.00"}}, "300", "0");
        {
            drivers::TFp600 fp;
            test::openFp600(fp);
            const std::optional<Decimal> olderStart = fp.Promet();
            issueUntil(fp, older, c.older);
            const std::optional<Decimal> newerStart = fp.Promet();
            issueUntil(fp, newer, c.newer);
            fp.Close();
            ASSERT_TRUE(olderStart && newerStart);
            ASSERT_TRUE(leave(older, c.olderState, olderStart, 2));
            ASSERT_TRUE(leave(newer, c.newerState, newerStart, 1));
        }
        // A new receipt cannot be claimed beside them.
        EXPECT_FALSE(fiscal::fpBeginReceipt(next.dokId, Decimal(0)));

        // The program starts again: its fiscal session's recovery, then the next sale.
        drivers::TFp600 fp;
        test::openFp600(fp);
        if (crash) {
            platform::killPointThrowsAt("recovery-closed");
            try {
                fiscal::fpRecover(nullptr, fp);
            } catch (const platform::KilledAt &) {
            }
            platform::killPointThrowsAt("");
        }
        fiscal::fpRecover(nullptr, fp);
        sell(fp, next);
        fp.Close();

        const std::string after = value("select string_agg(coalesce(fp_stanje, '-'), '|' order by dokid) from kasa_dok"
                                        " where dokid in ('" + older.dokId + "','" + newer.dokId + "','"
                                        + next.dokId + "')");
        EXPECT_EQ(after, c.after);
        if (std::string(c.after).find_first_of("UO") != std::string::npos) {
            // The waiter is told which receipt stands in the way of the next one.
            bool told = false;
            for (const gui::ScriptedPrompt::Call &call : prompt.calls())
                told = told || call.text.find(older.dokId + cp852(" se još izdaje; račun ") + next.dokId) != std::string::npos;
            EXPECT_TRUE(told);
            continue;
        }
        std::vector<test::BillRecord> bills;
        for (const Bill *b : {&older, &newer, &next})
            bills.push_back(billRecord(b->dokId, !prompt.empty()));
        for (const std::string &wrong : test::faultMatrixViolations(bills, test::fp600Receipts(sim)))
            ADD_FAILURE() << wrong;
    }
}
