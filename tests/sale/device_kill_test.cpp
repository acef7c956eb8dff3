// A settlement killed at each of its steps, against the simulated FP-600 and a
// real database: the program is a child process in which the waiter settles a
// table on his panel and which ends dead at the step (KELVORA_KILL_AT); the
// device (the simulator) lives on, and the restarted program's recovery must
// leave no receipt lost, none printed twice and every payment in the kind the
// waiter took.

#include "fault_matrix.h"
#include "sale_device_session.h"

#include "fiscal/fp_recovery.h"
#include "fiscal/screens/naplata.h"
#include "gui/edit_number.h"
#include "gui/form_controls.h"
#include "gui/icon.h"
#include "gui/gui_harness.h"
#include "gui/img_button.h"
#include "gui/keys.h"
#include "gui/scripted_prompt.h"
#include "platform/kill_point.h"
#include "waiter/konobar.h"
#include "support/when_shown.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace kelvora;
using dravlink::Decimal;

namespace {

const char *const ChildVariable = "KELVORA_SALE_CHILD";
constexpr int Killed = 86; // the exit status of a kill point

void type(const std::string &text)
{
    for (char c : text)
        test::pressKeyOnFocus(static_cast<unsigned char>(c));
}

// The program: the waiter's panel with the driver on the simulator's port, on
// which he settles table 1/2. Runs only as the child the kill test starts.
class SaleChild : public test::SettleSession
{
protected:
    void SetUp() override
    {
        const char *conninfo = std::getenv(ChildVariable);
        if (!conninfo)
            GTEST_SKIP() << "runs as the kill test's child only";
        // The program's own application object, gone before the process ends: a
        // static one would outlive the input devices the keys were sent through.
        static int argc = 1;
        static char name[] = "kelvora";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        connectTill(conninfo);
        logIn("01", "Marko", "Petrovic");
    }
    void TearDown() override
    {
        test::SettleSession::TearDown();
        app.reset();
    }

    std::unique_ptr<QApplication> app;
};

class SaleKill : public test::SaleDeviceSession
{
protected:
    void SetUp() override
    {
        if (!KELVORA_KILL_POINTS)
            GTEST_SKIP() << "a build without kill points (KELVORA_KILL_POINTS=OFF)";
        test::SaleDeviceSession::SetUp();
    }

    // Runs the program until it ends or dies at the step; its exit status.
    int runProgram(const std::string &step)
    {
        std::error_code ec;
        const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        const std::string conninfo = db->conninfo("tovik");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv(ChildVariable, conninfo.c_str(), 1);
            // The program is one test of its own, whatever shard its parent runs.
            ::unsetenv("GTEST_SHARD_INDEX");
            ::unsetenv("GTEST_TOTAL_SHARDS");
            if (step.empty())
                ::unsetenv("KELVORA_KILL_AT");
            else
                ::setenv("KELVORA_KILL_AT", step.c_str(), 1);
            const std::string filter = "--gtest_filter=SaleChild.*";
            ::execl(self.c_str(), self.c_str(), filter.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status))
            std::fprintf(stderr, "the program ended by signal %d\n", WTERMSIG(status));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

} // namespace

TEST_F(SaleChild, SettleTableOnThePanel)
{
    drivers::TFp600 fp;
    test::openFp600(fp);
    gui::ScriptedPrompt prompt;
    gui::ScopedPrompt usePrompt(prompt);
    TKonobar panel;
    panel.Fp = &fp;
    panel.Create();
    panel.QryPor->set("KONOBAR", SysUsr()->get("Sifra"));

    bool settled = false;
    test::ModalWatchdog watchdog(60);
    test::whenActive<TKonobar>([&settled](TKonobar &p) {
        p.tableButton(1, 2)->click();
        // 1800.00: 1000 in cash (200 of it change) and 1000 by card, a fiscal receipt.
        test::whenActive<fiscal::TNaplata>([](fiscal::TNaplata &pay) {
            (void)QTest::qWaitFor([&pay] { return pay.EdtGot->hasFocus(); }, 2000);
            type("1000");
            test::pressKeyOnFocus(gui::key::F7);
            type("1000");
            test::pressKeyOnFocus(gui::key::End);
        });
        p.BtnPay->Activate({}, *p.BtnPay);
        settled = p.DsPor->Empty();
        p.Btn4->click();
    });
    panel.RunForm();
    fp.Close();
    EXPECT_TRUE(settled);
    // What the program said, for the parent's log.
    for (const gui::ScriptedPrompt::Call &call : prompt.calls())
        std::fprintf(stderr, "box: %s: %s\n", call.title.c_str(), call.text.c_str());
    for (const auto &m : boxes->messages())
        std::fprintf(stderr, "database: %s: %s\n", m.title.c_str(), m.text.c_str());
}

TEST_F(SaleKill, NoReceiptIsLostOrPrintedTwiceWhereverTheProgramDies)
{
    struct Case
    {
        const char *step;  // where the program dies ("": it does not)
        const char *state; // the receipt's fiscal state after the recovery, "-" no receipt
        const char *day;   // the device's cash|card|cheque
        bool orderOpen = false;
    } cases[] = {
        {"", "S", "800.00|1000.00|0.00"},
        {"porudzbina", "-", "0.00|0.00|0.00", true},
        {"receipt", "S", "800.00|1000.00|0.00"},
        {"programmed", "S", "800.00|1000.00|0.00"},
        {"claimed", "S", "800.00|1000.00|0.00"},
        // Opened and nothing more: closed empty, nothing of it stands, printed again.
        {"opened", "S", "800.00|1000.00|0.00"},
        // The device holds part of the receipt: closed with the card it was paid by, marked.
        {"line@1", "N", "0.00|300.00|0.00"},
        {"line@2", "N", "50.00|1000.00|0.00"},
        {"line@3", "S", "800.00|1000.00|0.00"},
        {"before-payment", "S", "800.00|1000.00|0.00"},
        {"paid", "S", "800.00|1000.00|0.00"},
        {"closed", "S", "800.00|1000.00|0.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("killed at ") + (*c.step ? c.step : "no step"));
        // A new device, and nothing left open from the case before.
        ASSERT_TRUE(run("delete from fp_artikli; update kasa_dok set stt=true where vd='258';"
                        " update kasa_dok set fp_stanje='S' where fp_stanje is not null;"));
        test::Fp600SimPeer sim;
        ASSERT_TRUE(sim.start());
        addOrder(1, 2, "01", {{"000001", 1, "2", "150.00"}, {"000015", 1, "1", "750.00"}, {"000020", 1, "12.5", "60.00"}});
        const std::string before = value("select coalesce(max(oid), 0)::text from kasa_dok where vd='255'");

        EXPECT_EQ(runProgram(c.step), *c.step ? Killed : 0);

        // The program starts again: its fiscal session settles what was left.
        drivers::TFp600 fp;
        test::openFp600(fp);
        gui::ScriptedPrompt prompt;
        gui::ScopedPrompt usePrompt(prompt);
        prompt.answer(std::string("Da"));
        EXPECT_EQ(fiscal::fpRecover(nullptr, fp), fiscal::FpRecovery::Done);

        EXPECT_EQ(value("select coalesce(string_agg(fp_stanje, ','), '-') from kasa_dok where vd='255' and oid>"
                        + before),
                  c.state);
        EXPECT_EQ(test::fp600Day(fp), c.day);
        // Nothing lost: an order not turned into a receipt is still open on its table.
        EXPECT_EQ(value("select count(*)::text from kasa_dok where vd='258' and not stt"), c.orderOpen ? "1" : "0");
        // The database against the device's own record: nothing printed twice, nothing
        // marked printed that the device did not print whole, and in the kinds recorded.
        std::vector<test::BillRecord> bills;
        const std::string receipt =
            value("select coalesce(max(dokid), '') from kasa_dok where vd='255' and oid>" + before);
        if (!receipt.empty())
            bills.push_back(billRecord(receipt, !prompt.empty()));
        for (const std::string &wrong : test::faultMatrixViolations(bills, test::fp600Receipts(sim)))
            ADD_FAILURE() << wrong;
        fp.Close();
    }
}
