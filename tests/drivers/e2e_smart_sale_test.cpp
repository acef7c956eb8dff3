// A waiter's sale in the built program on a real X display (Xvfb) with the Smart
// driver on the simulated device on a pseudo-terminal: the device learns the
// new article when it is sold, takes the cash payment and closes the receipt,
// and the document is marked printed.

#include "e2e_waiter_places.h"
#include "pty_sim_peer.h"
#include "support/test_database.h"
#include "support/x_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using kelvora::gui::qtRect;
using kelvora::test::TestDatabase;

namespace {

using namespace kelvora::test::waiter_places;

class SmartSale : public kelvora::test::ProgramOnX
{
protected:
    SmartSale() : ProgramOnX(Screen) {}

    bool waitForQuery(const std::string &sql, const std::string &expected)
    {
        return waitWhileRunning([&] { return db.query(sql) == expected; }, 15000);
    }

    TestDatabase db{"kelvora_demo"};
    kelvora::test::PtySimPeer sim;
};

// What the device did, as its log tells.
bool did(const std::vector<std::string> &lines, const std::string &event)
{
    return std::find(lines.begin(), lines.end(), event) != lines.end();
}

} // namespace

TEST_F(SmartSale, AWaiterSaleReachesTheDevice)
{
    KELVORA_REQUIRE_DB();
    // The device's terminal becomes serial port 9 (KELVORA_COM9) for the program.
    if (!sim.startProgram(kelvora::test::PtySimPeer::builtProgram("smart_sim"), 9, {}))
        GTEST_SKIP() << "smart_sim is not built";
    ASSERT_TRUE(db.created());
    // Tickets go to a file standing for parallel port 1.
    ASSERT_TRUE(db.exec("update postavka set pos_driver='FpSmart', pos_port=9, "
                        "nfp_driver='NFEPSON', nfp_type='LPT', nfp_port=1;"));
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

    // Pay it in cash: the fiscal receipt goes to the device.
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
    EXPECT_TRUE(did(lines, "DEFINE 1 ESPRESSO 15000 3"));
    EXPECT_TRUE(did(lines, "SALE 1 1,000 15000"));
    EXPECT_TRUE(did(lines, "CLOSED 150,00 150,00"));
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
