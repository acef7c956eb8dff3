// The fault matrix of the Smart driver against its simulator: each receipt step
// with each fault, then the next sale, a restart, or a crash inside the
// recovery; the database must agree with the device. The device cannot be asked
// whether a receipt is open: the waiter is asked instead, and answers as a
// careful waiter does, looking at the device.

#include "fault_matrix.h"
#include "sale_device_session.h"

#include "drivers/smart_sim_peer.h"
#include "fiscal/fp_recovery.h"
#include "fiscal/placanje.h"
#include "gui/scripted_prompt.h"
#include "platform/kill_point.h"
#include "waiter/settle.h"

#include <gtest/gtest.h>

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
const std::vector<std::string> SmartFaults = {"silent", "late", "garbage", "nak", "paper"};

// What the subtotal answers is not known; each reading of the simulator. Before
// the subtotal the readings do not differ, so only the steps from it on run
// against the other two.
const std::vector<std::string> SubtotalReadings = {"total", "empty", "locks"};
const size_t FirstStepAfterSubtotal = 4;

// Two careful waiters. Each looks at the device before saying it holds no open
// receipt; one leaves an open receipt for later and puts the bills without a
// fiscal receipt off, the other closes it with the device's own key and has them
// printed at once.
enum class Waiter { LeavesIt, ClosesIt };

struct SmartCase
{
    std::string step;
    std::string subtotal;
    std::vector<std::string> faults; // simulator options
    test::AfterFault then = test::AfterFault::NextSale;
    Waiter waiter = Waiter::LeavesIt;

    std::string name() const
    {
        static const char *const thens[] = {"next sale", "restart", "crash in recovery"};
        std::string text = step + " / ";
        for (const std::string &f : faults)
            text += f + " ";
        return text + "/ " + thens[static_cast<int>(then)] + " / subtotal " + subtotal
               + (waiter == Waiter::ClosesIt ? " / closes it by hand" : " / leaves it");
    }
};

std::vector<SmartCase> smartCases()
{
    std::vector<SmartCase> cases;
    for (const std::string &subtotal : SubtotalReadings) {
        for (size_t s = subtotal == "total" ? 0 : FirstStepAfterSubtotal; s < SmartSteps.size(); ++s) {
            for (const std::string &kind : SmartFaults) {
                std::vector<std::string> faults;
                std::istringstream in(SmartSteps[s].options);
                for (std::string option; in >> option;) {
                    option.replace(option.find("%s"), 2, kind);
                    faults.push_back(option);
                }
                for (test::AfterFault then :
                     {test::AfterFault::NextSale, test::AfterFault::Restart, test::AfterFault::CrashInRecovery}) {
                    // The recovery never sends this device anything, whatever its
                    // subtotal does: the crash inside it runs once, with the first reading.
                    if (then == test::AfterFault::CrashInRecovery && subtotal != SubtotalReadings.front())
                        continue;
                    for (Waiter waiter : {Waiter::LeavesIt, Waiter::ClosesIt})
                        cases.push_back({SmartSteps[s].name, subtotal, faults, then, waiter});
                }
            }
        }
    }
    return cases;
}

class SaleSmartFaultMatrix : public test::SaleSilenceSession
{
protected:
    void TearDown() override
    {
        platform::killPointThrowsAt("");
        test::SaleSilenceSession::TearDown();
    }

    static void openDriver(drivers::TFpSmart &fp)
    {
        fp.Init({dravlink::Value(), dravlink::Value(), dravlink::Value(test::SmartSimPeer::Port),
                 dravlink::Value(9600), dravlink::Value(false)});
        fp.Create();
        ASSERT_TRUE(fp.Open());
    }

    // A fiscal bill on table 1/2 of these items, paid as given: an order as the
    // order screen leaves it, made a receipt by porudzbina. Through the session's
    // own connection: a psql run each would take most of the matrix's time.
    std::string bill(const std::vector<test::OrderItem> &items, const char *got, const char *kre)
    {
        const std::string number = std::to_string(900000 + ++m_orders);
        const std::string key = "001258" + number;
        std::string sql;
        for (const test::OrderItem &i : items)
            sql += "insert into kasa_stav (kid,dokid,magacin,datum,sifra,tarifa,stopa,kol,cena,iznos,stt_rob) values "
                   "('001','" + key + "','001',current_date,'" + i.sifra + "'," + std::to_string(i.tarifa) + ",20,"
                   + i.kol + "," + i.cena + ",round(" + i.kol + "*" + i.cena + ",2),true);";
        sql += "insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,reon,sto,iznos,pl_got,pl_cek,pl_kre,pl_ost,"
               "stt_fp) select '001','001','258','" + number + "','001','S','01',1,2,t,0,0,0,t,false from (select "
               "coalesce(sum(iznos),0) as t from kasa_stav where kid='001' and dokid='" + key + "') s;";
        EXPECT_TRUE(run(sql));
        return value(std::string("select porudzbina('001','001',1,2,'01',") + got + ",0," + kre + ",0,'{\"" + key
                     + "\"}',true);");
    }

    static bool sell(fiscal::TFpDriver &fp, const std::string &dokId, const Decimal &got, const Decimal &kre)
    {
        return issueFiscalReceipt(fp, nullptr, dokId, fiscal::newPlacanje(got + kre, got, Decimal(0), kre)->GetData());
    }

    static std::vector<test::DeviceReceipt> deviceReceipts(const test::SmartSimPeer &sim)
    {
        std::vector<test::DeviceReceipt> out;
        for (const std::string &line : sim.receipts()) {
            std::istringstream in(line);
            long long total = 0, cash = 0, cheque = 0, card = 0;
            std::string word;
            in >> total >> word >> cash >> word >> cheque >> word >> card;
            auto dinars = [](long long para) { return Decimal(para) / 100; };
            out.push_back({dinars(total), dinars(card), dinars(cheque), dinars(cash)});
        }
        return out;
    }

    // Whether a message (not a question) named the bill.
    static bool told(const gui::ScriptedPrompt &prompt, const std::string &dokId)
    {
        for (const gui::ScriptedPrompt::Call &call : prompt.calls())
            if (call.kind == gui::ScriptedPrompt::Kind::Message && call.text.find(dokId) != std::string::npos)
                return true;
        return false;
    }

    test::BillRecord record(const std::string &dokId, bool wasTold)
    {
        test::BillRecord b;
        b.dokId = dokId;
        b.state = value("select coalesce(fp_stanje, '-') from kasa_dok where dokid='" + dokId + "';");
        b.iznos = Decimal::parse(value("select iznos::text from kasa_dok where dokid='" + dokId + "';"));
        b.got = Decimal::parse(value("select pl_got::text from kasa_dok where dokid='" + dokId + "';"));
        b.cek = Decimal::parse(value("select (pl_cek+pl_ost)::text from kasa_dok where dokid='" + dokId + "';"));
        b.kre = Decimal::parse(value("select pl_kre::text from kasa_dok where dokid='" + dokId + "';"));
        b.told = wasTold;
        return b;
    }

    // The careful waiter's answers, given as each question comes.
    static void answerAsWaiter(gui::ScriptedPrompt &prompt, const test::SmartSimPeer &sim, Waiter waiter)
    {
        prompt.onCall([&prompt, &sim, waiter](const gui::ScriptedPrompt::Call &call) {
            if (call.kind != gui::ScriptedPrompt::Kind::Question)
                return;
            if (call.text.find("mozda je ostao otvoren") != std::string::npos) {
                if (sim.receiptOpen() && waiter == Waiter::ClosesIt)
                    EXPECT_TRUE(sim.closeByHand());
                prompt.answer(std::string(sim.receiptOpen() ? "Ne" : "Da"));
            } else if (call.text.find("Izdati fiskalne isecke") != std::string::npos) {
                prompt.answer(std::string(waiter == Waiter::ClosesIt ? "Da" : "Ne"));
            } else {
                ADD_FAILURE() << "a question the waiter was not expected to answer: " << call.text;
                prompt.answer(std::string("Ne"));
            }
        });
    }

    int m_orders = 0;
};

} // namespace

TEST_F(SaleSmartFaultMatrix, EveryStepEveryFault)
{
    const std::vector<SmartCase> cases = smartCases();
    size_t printed = 0;
    for (const SmartCase &c : cases) {
        SCOPED_TRACE(c.name());
        ASSERT_TRUE(run("delete from fp_artikli; update kasa_dok set stt=true where vd='258';"
                        " update kasa_dok set fp_stanje='S' where fp_stanje is not null;"));
        test::SmartSimPeer sim;
        std::vector<std::string> args = {"--subtotal", c.subtotal};
        for (const std::string &f : c.faults) {
            args.push_back("--fault");
            args.push_back(f);
        }
        ASSERT_TRUE(sim.start(args));
        gui::ScriptedPrompt prompt;
        gui::ScopedPrompt usePrompt(prompt);
        answerAsWaiter(prompt, sim, c.waiter);

        // 1800.00: 800 in cash, 1000 by card.
        const std::string first = bill({{"000001", 1, "2", "150.00"}, {"000015", 1, "1", "750.00"},
                                        {"000020", 1, "12.5", "60.00"}},
                                       "800", "1000");
        std::string second;
        {
            auto fp = std::make_unique<drivers::TFpSmart>();
            openDriver(*fp);
            sell(*fp, first, Decimal(800), Decimal(1000));
            if (c.then == test::AfterFault::NextSale) {
                // 900.00 in cash.
                second = bill({{"000001", 1, "1", "150.00"}, {"000015", 1, "1", "750.00"}}, "900", "0");
                sell(*fp, second, Decimal(900), Decimal(0));
            }
            fp->Close();
        }
        if (c.then == test::AfterFault::CrashInRecovery) {
            platform::killPointThrowsAt("recovery-closed");
            auto fp = std::make_unique<drivers::TFpSmart>();
            openDriver(*fp);
            try {
                fiscal::fpRecover(nullptr, *fp);
            } catch (const platform::KilledAt &) {
            }
            platform::killPointThrowsAt("");
            fp->Close();
        }
        if (c.then != test::AfterFault::NextSale) {
            auto fp = std::make_unique<drivers::TFpSmart>();
            openDriver(*fp);
            fiscal::fpRecover(nullptr, *fp);
            fp->Close();
        }
        std::vector<test::BillRecord> bills = {record(first, told(prompt, first))};
        printed += bills[0].state == "S" ? 1 : 0;
        if (!second.empty())
            bills.push_back(record(second, told(prompt, second)));
        for (const std::string &wrong : test::faultMatrixViolations(bills, deviceReceipts(sim)))
            ADD_FAILURE() << wrong;
        // Whatever the first receipt left on the device, the waiter who closed it
        // gets the next bill printed, as a receipt of its own.
        if (c.then == test::AfterFault::NextSale && c.waiter == Waiter::ClosesIt)
            EXPECT_EQ(bills[1].state, "S") << testing::PrintToString(sim.lines());
        EXPECT_EQ(prompt.unanswered(), 0);
        EXPECT_EQ(prompt.mismatches(), 0);
    }
    // The device really prints. This device cannot confirm a receipt cut short
    // once its first line went: most first bills are left for the administrator,
    // and only those of which nothing reached the device are printed again.
    EXPECT_GT(printed, 0u);
}
