// A waiter's sale in the built program on a real X display (Xvfb) with the
// PosNet serial driver on the simulated printer on a pseudo-terminal: the
// receipt's line and cash payment reach the printer and the document is marked
// printed.

#include "e2e_waiter_sale.h"
#include "posnet_sim_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class PosNetSale : public kelvora::test::WaiterSaleOnX
{
protected:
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
    startTill({{"TZ", "Europe/Belgrade"}});
    ASSERT_NO_FATAL_FAILURE(openPanel());

    // Pay it in cash: the fiscal receipt goes to the printer.
    ASSERT_NO_FATAL_FAILURE(sellEspressoInCash());
    ASSERT_TRUE(waitForQuery("select fp_stanje from kasa_dok where vd='255';", "S")) << windowList() << log();
    ASSERT_TRUE(waitForFocus(panel)) << windowList();
    const std::vector<std::string> lines = sim.lines();
    EXPECT_TRUE(received(lines, SaleLine));
    EXPECT_TRUE(received(lines, CashPayment));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string &l) { return l.starts_with("BAD"); }), 0);

    ASSERT_NO_FATAL_FAILURE(leaveAndExit());
}
