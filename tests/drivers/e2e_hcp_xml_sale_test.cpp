// A waiter's sale in the built program on a real X display (Xvfb) with the HCP
// XML driver on the simulated printer service: the fiscal session reads the
// service's clock, and the receipt reaches the service whole.

#include "e2e_waiter_sale.h"
#include "hcp_xml_sim_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class HcpXmlSale : public kelvora::test::WaiterSaleOnX
{
protected:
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
    startTill();
    ASSERT_NO_FATAL_FAILURE(openPanel());

    // Pay it in cash: the fiscal receipt goes to the service.
    ASSERT_NO_FATAL_FAILURE(sellEspressoInCash());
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

    ASSERT_NO_FATAL_FAILURE(leaveAndExit());
}
