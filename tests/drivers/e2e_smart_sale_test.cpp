// A waiter's sale in the built program on a real X display (Xvfb) with the Smart
// driver on the simulated device on a pseudo-terminal: the device learns the
// new article when it is sold, takes the cash payment and closes the receipt,
// and the document is marked printed.

#include "e2e_waiter_sale.h"
#include "pty_sim_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class SmartSale : public kelvora::test::WaiterSaleOnX
{
protected:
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
    startTill({{"TZ", "Europe/Belgrade"}});
    ASSERT_NO_FATAL_FAILURE(openPanel());

    // Pay it in cash: the fiscal receipt goes to the device.
    ASSERT_NO_FATAL_FAILURE(sellEspressoInCash());
    ASSERT_TRUE(waitForQuery("select fp_stanje from kasa_dok where vd='255';", "S")) << windowList() << log();
    ASSERT_TRUE(waitForFocus(panel)) << windowList();
    const std::vector<std::string> lines = sim.lines();
    EXPECT_TRUE(did(lines, "DEFINE 1 ESPRESSO 15000 3"));
    EXPECT_TRUE(did(lines, "SALE 1 1,000 15000"));
    EXPECT_TRUE(did(lines, "CLOSED 150,00 150,00"));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string &l) { return l.starts_with("BAD"); }), 0);

    ASSERT_NO_FATAL_FAILURE(leaveAndExit());
}
