// A waiter's sale in the built program on a real X display (Xvfb) with the HCP
// XML driver on the simulated printer service: the fiscal session reads the
// service's clock, and the receipt reaches the service whole.

#include "e2e_waiter_places.h"
#include "hcp_xml_sim_peer.h"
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

class HcpXmlSale : public kelvora::test::ProgramOnX
{
protected:
    HcpXmlSale() : ProgramOnX(Screen) {}

    bool waitForQuery(const std::string &sql, const std::string &expected)
    {
        return waitWhileRunning([&] { return db.query(sql) == expected; }, 15000);
    }

    TestDatabase db{"kelvora_demo"};
    kelvora::test::HcpXmlSimPeer sim;
};

} // namespace

TEST_F(HcpXmlSale, AWaiterSaleReachesTheService)
{
    KELVORA_REQUIRE_DB();
    // The service keeps the computer's clock, so that the session may start.
    if (!sim.start({"--clock", ""}))
        GTEST_SKIP() << "hcp_xml_sim is not built";
    ASSERT_TRUE(db.created());
    // Tickets go to a file standing for parallel port 1.
    ASSERT_TRUE(db.exec("update postavka set pos_driver='FpHcpBest', pos_ip='127.0.0.1', pos_port="
                        + std::to_string(sim.port) + ", nfp_driver='NFEPSON', nfp_type='LPT', nfp_port=1;"));
    start(db.conninfo("tovik"),
          {{"XDG_RUNTIME_DIR", folder.path().string()}, {"KELVORA_LPT1", folder.file("lpt1.txt")}});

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

    // Pay it in cash: the fiscal receipt goes to the service.
    ASSERT_TRUE(click(panel, PanelPay));
    const std::string payment = waitForWindow("^Naplata ra");
    ASSERT_FALSE(payment.empty()) << "no payment dialog; " << windowList();
    ASSERT_TRUE(waitForFocus(payment)) << windowList();
    ASSERT_TRUE(key("End"));
    ASSERT_TRUE(waitForWindowGone("^Naplata ra")) << windowList();
    ASSERT_TRUE(waitForQuery("select plu, cena from fp_artikli;", "1|150.00")) << windowList();
    ASSERT_TRUE(waitWhileRunning(
        [&] {
            const std::vector<std::string> state = sim.state();
            return std::find(state.begin(), state.end(), "line 1 1 150.00 1.000") != state.end();
        },
        15000))
        << windowList();
    ASSERT_TRUE(waitForFocus(panel)) << windowList();
    const std::vector<std::string> state = sim.state();
    EXPECT_NE(std::find(state.begin(), state.end(), "receipt 1 total=150.00 G=150.00 C=0.00 K=0.00"), state.end());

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
