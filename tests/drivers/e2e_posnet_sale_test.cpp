// A waiter's sale in the built program on a real X display (Xvfb) with the
// PosNet serial driver on the simulated printer on a pseudo-terminal: the
// receipt's line and cash payment reach the printer and the document is marked
// printed.

#include "e2e_waiter_places.h"
#include "posnet_sim_peer.h"
#include "support/test_database.h"
#include "support/x_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using kelvora::gui::qtRect;
using kelvora::test::TestDatabase;

namespace {

using namespace kelvora::test::waiter_places;

class PosNetSale : public kelvora::test::ProgramOnX
{
protected:
    PosNetSale() : ProgramOnX(Screen) {}

    bool waitForQuery(const std::string &sql, const std::string &expected)
    {
        return waitWhileRunning([&] { return db.query(sql) == expected; }, 15000);
    }

    TestDatabase db{"kelvora_demo"};
    kelvora::test::PtySimPeer sim;
};

// The frames the printer received, each as hexadecimal bytes ("1B 50 ...").
bool received(const std::vector<std::string> &lines, const std::string &frame)
{
    return std::find(lines.begin(), lines.end(), "RX " + frame) != lines.end();
}

// Espresso at 150.00, quantity 1, tax group 3, unit "kom"; paid 150.00 in cash.
const std::string SaleLine = kelvora::test::hexFrame("*l", {{"Espresso" + std::string(22, ' '), '*'},
                                                            {"15000", '@'},
                                                            {"1000", '@'},
                                                            {"3", '^'},
                                                            {"0", '^'}});
const std::string CashPayment = kelvora::test::hexFrame("*e", {{"15000", '@'}, {"0", '@'}, {"0", '@'}});

} // namespace

TEST_F(PosNetSale, AWaiterSaleReachesThePrinter)
{
    KELVORA_REQUIRE_DB();
    // The printer keeps the computer's clock in Belgrade's time, as the till does,
    // so that the session may start; its terminal becomes serial port 9.
    const char *zone = std::getenv("TZ");
    const std::string previousZone = zone ? zone : "";
    ::setenv("TZ", "Europe/Belgrade", 1);
    const bool started = sim.startProgram(kelvora::test::PtySimPeer::builtProgram("posnet_sim"), 9, {});
    if (zone)
        ::setenv("TZ", previousZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    if (!started)
        GTEST_SKIP() << "posnet_sim is not built";
    ASSERT_TRUE(db.created());
    // Tickets go to a file standing for parallel port 1.
    ASSERT_TRUE(db.exec("update postavka set pos_driver='FpPosNet', pos_port=9, pos_speed=19200, "
                        "nfp_driver='NFEPSON', nfp_type='LPT', nfp_port=1;"));
    // The printer tells Belgrade's time; the till keeps the same zone, so the clocks agree.
    start(db.conninfo("tovik"), {{"XDG_RUNTIME_DIR", folder.path().string()},
                                 {"KELVORA_LPT1", folder.file("lpt1.txt")},
                                 {"TZ", "Europe/Belgrade"}});

    const std::string main = waitForWindow("^Zentaro");
    ASSERT_FALSE(main.empty()) << "no main window; " << windowList();
    ASSERT_TRUE(waitForFocus(main)) << windowList();
    ASSERT_TRUE(click(main, MainProdaja));
    const std::string login = waitForWindow("^Prijava Korisnika$");
    ASSERT_FALSE(login.empty()) << "no log-in; " << windowList() << log();
    ASSERT_TRUE(waitForFocus(login)) << windowList();
    ASSERT_TRUE(type("1111"));
    ASSERT_TRUE(key("Return"));
    const std::string panel = waitForWindow("^Radni panel konobara$");
    ASSERT_FALSE(panel.empty()) << "no waiter panel; " << windowList();
    ASSERT_TRUE(waitForFocus(panel)) << windowList();

    // Table 1, a new order, Espresso from the quick panel, End.
    ASSERT_TRUE(click(panel, table1Button()));
    ASSERT_TRUE(click(panel, PanelAdd));
    const std::string order = waitForWindow("^Prodaja$");
    ASSERT_FALSE(order.empty()) << "no order screen; " << windowList();
    ASSERT_TRUE(waitForFocus(order)) << windowList();
    ASSERT_TRUE(click(order, quickPanelButton(qtRect({4, 324}, {528, 184}, 512), {4, 108})));
    ASSERT_TRUE(click(order, quickPanelButton(qtRect({4, 4}, {528, 292}, 512), {4, 244})));
    ASSERT_TRUE(waitForQuery("select count(*) from kasa_stav;", "1")) << windowList();
    ASSERT_TRUE(key("End"));
    ASSERT_TRUE(waitForWindowGone("^Prodaja$")) << windowList();
    ASSERT_TRUE(waitForFocus(panel)) << windowList();

    // Pay it in cash: the fiscal receipt goes to the printer.
    ASSERT_TRUE(click(panel, PanelPay));
    const std::string payment = waitForWindow("^Naplata ra");
    ASSERT_FALSE(payment.empty()) << "no payment dialog; " << windowList();
    ASSERT_TRUE(waitForFocus(payment)) << windowList();
    ASSERT_TRUE(key("End"));
    ASSERT_TRUE(waitForWindowGone("^Naplata ra")) << windowList();
    ASSERT_TRUE(waitForQuery("select plu, cena from fp_artikli;", "1|150.00")) << windowList();
    ASSERT_TRUE(waitForQuery("select fp_stanje from kasa_dok where vd='255';", "S")) << windowList() << log();
    ASSERT_TRUE(waitForFocus(panel)) << windowList();
    const std::vector<std::string> lines = sim.lines();
    EXPECT_TRUE(received(lines, SaleLine));
    EXPECT_TRUE(received(lines, CashPayment));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string &l) { return l.starts_with("BAD"); }), 0);

    ASSERT_TRUE(click(panel, PanelZavrsi));
    ASSERT_TRUE(waitForWindowGone("^Radni panel konobara$")) << windowList();
    const std::string again = waitForWindow("^Prijava Korisnika$");
    ASSERT_FALSE(again.empty()) << windowList();
    ASSERT_TRUE(waitForFocus(again)) << windowList();
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(waitForWindowGone("^Prijava Korisnika$")) << windowList();
    ASSERT_TRUE(waitForFocus(main)) << windowList();
    ASSERT_TRUE(click(main, MainIzlaz));
    const std::optional<int> status = waitForProgramExit(15000);
    ASSERT_TRUE(status.has_value()) << "the program did not end; " << windowList();
    EXPECT_EQ(*status, 0) << log();
    EXPECT_EQ(db.query("select count(*) from kasa_dok where vd='255';"), "1");
}
