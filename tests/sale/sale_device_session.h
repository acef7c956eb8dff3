#pragma once

// A waiter's session (test::SettleSession) with the simulated FP-600 on serial
// port 7: the driver opened on it and the device's day read back.

#include "fault_matrix.h"

#include "drivers/fp600_sim_peer.h"
#include "platform/device_wait.h"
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

// The receipts the simulated device closed, from its own record.
inline std::vector<DeviceReceipt> fp600Receipts(const Fp600SimPeer &sim)
{
    return deviceReceipts(sim.closedReceipts());
}

// The simulator is another process: a read waits for real until it answered or
// says it is idle (platform::FakeClock's peer); a reply held back on purpose
// still gets real time (20 ms a read) during the first seconds of a wait; after
// that the device counts as silent, and the rest of its 100 s limit passes
// without waiting for real.
class FastSilence : public platform::DeviceWaitHook
{
public:
    explicit FastSilence(platform::FakeClock &clock) : m_clock(clock) { m_clock.setRealWaitSlice(20); }

    void waiting(const std::string &, long long elapsedMs) override
    {
        if (elapsedMs > 3000)
            m_clock.setRealWaitSlice(0);
    }
    void waitEnded() override { m_clock.setRealWaitSlice(20); }

private:
    platform::FakeClock &m_clock;
};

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

    // A bill as the database holds it; told: a message followed its failure.
    static BillRecord billRecord(const std::string &dokId, bool told)
    {
        const std::string where = " from kasa_dok where dokid='" + dokId + "';";
        BillRecord b;
        b.dokId = dokId;
        b.state = value("select coalesce(fp_stanje, '-')" + where);
        b.iznos = dravlink::Decimal::parse(value("select iznos::text" + where));
        b.got = dravlink::Decimal::parse(value("select pl_got::text" + where));
        b.cek = dravlink::Decimal::parse(value("select (pl_cek+pl_ost)::text" + where));
        b.kre = dravlink::Decimal::parse(value("select pl_kre::text" + where));
        b.device = value("select coalesce(fp_uredjaj, '')" + where);
        b.told = told;
        return b;
    }
};

// The same where the device may fall silent: its waits pass quickly (FastSilence).
class SaleSilenceSession : public SaleDeviceSession
{
protected:
    void SetUp() override
    {
        SaleDeviceSession::SetUp();
        platform::setDeviceWaitHook(&fast);
    }
    void TearDown() override
    {
        platform::setDeviceWaitHook(nullptr);
        SaleDeviceSession::TearDown();
    }

    FastSilence fast{clock};
};

} // namespace kelvora::test
