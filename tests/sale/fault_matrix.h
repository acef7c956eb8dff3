#pragma once

// The fault matrix of a driver family: each step of a receipt with each fault
// the device can show, followed by the next sale at once, a restart with the
// recovery, or a second crash inside the recovery; then the database compared
// with the device's own record of the receipts it closed.
//
// A family gives its steps (the fault option of each, "%s" for the fault's
// kind), the faults it can show, and a run that performs one case; faultCases
// makes the table, faultMatrixViolations judges one run.

#include "dravlink/decimal.h"

#include <string>
#include <vector>

namespace kelvora::test {

enum class AfterFault {
    NextSale,        // the next sale at once, no button pressed
    Restart,         // the program starts again and its recovery runs
    CrashInRecovery, // the recovery dies once after closing the device's receipt, then runs again
};

struct FaultCase
{
    std::string step;  // "opening"
    std::string fault; // the simulator's option, "silent:48@1"
    AfterFault then = AfterFault::NextSale;

    std::string name() const
    {
        static const char *const thens[] = {"next sale", "restart", "crash in recovery"};
        return step + " / " + fault + " / " + thens[static_cast<int>(then)];
    }
};

struct FaultStep
{
    const char *name;
    const char *option; // "%s:48@1"
};

// Every step with every fault kind, each followed in every way. A kind may carry
// its argument after a colon ("late:1000"): it goes after the step's command
// ("late:48:1000@1").
inline std::vector<FaultCase> faultCases(const std::vector<FaultStep> &steps, const std::vector<std::string> &kinds)
{
    std::vector<FaultCase> cases;
    for (const FaultStep &step : steps) {
        for (const std::string &kind : kinds) {
            const size_t colon = kind.find(':');
            std::string option = step.option;
            option.replace(option.find("%s"), 2, kind.substr(0, colon));
            if (colon != std::string::npos) {
                const size_t at = option.find('@');
                option.insert(at == std::string::npos ? option.size() : at, kind.substr(colon));
            }
            for (AfterFault then : {AfterFault::NextSale, AfterFault::Restart, AfterFault::CrashInRecovery})
                cases.push_back({step.name, option, then});
        }
    }
    return cases;
}

// A bill as the database holds it after the run.
struct BillRecord
{
    std::string dokId;
    std::string state; // fp_stanje
    dravlink::Decimal iznos, got, cek, kre;
    bool told = false; // a message followed its failure
};

// A receipt the device closed, from its own record (payments as taken: any
// change is still in the cash).
struct DeviceReceipt
{
    dravlink::Decimal total, card, cheque, cash;

    // The cash kept: change goes back in cash, as the bill records it.
    dravlink::Decimal cashKept() const
    {
        const dravlink::Decimal change = card + cheque + cash - total;
        return change > 0 ? cash - change : cash;
    }
};

// The receipts a device recorded, amounts in hundredths (total, card, cheque
// and cash of each), as the verdict takes them.
template<typename Receipt>
std::vector<DeviceReceipt> deviceReceipts(const std::vector<Receipt> &closed)
{
    auto dinars = [](long long hundredths) { return dravlink::Decimal(hundredths) / 100; };
    std::vector<DeviceReceipt> out;
    for (const Receipt &r : closed)
        out.push_back({dinars(r.total), dinars(r.card), dinars(r.cheque), dinars(r.cash)});
    return out;
}

// What is wrong with the run; empty when the database and the device agree.
inline std::vector<std::string> faultMatrixViolations(const std::vector<BillRecord> &bills,
                                                      const std::vector<DeviceReceipt> &device)
{
    std::vector<std::string> wrong;
    int partial = 0;
    for (const DeviceReceipt &r : device) {
        bool whole = r.total.isZero();
        for (const BillRecord &b : bills)
            whole = whole || r.total == b.iznos;
        partial += whole ? 0 : 1;
    }
    int incomplete = 0;
    for (const BillRecord &b : bills) {
        std::vector<const DeviceReceipt *> its;
        for (const DeviceReceipt &r : device)
            if (r.total == b.iznos)
                its.push_back(&r);
        if (its.size() > 1)
            wrong.push_back(b.dokId + " printed " + std::to_string(its.size()) + " times");
        if (b.state == "S") {
            if (its.empty())
                wrong.push_back(b.dokId + " marked printed, the device printed no whole receipt of it");
            else if (its[0]->card != b.kre || its[0]->cheque != b.cek || its[0]->cashKept() != b.got)
                wrong.push_back(b.dokId + " paid on the device in other kinds than recorded");
        } else if (b.state == "C" || b.state == "G") {
            if (!its.empty())
                wrong.push_back(b.dokId + " offered again although the device printed it");
        } else if (b.state == "N") {
            ++incomplete;
        } else {
            wrong.push_back(b.dokId + " left in state " + b.state);
        }
        if (b.state != "S" && !b.told)
            wrong.push_back(b.dokId + " not printed and nobody was told");
    }
    if (partial > incomplete)
        wrong.push_back("a partial receipt on the device belongs to no bill left for checking");
    return wrong;
}

} // namespace kelvora::test
