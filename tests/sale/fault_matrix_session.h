#pragma once

// What the fault matrices' fixtures share: the bills of a case, the sale, the
// restarted program's recovery, and the verdict of the database against the
// device. Each family keeps its steps, its faults and its device's peer.

#include "fault_matrix.h"
#include "sale_device_session.h"

#include "core/codepage.h"
#include "fiscal/fp_recovery.h"
#include "fiscal/placanje.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"
#include "platform/device_wait.h"
#include "platform/kill_point.h"
#include "waiter/settle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kelvora::test {

// A waiter who wants the receipt out and knows the questions a receipt may
// bring: no more waiting for a silent device, paper put in when asked, the
// device's open receipt closed, the bills without a receipt issued. Any other
// question is answered "Da" and kept in unexpected().
class MatrixWaiter : public gui::ScriptedPrompt
{
public:
    // A further question the family's device may ask (text found in it) and its answer.
    void expect(std::string text, std::string caption) { m_known.emplace_back(std::move(text), std::move(caption)); }

    int question(QWidget *owner, const std::string &title, const std::string &text,
                 const std::vector<std::string> &buttons, int sysIcon) override
    {
        std::string caption;
        for (const auto &[known, reply] : m_known)
            if (caption.empty() && text.find(known) != std::string::npos)
                caption = reply;
        if (caption.empty()) {
            m_unexpected.push_back(text);
            caption = "Da";
        }
        answer(caption);
        return ScriptedPrompt::question(owner, title, text, buttons, sysIcon);
    }

    const std::vector<std::string> &unexpected() const { return m_unexpected; }

private:
    std::vector<std::pair<std::string, std::string>> m_known = {
        {"Sacekati jos", "Ne"},
        {"Nema papira", "Papir je zamenjen"},
        {"Postoji otvoren fiskalni", "Da"},
        {cp852("Izdati fiskalne isečke"), "Da"},
    };
    std::vector<std::string> m_unexpected;
};

// Ends the till's database session from another one, as a restarted server
// would, at the first wait for the device after the bill's payment went to it
// (its record says so): the device prints while the session is gone. Installed
// for its life in front of the device waits' hook that was there.
class SessionEndsWhilePrinting : public platform::DeviceWaitHook
{
public:
    SessionEndsWhilePrinting(const std::string &adminConninfo, const dravlink::TDravlinkPtr &till, std::string dokId)
        : m_admin(dravlink::TDravlink::New())
        , m_pid(std::to_string(till->backendPID()))
        , m_dokId(std::move(dokId))
        , m_inner(platform::deviceWaitHook())
    {
        EXPECT_TRUE(m_admin->connect(adminConninfo));
        platform::setDeviceWaitHook(this);
    }
    ~SessionEndsWhilePrinting() override
    {
        platform::setDeviceWaitHook(m_inner);
        m_admin->disconnect();
    }

    void waiting(const std::string &what, long long elapsedMs) override
    {
        if (m_inner)
            m_inner->waiting(what, elapsedMs);
        if (m_ended)
            return;
        const std::string ended = dravlink::PGGET(m_admin, dravlink::Value(
            "select 'ended' from kasa_dok where dokid='" + m_dokId + "' and fp_placanje is not null"
            " and pg_terminate_backend(" + m_pid + ");")).toText();
        if (ended != "ended")
            return;
        m_ended = true;
        // Gone before the driver goes on, so that its next statement meets the lost session.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (dravlink::PGGET(m_admin, dravlink::Value("select count(*) from pg_stat_activity where pid=" + m_pid
                                                        + ";")).toText() != "0"
               && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void waitEnded() override
    {
        if (m_inner)
            m_inner->waitEnded();
    }

    bool ended() const { return m_ended; }

private:
    dravlink::TDravlinkPtr m_admin;
    std::string m_pid;
    std::string m_dokId;
    platform::DeviceWaitHook *m_inner;
    bool m_ended = false;
};

// The first bill of a case: 1800.00 in three lines.
inline const std::vector<OrderItem> FirstBillItems = {
    {"000001", 1, "2", "150.00"}, {"000015", 1, "1", "750.00"}, {"000020", 1, "12.5", "60.00"}};
// The next sale's bill: 900.00 in two lines.
inline const std::vector<OrderItem> SecondBillItems = {{"000001", 1, "1", "150.00"}, {"000015", 1, "1", "750.00"}};

// Session: SaleSilenceSession, or SaleDeviceSession where the device's waits
// pass on a clock of the test's own.
template<class Session>
class FaultMatrixSessionOf : public Session
{
protected:
    void TearDown() override
    {
        platform::killPointThrowsAt("");
        Session::TearDown();
    }

    // A simulator's options followed by "--fault" and each of faults.
    static std::vector<std::string> withFaults(std::vector<std::string> args, const std::vector<std::string> &faults)
    {
        for (const std::string &f : faults) {
            args.push_back("--fault");
            args.push_back(f);
        }
        return args;
    }

    // A new day on a new device: earlier bills settled, the mirror of its articles empty.
    bool freshDay() const
    {
        return this->run("delete from fp_artikli; update kasa_dok set stt=true where vd='258';"
                         " update kasa_dok set fp_stanje='S' where fp_stanje is not null;");
    }

    // A fiscal bill on table 1/2 of these items, paid as given.
    std::string bill(const std::vector<OrderItem> &items, const char *got, const char *kre)
    {
        const std::string order = this->addOrder(1, 2, "01", items);
        return this->addReceipt(1, 2, "01", {order}, got, "0", kre, "0", true);
    }

    // The same through the session's own connection: an order as the order screen
    // leaves it, made a receipt by porudzbina (addOrder and addReceipt run psql,
    // many times slower, which a long table cannot afford).
    std::string quickBill(const std::vector<OrderItem> &items, const char *got, const char *kre)
    {
        const std::string number = std::to_string(++quickOrders);
        const std::string key = "001258" + number;
        std::string sql;
        for (const OrderItem &i : items)
            sql += "insert into kasa_stav (kid,dokid,magacin,datum,sifra,tarifa,stopa,kol,cena,iznos,stt_rob) values "
                   "('001','" + key + "','001',current_date,'" + i.sifra + "'," + std::to_string(i.tarifa) + ",20,"
                   + i.kol + "," + i.cena + ",round(" + i.kol + "*" + i.cena + ",2),true);\n";
        sql += "insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,reon,sto,iznos,pl_got,pl_cek,pl_kre,pl_ost,"
               "stt_fp) select '001','001','258','" + number + "','001','S','01',1,2,t,0,0,0,t,false from (select "
               "coalesce(sum(iznos),0) as t from kasa_stav where kid='001' and dokid='" + key + "') s;";
        EXPECT_TRUE(this->run(sql));
        return this->value(std::string("select porudzbina('001','001',1,2,'01',") + got + ",0," + kre + ",0,'{\""
                           + key + "\"}',true);");
    }

    static bool sell(fiscal::TFpDriver &fp, const std::string &dokId, const dravlink::Decimal &got,
                     const dravlink::Decimal &kre)
    {
        return issueFiscalReceipt(fp, nullptr, dokId,
                                  fiscal::newPlacanje(got + kre, got, dravlink::Decimal(0), kre)->GetData());
    }

    // A bill of a case and how it is paid.
    struct CaseBill
    {
        std::string dokId;
        dravlink::Decimal got, kre;
    };

    // Sells the first bill on a driver of make()'s and, where the case goes on
    // at once, the bill next() makes then, on the same driver. Gives the second
    // bill's key, "" where none was sold; firstTold: the first failed and the
    // waiter was told; waits, when given: how long each sale took on the clock
    // in use, in milliseconds.
    template<typename Make, typename Next>
    static std::string sellCase(AfterFault then, Make make, const gui::ScriptedPrompt &prompt, const CaseBill &first,
                                Next next, bool &firstTold, std::vector<long long> *waits = nullptr)
    {
        auto fp = make();
        firstTold = false;
        platform::Clock &clock = platform::currentClock();
        platform::Clock::TimePoint started = clock.now();
        if (!sell(*fp, first.dokId, first.got, first.kre))
            firstTold = !prompt.empty();
        if (waits)
            waits->push_back(clock.elapsedMs(started));
        std::string second;
        if (then == AfterFault::NextSale) {
            const CaseBill b = next();
            second = b.dokId;
            started = clock.now();
            sell(*fp, b.dokId, b.got, b.kre);
            if (waits)
                waits->push_back(clock.elapsedMs(started));
        }
        fp->Close();
        return second;
    }

    // Runs the recovery as a restarted program does, after a crash inside it
    // when asked; each driver made by make(), opened.
    template<typename Make>
    static void recoverAfter(AfterFault then, Make make)
    {
        if (then == AfterFault::CrashInRecovery) {
            platform::killPointThrowsAt("recovery-closed");
            auto fp = make();
            try {
                fiscal::fpRecover(nullptr, *fp);
            } catch (const platform::KilledAt &) {
            }
            platform::killPointThrowsAt("");
            fp->Close();
        }
        if (then != AfterFault::NextSale) {
            auto fp = make();
            fiscal::fpRecover(nullptr, *fp);
            fp->Close();
        }
    }

    // The first bill and, where the case sold one, the second, as the database
    // holds them after the run.
    static std::vector<BillRecord> billRecords(const std::string &first, bool firstTold, const std::string &second,
                                               bool secondTold)
    {
        std::vector<BillRecord> bills = {Session::billRecord(first, firstTold)};
        if (!second.empty())
            bills.push_back(Session::billRecord(second, secondTold));
        return bills;
    }

    // Each disagreement between the database and the device, a failure of its own.
    static void expectAgreement(const std::vector<BillRecord> &bills, const DeviceRecord &device)
    {
        for (const std::string &wrong : faultMatrixViolations(bills, device))
            ADD_FAILURE() << wrong;
    }

    static void expectAgreement(const std::vector<BillRecord> &bills, const std::vector<DeviceReceipt> &closed)
    {
        for (const std::string &wrong : faultMatrixViolations(bills, closed))
            ADD_FAILURE() << wrong;
    }

    // A bill left for checking was never told, in any message, that it was not issued.
    static void expectNotCalledUnissued(const gui::ScriptedPrompt &prompt, const std::vector<BillRecord> &bills)
    {
        std::vector<std::string> messages;
        for (const gui::ScriptedPrompt::Call &call : prompt.calls())
            if (call.kind == gui::ScriptedPrompt::Kind::Message)
                messages.push_back(call.text);
        for (const std::string &wrong : calledNotIssued(bills, messages))
            ADD_FAILURE() << wrong;
    }

    // Judges one case: the bills as the database holds them (each non-printed
    // one named by a box), against the device's record; every question the
    // waiter did not expect; the first bill counted for the case's fault kind.
    // paperResumes: paper put in when asked lets the receipt go on.
    static void judgeCase(const FaultCase &c, const MatrixWaiter &prompt, const std::string &first,
                          const std::string &second, const DeviceRecord &device, PrintTally &tally,
                          bool paperResumes = true)
    {
        std::vector<BillRecord> bills = billRecords(first, told(prompt, first), second, told(prompt, second));
        for (BillRecord &b : bills)
            b.shown = !prompt.empty();
        tally.add(c.fault.substr(0, c.fault.find(':')), bills[0].state == "S",
                  bills[0].state == "S" || (bills.size() > 1 && bills[1].state == "S"));
        expectAgreement(bills, device);
        // Paper put in when asked: the receipt goes on and prints once.
        if (paperResumes && c.fault.starts_with("paper")) {
            EXPECT_EQ(bills[0].state, "S") << "after paper out and paper put in";
        }
        for (const std::string &question : prompt.unexpected())
            ADD_FAILURE() << "a question the waiter was not expected to answer: " << question;
        EXPECT_EQ(prompt.mismatches(), 0);
    }

    // The device really prints: each fault kind ends with the first bill printed
    // in most of its cases (most), or in one at least.
    static void expectPrinting(const PrintTally &tally, bool most)
    {
        for (const std::string &kind : tally.thin(most))
            ADD_FAILURE() << "the device hardly prints after " << kind;
    }

    // Sells a bill on a driver of make()'s while the till's session ends as the
    // device prints it: the bill ends printed, as the device's record (receipts())
    // shows it printed once, with the one box of the lost session and no message
    // that guesses at a cause.
    template<typename Make, typename Receipts>
    void expectPrintedThroughLostSession(Make make, Receipts receipts)
    {
        gui::ScriptedPrompt prompt;
        gui::ScopedPrompt usePrompt(prompt);
        const std::string dokId = quickBill(FirstBillItems, "800", "1000");
        bool ended = false;
        {
            SessionEndsWhilePrinting ends(this->db->conninfo("postgres"), this->pg, dokId);
            auto fp = make();
            sell(*fp, dokId, dravlink::Decimal(800), dravlink::Decimal(1000));
            fp->Close();
            ended = ends.ended();
        }
        const std::vector<DeviceReceipt> device = receipts();
        ASSERT_TRUE(ended) << "the session was not ended while the device printed";
        const std::vector<BillRecord> bills = billRecords(dokId, true, std::string(), false);
        expectAgreement(bills, device);
        EXPECT_EQ(bills[0].state, "S") << "the device printed it whole";
        EXPECT_EQ(device.size(), 1u);
        size_t lostBoxes = 0;
        for (const dravlink::host::MessageRecorder::Message &m : this->boxes->messages())
            lostBoxes += m.text.find("Veza sa bazom podataka") != std::string::npos ? 1 : 0;
        EXPECT_EQ(lostBoxes, 1u);
        for (const gui::ScriptedPrompt::Call &call : prompt.calls())
            ADD_FAILURE() << "a message after the lost session: " << call.text;
    }

    // Whether a box, after the bill's sale began, named the bill.
    static bool told(const gui::ScriptedPrompt &prompt, const std::string &dokId)
    {
        for (const gui::ScriptedPrompt::Call &call : prompt.calls())
            if (call.text.find(dokId) != std::string::npos)
                return true;
        return false;
    }

    // Whether the device holds an open receipt, asked through a driver of make()'s
    // whose own boxes are nobody's; false when it did not say.
    template<typename Make>
    static bool leftOpen(Make make)
    {
        gui::ScriptedPrompt quiet;
        gui::ScopedPrompt useQuiet(quiet);
        auto fp = make();
        const std::optional<fiscal::FpReceiptState> state = fp->RacunInfo();
        fp->Close();
        return state && state->lOpen;
    }

    // A device replaced between two bills or during the second: both sold on one
    // driver of make()'s, then, after a fault (not clean), the restarted
    // program's recovery. Each bill ends printed once and whole, with no partial
    // receipt and, where the opening was never taken before a failed programming
    // (not emptyAllowed), no empty one; no box at all where clean.
    template<typename Make>
    void sellAcrossReplacement(Make make, const MatrixWaiter &prompt, bool clean, bool emptyAllowed,
                               const std::function<std::vector<DeviceReceipt>()> &closed)
    {
        const std::string first = quickBill(FirstBillItems, "800", "1000");
        const std::string second = quickBill(SecondBillItems, "900", "0");
        {
            const auto fp = make();
            sell(*fp, first, dravlink::Decimal(800), dravlink::Decimal(1000));
            sell(*fp, second, dravlink::Decimal(900), dravlink::Decimal(0));
            fp->Close();
        }
        if (!clean)
            recoverAfter(AfterFault::Restart, make);
        DeviceRecord device;
        device.closed = closed();
        device.leftOpen = leftOpen(make);
        const std::vector<BillRecord> bills = billRecords(first, told(prompt, first), second, told(prompt, second));
        expectAgreement(bills, device);
        EXPECT_EQ(bills[0].state, "S");
        EXPECT_EQ(bills[1].state, "S");
        const auto whole = std::count_if(device.closed.begin(), device.closed.end(),
                                         [](const DeviceReceipt &r) { return !r.total.isZero(); });
        EXPECT_EQ(whole, 2);
        if (!emptyAllowed) {
            EXPECT_EQ(device.closed.size(), 2u) << "an empty fiscal receipt";
        }
        if (clean) {
            for (const gui::ScriptedPrompt::Call &call : prompt.calls())
                ADD_FAILURE() << "a box for a bill that printed: " << call.text;
        }
        for (const std::string &question : prompt.unexpected())
            ADD_FAILURE() << "an unexpected question: " << question;
        EXPECT_EQ(prompt.mismatches(), 0);
    }

    // The last order number quickBill took.
    int quickOrders = 500000;
};

using FaultMatrixSession = FaultMatrixSessionOf<SaleSilenceSession>;

} // namespace kelvora::test
