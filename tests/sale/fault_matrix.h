#pragma once

// The fault matrix of a driver family: each step of a receipt with each fault
// the device can show, followed by the next sale at once, a restart with the
// recovery, or a second crash inside the recovery; then the database compared
// with the device's own record of the receipts it closed.
//
// A family gives its steps (the fault option of each, "%s" for the fault's
// kind), the faults it can show, and a run that performs one case; faultCases
// makes the table, faultMatrixViolations judges one run: each bill against the
// device's receipts (printed once, in its recorded kinds; a bill left for
// checking named by a message and holding what its record says, in no kind it
// did not record; none left for checking of which a device that can tell holds
// nothing), receipts of the device's own keys paid in cash alone, and nothing
// left open; PrintTally guards that the device really prints, kind by kind.

#include "core/codepage.h"
#include "dravlink/decimal.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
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
    bool told = false;  // a box named the bill
    bool shown = false; // a box was shown after its sale began
    std::string device; // fp_uredjaj: what the device is known to hold, for N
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

// What the device holds at the end of a run.
struct DeviceRecord
{
    std::vector<DeviceReceipt> closed;
    // Receipts sold on the device's own keys (not the program's).
    std::vector<DeviceReceipt> keyed;
    // A receipt stands open on the device.
    bool leftOpen = false;
    // The device shows whether it holds an open receipt, and prints only on the
    // program's payment: a bill of which it holds nothing is proven unprinted.
    bool provesUnprinted = true;
    // A receipt may have been closed on the device's own keys by a waiter, in
    // cash: a bill left for checking may then be paid in other kinds.
    bool closedByHand = false;
};

// The amount an N bill's record says the device holds: a receipt's total
// ("zatvoren sa iznosom X") or the turnover's move ("porastao za X").
inline std::optional<dravlink::Decimal> statedAmount(const std::string &device)
{
    const size_t at = device.find_last_of(' ');
    if (device.find("iznosom") == std::string::npos && device.find("porastao") == std::string::npos)
        return std::nullopt;
    const std::string number = device.substr(at + 1);
    if (!dravlink::Decimal::isNumber(number))
        return std::nullopt;
    return dravlink::Decimal::parse(number);
}

// What is wrong with the run; empty when the database and the device agree.
inline std::vector<std::string> faultMatrixViolations(const std::vector<BillRecord> &bills, const DeviceRecord &device)
{
    std::vector<std::string> wrong;
    auto kindsOf = [](const DeviceReceipt &r, const BillRecord &b) {
        return r.card == b.kre && r.cheque == b.cek && r.cashKept() == b.got;
    };
    // A part of a bill is paid in no kind the bill did not record, nor more in one than recorded.
    auto partKindsOf = [](const DeviceReceipt &r, const BillRecord &b) {
        return r.card <= b.kre && r.cheque <= b.cek && r.cashKept() <= b.got;
    };
    // Receipts of no bill's whole amount, each to be claimed by a bill left for checking.
    std::vector<const DeviceReceipt *> partial;
    for (const DeviceReceipt &r : device.closed) {
        bool whole = r.total.isZero();
        for (const BillRecord &b : bills)
            whole = whole || r.total == b.iznos;
        if (!whole)
            partial.push_back(&r);
    }
    for (const DeviceReceipt &r : device.keyed)
        if (r.card > 0 || r.cheque > 0)
            wrong.push_back("a receipt of the device's own keys was paid in a bill's kinds");
    for (const BillRecord &b : bills) {
        std::vector<const DeviceReceipt *> its;
        for (const DeviceReceipt &r : device.closed)
            if (r.total == b.iznos)
                its.push_back(&r);
        if (its.size() > 1)
            wrong.push_back(b.dokId + " printed " + std::to_string(its.size()) + " times");
        if (b.state == "S") {
            if (its.empty())
                wrong.push_back(b.dokId + " marked printed, the device printed no whole receipt of it");
            else if (!kindsOf(*its[0], b))
                wrong.push_back(b.dokId + " paid on the device in other kinds than recorded");
        } else if (b.state == "C" || b.state == "G") {
            if (!its.empty())
                wrong.push_back(b.dokId + " offered again although the device printed it");
        } else if (b.state == "N") {
            const std::optional<dravlink::Decimal> stated = statedAmount(b.device);
            const DeviceReceipt *part = nullptr;
            for (auto it = partial.begin(); it != partial.end(); ++it) {
                if (!stated || (*it)->total == *stated || !device.keyed.empty()) {
                    part = *it;
                    partial.erase(it);
                    break;
                }
            }
            if (!its.empty() && !kindsOf(*its[0], b) && !device.closedByHand)
                wrong.push_back(b.dokId + " left for checking, paid on the device in other kinds than recorded");
            if (part && !partKindsOf(*part, b) && !device.closedByHand)
                wrong.push_back(b.dokId + " left for checking, its part paid on the device in other kinds");
            const std::optional<dravlink::Decimal> held =
                part ? std::optional(part->total) : !its.empty() ? std::optional(its[0]->total) : std::nullopt;
            if (stated && device.keyed.empty() && held != stated && !(stated->isZero() && !held))
                wrong.push_back(b.dokId + " left for checking with " + stated->toString(2)
                                + ", the device holds " + (held ? held->toString(2) : std::string("nothing")) + " of it");
            if (!held && device.provesUnprinted && device.keyed.empty())
                wrong.push_back(b.dokId + " left for checking, the device proves nothing of it printed");
        } else {
            wrong.push_back(b.dokId + " left in state " + b.state);
        }
        // One left for checking is named; one offered again is named when it is offered.
        if (b.state == "N" && !b.told)
            wrong.push_back(b.dokId + " left for checking and no message named it");
        else if (b.state != "S" && !b.told && !b.shown)
            wrong.push_back(b.dokId + " not printed and nobody was told");
    }
    if (!partial.empty())
        wrong.push_back("a partial receipt on the device belongs to no bill left for checking");
    if (device.leftOpen)
        wrong.push_back("a receipt is left open on the device");
    return wrong;
}

// Each bill left for checking that one of the messages called not issued: it
// may have printed, in part or whole, and the two messages would contradict.
// One the device can never take (nothing of it sent) is truly not issued.
inline std::vector<std::string> calledNotIssued(const std::vector<BillRecord> &bills,
                                                const std::vector<std::string> &messages)
{
    std::vector<std::string> wrong;
    for (const BillRecord &b : bills) {
        if (b.state != "N" || b.device == cp852("ništa"))
            continue;
        const std::string notIssued = cp852("Fiskalni račun ") + b.dokId + " nije izdat.";
        for (const std::string &message : messages) {
            if (message.find(notIssued) != std::string::npos) {
                wrong.push_back(b.dokId + " left for checking, and told it was not issued");
                break;
            }
        }
    }
    return wrong;
}

// The same for a device whose record is its closed receipts alone.
inline std::vector<std::string> faultMatrixViolations(const std::vector<BillRecord> &bills,
                                                      const std::vector<DeviceReceipt> &closed)
{
    DeviceRecord device;
    device.closed = closed;
    device.provesUnprinted = false;
    return faultMatrixViolations(bills, device);
}

// Whether the device really prints, over the table and kind by kind: the cases
// of each fault kind, how many ended with a bill of theirs printed, and over all
// cases how many with their first bill printed.
class PrintTally
{
public:
    void add(const std::string &kind, bool firstPrinted, bool anyPrinted)
    {
        auto &[cases, done] = m_kinds[kind];
        ++cases;
        done += anyPrinted ? 1 : 0;
        ++m_cases;
        m_first += firstPrinted ? 1 : 0;
    }
    // What printed too little: a kind with no case that printed a bill or, with
    // most, with not more than half; and, with most, a table where not more than
    // half the first bills printed.
    std::vector<std::string> thin(bool most) const
    {
        std::vector<std::string> out;
        for (const auto &[kind, counts] : m_kinds)
            if (counts.second == 0 || (most && counts.second * 2 <= counts.first))
                out.push_back(kind + ": " + std::to_string(counts.second) + " of " + std::to_string(counts.first)
                              + " cases printed a bill");
        if (most && m_first * 2 <= m_cases)
            out.push_back("the table: " + std::to_string(m_first) + " of " + std::to_string(m_cases)
                          + " first bills printed");
        return out;
    }

private:
    std::map<std::string, std::pair<size_t, size_t>> m_kinds;
    size_t m_cases = 0;
    size_t m_first = 0;
};

} // namespace kelvora::test
