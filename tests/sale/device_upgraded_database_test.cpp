// A database of the layout before each station had a till code, left with a receipt at
// each step of its issue against the simulated FP-600 (none, claimed, opened, after a
// line, paid, closed), then brought up to date by db/upgrade.sh (run twice) while the
// stations stood: the program's recovery and its next sale end each case exactly as the
// same case ends on a database that never needed the upgrade, and agree with the device.
//
// The earlier program left the same states at the same steps (claimed 'U' with the
// device's turnover and the moment, opened 'O'), but could not record whether a payment
// went out. Each case is driven on the device through today's program on a new database;
// the earlier database is given the bill and the state that program would have left.

#include "fault_matrix.h"
#include "sale_device_session.h"

#include "fiscal/fp_recovery.h"
#include "fiscal/placanje.h"
#include "gui/scripted_prompt.h"
#include "platform/kill_point.h"
#include "support/installed_database.h"
#include "waiter/settle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;

namespace {

struct Bill
{
    std::string dokId;
    Decimal got, kre;
};

// How a case ended: the bill's and the next sale's states, the device's receipts, what
// is wrong with them, and the raw boxes of the database shown.
struct Outcome
{
    std::string states;
    std::vector<test::DeviceReceipt> receipts;
    std::vector<std::string> wrong;
    std::string boxes;
};

class SaleUpgradedDatabase : public test::SaleSilenceSession
{
protected:
    void TearDown() override
    {
        platform::killPointThrowsAt("");
        test::SaleSilenceSession::TearDown();
    }

    // The session moves to a new copy of the template; connected unless it waits for an upgrade.
    void useDatabase(const std::string &templateName, bool connect)
    {
        setOPg(nullptr);
        if (pg)
            pg->disconnect();
        pg.reset();
        db = std::make_unique<test::TestDatabase>(templateName);
        ASSERT_TRUE(db->created());
        if (connect)
            connectSession();
    }
    void connectSession()
    {
        connectTill(db->conninfo("tovik"));
        logIn("01", "Marko ", cp852("Petrović"));
    }

    // 1800.00: 1000 by card, 800 in cash; the next sale 750.00 in cash (no part of the
    // first one's amount, so that the device's receipts tell whose each is).
    Bill firstBill()
    {
        const std::string order = addOrder(1, 2, "01", {{"000001", 1, "2", "150.00"}, {"000015", 1, "1", "750.00"},
                                                         {"000020", 1, "12.5", "60.00"}});
        return {addReceipt(1, 2, "01", {order}, "800", "0", "1000", "0", true), Decimal(800), Decimal(1000)};
    }
    Bill nextBill()
    {
        const std::string order = addOrder(1, 2, "01", {{"000015", 1, "1", "750.00"}});
        return {addReceipt(1, 2, "01", {order}, "750", "0", "0", "0", true), Decimal(750), Decimal(0)};
    }

    static bool sell(fiscal::TFpDriver &fp, const Bill &b)
    {
        return issueFiscalReceipt(fp, nullptr, b.dokId,
                                  fiscal::newPlacanje(b.got + b.kre, b.got, Decimal(0), b.kre)->GetData());
    }

    // The receipt as far as the kill point on the device, the program dying right there.
    static void issueUntil(fiscal::TFpDriver &fp, const Bill &b, const std::string &step)
    {
        if (step.empty())
            return;
        platform::killPointThrowsAt(step);
        try {
            sell(fp, b);
            ADD_FAILURE() << b.dokId << " went past " << step;
        } catch (const platform::KilledAt &) {
        }
        platform::killPointThrowsAt("");
    }

    // One case: the receipt left at step, then (with earlier, the template of the earlier
    // layout) moved to an upgraded database of that layout, then the recovery and the next sale.
    Outcome run(const std::string &step, const std::string *earlier)
    {
        Outcome outcome;
        test::Fp600SimPeer sim;
        EXPECT_TRUE(sim.start());
        gui::ScriptedPrompt prompt;
        gui::ScopedPrompt usePrompt(prompt);
        for (int i = 0; i < 20; ++i)
            prompt.answer(std::string("Da"));

        useDatabase("kelvora_demo", true);
        Bill first = firstBill();
        Bill next = nextBill();
        {
            drivers::TFp600 fp;
            test::openFp600(fp);
            issueUntil(fp, first, step);
            fp.Close();
        }
        if (earlier) {
            // What the program left, in the statements that leave it in the earlier database
            // (through psql: the session's date style is the program's own).
            const std::string state =
                db->query("select format('update kasa_dok set fp_stanje=%L, fp_promet=%L, fp_pocetak=%L', fp_stanje,"
                      " fp_promet, fp_pocetak) from kasa_dok where dokid='" + first.dokId + "';");
            const std::string mirror =
                db->query("select coalesce(string_agg(format('insert into fp_artikli (naziv, sifra, plu, tarifa, jm, cena,"
                      " stt) values (%L, %L, %L, %L, %L, %L, %L);', naziv, sifra, plu, tarifa, jm, cena, stt), ''), '')"
                      " from fp_artikli;");
            useDatabase(*earlier, false);
            first = firstBill();
            next = nextBill();
            EXPECT_TRUE(db->exec(state + " where dokid='" + first.dokId + "';" + mirror));
            EXPECT_TRUE(test::upgradeDatabase(db->name()));
            EXPECT_TRUE(test::upgradeDatabase(db->name()));
            connectSession();
        }
        // The program starts again: its fiscal session's recovery, then the next sale.
        drivers::TFp600 fp;
        test::openFp600(fp);
        fiscal::fpRecover(nullptr, fp);
        sell(fp, next);
        fp.Close();

        std::vector<test::BillRecord> bills;
        for (const Bill *b : {&first, &next}) {
            bills.push_back(billRecord(b->dokId, !prompt.empty()));
            outcome.states += (outcome.states.empty() ? "" : "|") + bills.back().state;
        }
        outcome.receipts = test::fp600Receipts(sim);
        outcome.wrong = test::faultMatrixViolations(bills, outcome.receipts);
        outcome.boxes = shownBoxes();
        return outcome;
    }
};

std::string describe(const std::vector<test::DeviceReceipt> &receipts)
{
    std::string text;
    for (const test::DeviceReceipt &r : receipts)
        text += r.total.toString(2) + " (card " + r.card.toString(2) + ", cheque " + r.cheque.toString(2) + ", cash "
                + r.cash.toString(2) + ")\n";
    return text;
}

} // namespace

TEST_F(SaleUpgradedDatabase, AReceiptLeftAtEachStepEndsAsWithoutTheUpgrade)
{
    test::InstalledDatabase earlier(test::beforeTillCodesInstaller(), "demo");
    ASSERT_TRUE(earlier.created());
    const struct
    {
        const char *name;
        const char *killAt;
    } steps[] = {
        {"none", ""},       {"claimed", "claimed"}, {"opened", "opened"},
        {"after a line", "line"}, {"paid", "paid"}, {"closed", "closed"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        const Outcome without = run(step.killAt, nullptr);
        const Outcome upgraded = run(step.killAt, &earlier.name());
        EXPECT_EQ(upgraded.states, without.states);
        EXPECT_EQ(describe(upgraded.receipts), describe(without.receipts));
        // The next sale printed once, and nothing of the first twice.
        EXPECT_EQ(upgraded.states.substr(upgraded.states.size() - 1), "S");
        for (const Outcome *o : {&without, &upgraded}) {
            for (const std::string &wrong : o->wrong)
                ADD_FAILURE() << (o == &upgraded ? "upgraded: " : "without: ") << wrong;
            EXPECT_EQ(o->boxes, "");
        }
    }
}
