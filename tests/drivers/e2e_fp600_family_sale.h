#pragma once

// A waiter's sale end to end with a driver of the FP-600 family on its
// simulator on a pseudo-terminal: the receipt's frames reach the device and the
// document is marked printed.

#include "e2e_waiter_sale.h"
#include "pty_sim_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace kelvora::test {

class Fp600FamilySale : public WaiterSaleOnX
{
protected:
    // The sale with the device of model on serial port 8 and posDriver naming its
    // driver; expected are frames ("<cmd> <data>") the device must have received.
    void sellOne(const std::string &model, const std::string &posDriver, const std::vector<std::string> &expected)
    {
        KELVORA_REQUIRE_DB();
        // The device and the till keep Belgrade's time, so the clocks agree.
        ::setenv("TZ", "Europe/Belgrade", 1);
        if (!sim.startProgram(PtySimPeer::builtProgram("fp600_sim"), 8, {"--model", model}))
            GTEST_SKIP() << "fp600_sim is not built";
        ASSERT_TRUE(db.created());
        ASSERT_TRUE(db.exec("update postavka set pos_driver='" + posDriver
                            + "', pos_port=8, nfp_driver='NFEPSON', nfp_type='LPT', nfp_port=1;"));
        startTill({{"TZ", "Europe/Belgrade"}});
        ASSERT_NO_FATAL_FAILURE(openPanel());
        ASSERT_NO_FATAL_FAILURE(sellEspressoInCash());
        ASSERT_TRUE(waitForQuery("select fp_stanje from kasa_dok where vd='255';", "S")) << windowList() << log();
        ASSERT_TRUE(waitForFocus(panel)) << windowList();
        const std::vector<std::string> lines = sim.lines();
        for (const std::string &frame : expected)
            EXPECT_NE(std::find(lines.begin(), lines.end(), frame), lines.end()) << frame;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string &l) { return l.starts_with("BAD"); }),
                  0);
        ASSERT_NO_FATAL_FAILURE(leaveAndExit());
    }

    PtySimPeer sim;
};

} // namespace kelvora::test
