#pragma once

// A waiter's session (test::SettleSession) with the simulated FP-600 on serial
// port 7: the driver opened on it and the device's day read back.

#include "drivers/fp600_sim_peer.h"
#include "waiter/settle_test_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvora::test {

inline void openFp600(drivers::TFp600 &fp)
{
    fp.Init({dravlink::Value(), dravlink::Value(), dravlink::Value(Fp600SimPeer::Port), dravlink::Value(9600),
             dravlink::Value(false)});
    fp.Create();
    ASSERT_TRUE(fp.Open());
}

// The device's day: cash, card and cheque taken (command 110).
inline std::string fp600Day(drivers::TFp600 &fp)
{
    if (!fp.device().Message("110"))
        return "no answer";
    const std::vector<dravlink::Value> f = fp.device().Extract({"N", "N", "N", "N", "N"});
    std::string text;
    for (size_t i = 0; i < 3 && i < f.size(); ++i)
        text += (i ? "|" : "") + (f[i].toNumber() / 100).toString(2);
    return text;
}

class SaleDeviceSession : public SettleSession
{
protected:
    void SetUp() override
    {
        SettleSession::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ensureQApplication();
        // The simulator is another process: let a reply take real time.
        clock.setRealWaitSlice(20);
    }

    // Statements and one-value queries through the session's own connection:
    // many times quicker than a psql run each.
    bool run(const std::string &sql) const { return pg->exec(sql); }
    static std::string value(const std::string &sql) { return dravlink::PGGET(dravlink::Value(sql)).toText(); }
};

} // namespace kelvora::test
