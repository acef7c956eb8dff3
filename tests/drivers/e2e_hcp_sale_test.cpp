// A waiter's sale in the built program on a real X display (Xvfb) with the HCP
// serial driver on the simulated printer on a pseudo-terminal: the receipt's
// line and cash payment reach the printer and the document is marked printed.

#include "e2e_waiter_sale.h"
#include "pty_sim_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class HcpSale : public kelvora::test::WaiterSaleOnX
{
protected:
    kelvora::test::PtySimPeer sim;
};

// The frames the printer received, each as hexadecimal bytes ("02 09 30 ...").
bool received(const std::vector<std::string> &lines, const std::string &prefix)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.starts_with("RX " + prefix); });
}

// Sale of PLU 1, quantity 1.000, and a cash payment of 150.00 (15000 para).
const std::string SaleLine = "02 09 30 01 00 00 00 E8 03 00 00";
const std::string CashPayment = "02 0A 33 98 3A 00 00 00 00 00 00 00";

} // namespace

TEST_F(HcpSale, AWaiterSaleReachesThePrinter)
{
    KELVORA_REQUIRE_DB();
    // The printer keeps the computer's clock, so that the session may start; its
    // terminal becomes serial port 8 (KELVORA_COM8) for the program.
    if (!sim.startProgram(kelvora::test::PtySimPeer::builtProgram("hcp_sim"), 8, {}))
        GTEST_SKIP() << "hcp_sim is not built";
    ASSERT_TRUE(db.created());
    // Tickets go to a file standing for parallel port 1.
    ASSERT_TRUE(db.exec("update postavka set pos_driver='FpHcp', pos_port=8, "
                        "nfp_driver='NFEPSON', nfp_type='LPT', nfp_port=1;"));
    // The printer tells Belgrade's time; the till keeps the same zone, so the clocks agree.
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
