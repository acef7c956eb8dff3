// Stands in for an HCP serial fiscal printer on a pseudo-terminal. Checks every
// frame as strictly as the printer (start byte, length, check sum, known
// command, length of its data, values in range), asks for a damaged frame
// again with 0Fh, and answers the others as the printer would, keeping an
// article memory, an open receipt, the day's totals, the options and a clock.
//
//   hcp_sim [--log FILE] [--clock MS] [--batch N] [--field2 paid|total|zero]
//           [--list-end empty|error|status] [--long-sum wrap|digits]
//           [--fault KIND:CMD[:ARG][@N]]...
//
// Prints the pseudo-terminal's path on stdout (point KELVORA_COM<n> at it) and
// runs until SIGINT or SIGTERM. --log appends one line per frame received,
// "RX" and its bytes in hexadecimal, "CTRL 06" or "CTRL 0F" for the driver's
// control bytes, or "BAD <reason>", and the printer's own record of each
// receipt it closed: "RECEIPT <total> cash <c> card <k> cheque <q>" in para,
// each payment kind as it was taken. --clock: the printer's time in milliseconds
// since 1 January 2000 (UTC); else the computer's. --batch: articles per reply
// to command 13h (default 20). --field2: the second field of the receipt state
// (38h), which nothing documents; each plausible reading: what the open receipt
// has been paid so far (default), its total, or always 0. --list-end: how command
// 13h answers past the last article: an empty reply (default), the error reply
// 7Fh with code 104 (43 when the memory is empty), or the status 07h with that code.
// --long-sum: the check sum of a frame whose byte sum passes FFFFh, which nothing
// settles; its low 16 bits (default) or the first two and the last two of its
// hexadecimal digits, both ways.
// Faults, KIND:CMD[:ARG][@N] (CMD two hexadecimal digits; N: only the N-th frame
// of that command):
//   nak:CMD           answer 0Fh instead of 06h
//   silent:CMD        answer nothing
//   status:CMD:HEX    after 06h, the status 07h HEX (00: then the reply as well)
//   split:CMD:HEX     as status, the code 100 ms after the 07h
//   error:CMD:HEX     the error reply 7Fh HEX, the command not done
//   damaged:CMD       after 06h, 09h
//   damagedack:CMD    09h in place of 06h
//   garble:CMD        the reply with a wrong check sum (also when asked again)
//   slow:CMD:MS       the reply MS milliseconds after 06h (a late reply, when the
//                     driver gave up before), logged "LATE <CMD>" as it goes
//   lost:CMD          do the command, acknowledge it, send no reply
//   paper:CMD         out of paper: after 06h the status 07h DAh (218), the
//                     command not done
//   keyed:CMD:AMOUNT  before the frame is done, when no receipt is open, a
//                     receipt of one line of AMOUNT (para) sold on the printer's
//                     own keys and paid in cash, recorded "KEYED <total> cash ..."
//   keyedopen:CMD:AMOUNT  the same receipt left open (recorded KEYED once closed)
//   replaced:CMD      before the frame is done, the printer replaced by a new one
//                     (or its article memory cleared): it holds no article from
//                     then on; the frame itself is done as usual (logs "REPLACED")

#include "simbase/hcp_wire.h"
#include "simbase/sim_base.h"
#include "simbase/sim_pty.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelvora::sim::hcp;
using kelvora::sim::hexBytes;
using kelvora::sim::logLine;

struct Fault
{
    std::string kind;
    int cmd = -1;
    std::string arg;
    int nth = 0;
};

struct Article
{
    std::string name;
    int group = 0;
    long long price = 0; // para
};

std::vector<Fault> faults;
std::map<int, int> seen;
long long clockMs = -1;
size_t batch = 20;
std::string field2 = "paid";
std::string listEnd = "empty";
LongSum longSum = LongSum::Wrap;
kelvora::sim::PtyPort port;

std::map<uint32_t, Article> articles;
bool receiptOpen = false;
bool receiptKeyed = false; // opened on the printer's own keys
long long receiptTotal = 0, receiptPaid = 0;
long long paidKind[3] = {};
std::map<int, long long> receiptGroups;
long long dayGroup[10] = {};
long long dayCash = 0, dayCard = 0, dayCheque = 0;
uint32_t reportNumber = 0;
uint32_t optValue1 = 0, optValue2 = 0, optWord = 0;
std::string lastReply;
bool garbleLast = false;

long long nowMs()
{
    if (clockMs >= 0)
        return clockMs;
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count() - 946'684'800'000LL;
}

bool keyedKind(const std::string &kind)
{
    return kind == "keyed" || kind == "keyedopen" || kind == "replaced";
}

const Fault *faultFor(int cmd)
{
    for (const Fault &f : faults)
        if (!keyedKind(f.kind) && (f.cmd == cmd || f.cmd == -1) && (f.nth == 0 || f.nth == seen[cmd]))
            return &f;
    return nullptr;
}

long long num(const std::string &data, size_t at, size_t width)
{
    return static_cast<long long>(numberAt(data, at, width));
}

// One record of the article list: its length byte, then PLU, name, tax group and price.
std::string articleRecord(uint32_t plu, const Article &article)
{
    const std::string record = NumToByte(4, plu) + article.name + NumToByte(1, article.group) + NumToByte(4, article.price);
    return NumToByte(1, static_cast<int64_t>(record.size())) + record;
}

// The reply body to one command, or an error code of the printer.
struct Outcome
{
    int error = 0;
    std::string data;
};

Outcome fail(int code)
{
    return Outcome{code, {}};
}

void closeReceiptWhenPaid()
{
    if (!receiptOpen || receiptPaid < receiptTotal)
        return;
    receiptOpen = false;
    logLine((receiptKeyed ? "KEYED " : "RECEIPT ") + std::to_string(receiptTotal) + " cash " + std::to_string(paidKind[0]) + " card "
            + std::to_string(paidKind[1]) + " cheque " + std::to_string(paidKind[2]));
    for (const auto &[group, amount] : receiptGroups)
        dayGroup[group] += amount;
    // Change goes back in cash.
    dayCash += paidKind[0] - (receiptPaid - receiptTotal);
    dayCard += paidKind[1];
    dayCheque += paidKind[2];
}

Outcome execute(int cmd, const std::string &d)
{
    auto needs = [&](size_t size) { return d.size() == size; };
    switch (cmd) {
    case 0x02:
        if (!needs(0))
            return fail(101);
        return Outcome{0, NumToByte(8, nowMs())};
    case 0x0C: {
        if (d.size() < 9)
            return fail(101);
        const uint32_t plu = static_cast<uint32_t>(num(d, 0, 4));
        const std::string name = d.substr(4, d.size() - 9);
        const int group = static_cast<unsigned char>(d[d.size() - 5]);
        if (plu == 0)
            return fail(11);
        if (name.empty() || name.size() > 32)
            return fail(16);
        if (group > 9)
            return fail(14);
        if (articles.count(plu))
            return fail(10);
        articles[plu] = Article{name, group, num(d, d.size() - 4, 4)};
        return {};
    }
    case 0x0B: {
        if (!needs(8))
            return fail(101);
        const auto it = articles.find(static_cast<uint32_t>(num(d, 0, 4)));
        if (it == articles.end())
            return fail(18);
        it->second.price = num(d, 4, 4);
        return {};
    }
    case 0x0D:
        if (!needs(4))
            return fail(101);
        if (articles.erase(static_cast<uint32_t>(num(d, 0, 4))) == 0)
            return fail(18);
        return {};
    case 0x0E:
        if (!needs(0))
            return fail(101);
        if (receiptOpen)
            return fail(34);
        articles.clear();
        return {};
    case 0x13: {
        if (!needs(4))
            return fail(101);
        Outcome out;
        size_t count = 0;
        for (auto it = articles.lower_bound(static_cast<uint32_t>(num(d, 0, 4)));
             it != articles.end() && count < batch; ++it, ++count)
            out.data += articleRecord(it->first, it->second);
        if (count == 0 && listEnd != "empty")
            return fail(articles.empty() ? 43 : 104);
        return out;
    }
    case 0x16:
        if (!needs(473))
            return fail(101);
        for (size_t i = 0; i < 11; ++i) {
            const unsigned char style = static_cast<unsigned char>(d[i * 43]);
            if (style != 0xFF && style != 0x7F && style != 0x3F)
                return fail(21);
        }
        return {};
    case 0x1A: {
        if (!needs(34))
            return fail(101);
        const unsigned char kind = static_cast<unsigned char>(d[0]), style = static_cast<unsigned char>(d[1]);
        if (kind > 1 || (style != 0xFF && style != 0xEF))
            return fail(21);
        if (receiptOpen)
            return fail(34);
        return {};
    }
    case 0x1C:
    case 0x24:
    case 0x59:
        if (!needs(0))
            return fail(101);
        if (cmd == 0x59 && receiptOpen)
            return fail(34);
        return {};
    case 0x21:
        return needs(40) ? Outcome{} : fail(101);
    case 0x30:
    case 0x32: {
        if (!needs(8))
            return fail(101);
        const auto it = articles.find(static_cast<uint32_t>(num(d, 0, 4)));
        if (it == articles.end())
            return fail(18);
        const long long thousandths = num(d, 4, 4);
        if (thousandths <= 0)
            return fail(33);
        if (!receiptOpen) {
            if (cmd == 0x32)
                return fail(38);
            receiptOpen = true;
            receiptKeyed = false;
            receiptTotal = receiptPaid = 0;
            paidKind[0] = paidKind[1] = paidKind[2] = 0;
            receiptGroups.clear();
        }
        long long amount = (it->second.price * thousandths + 500) / 1000;
        if (cmd == 0x32)
            amount = -amount;
        receiptTotal += amount;
        receiptGroups[it->second.group] += amount;
        return {};
    }
    case 0x33: {
        if (!needs(9))
            return fail(101);
        const long long amount = num(d, 0, 8);
        const int kind = static_cast<unsigned char>(d[8]);
        if (kind > 2 || amount <= 0)
            return fail(21);
        if (!receiptOpen)
            return fail(38);
        receiptPaid += amount;
        paidKind[kind] += amount;
        closeReceiptWhenPaid();
        return {};
    }
    case 0x38: {
        if (!needs(0))
            return fail(101);
        Outcome out;
        const long long second = field2 == "total" ? (receiptOpen ? receiptTotal : 0)
                                 : field2 == "zero"  ? 0
                                                     : receiptPaid;
        out.data = NumToByte(8, receiptOpen ? receiptTotal - receiptPaid : 0) + NumToByte(8, second)
                   + (receiptOpen ? NumToByte(4, 1) : std::string(4, '\xFF')) + std::string(8 * 3 + 4 + 1, '\0');
        return out;
    }
    case 0x56: {
        if (!needs(0))
            return fail(101);
        Outcome out;
        out.data = NumToByte(4, reportNumber);
        for (int g = 0; g < 9; ++g)
            out.data += NumToByte(8, dayGroup[g]);
        out.data += NumToByte(8, dayCash) + NumToByte(8, dayCard) + NumToByte(8, dayCheque);
        return out;
    }
    case 0x58:
        if (!needs(0))
            return fail(101);
        if (receiptOpen)
            return fail(34);
        ++reportNumber;
        dayCash = dayCard = dayCheque = 0;
        for (long long &g : dayGroup)
            g = 0;
        return {};
    case 0x5A:
        if (!needs(16))
            return fail(101);
        if (num(d, 0, 8) % MsPerDay != 0 || num(d, 8, 8) % MsPerDay != 0 || num(d, 0, 8) > num(d, 8, 8))
            return fail(21);
        return {};
    case 0x6F:
        if (!needs(0))
            return fail(101);
        return Outcome{0, NumToByte(4, optValue1) + NumToByte(4, optValue2) + NumToByte(4, optWord)};
    case 0x6E:
        if (!needs(12))
            return fail(101);
        optValue1 = static_cast<uint32_t>(num(d, 0, 4));
        optValue2 = static_cast<uint32_t>(num(d, 4, 4));
        optWord = static_cast<uint32_t>(num(d, 8, 4));
        return {};
    default:
        return fail(102);
    }
}

// Someone at the printer's own keys, before this frame is done and while no
// receipt is open: a receipt of one line of AMOUNT paid in cash (keyed), or left
// open (keyedopen).
void keyedSale(int cmd)
{
    for (const Fault &f : faults) {
        if (f.kind == "replaced" && (f.cmd == cmd || f.cmd == -1) && (f.nth == 0 || f.nth == seen[cmd])) {
            articles.clear();
            logLine("REPLACED");
        }
        if (!keyedKind(f.kind) || f.kind == "replaced" || f.cmd != cmd || (f.nth != 0 && f.nth != seen[cmd])
            || receiptOpen)
            continue;
        const long long amount = std::atoll(f.arg.c_str());
        receiptOpen = receiptKeyed = true;
        receiptTotal = amount;
        receiptPaid = 0;
        paidKind[0] = paidKind[1] = paidKind[2] = 0;
        receiptGroups = {{0, amount}};
        if (f.kind == "keyed") {
            receiptPaid = paidKind[0] = amount;
            closeReceiptWhenPaid();
        }
    }
}

void sendReply(const std::string &frame, bool garble)
{
    std::string bytes = frame;
    if (garble)
        bytes.back() = static_cast<char>(bytes.back() ^ 0x5A);
    lastReply = frame;
    garbleLast = garble;
    port.write(bytes);
}

void handle(const std::string &frame, const std::string &body)
{
    logLine("RX " + hexBytes(frame));
    const int cmd = static_cast<unsigned char>(body[0]);
    ++seen[cmd];
    keyedSale(cmd);
    const Fault *fault = faultFor(cmd);
    const std::string kind = fault ? fault->kind : std::string();
    if (kind == "silent")
        return;
    if (kind == "nak") {
        port.write(std::string(1, REPEAT));
        return;
    }
    if (kind == "damagedack") {
        port.write(std::string(1, DAMAGED));
        return;
    }
    port.write(std::string(1, ACK));
    if (kind == "paper") {
        port.write(std::string(1, STATUS) + static_cast<char>(218));
        return;
    }
    if (kind == "damaged") {
        port.write(std::string(1, DAMAGED));
        return;
    }
    // A refused command changes nothing.
    const Outcome outcome = kind == "error" ? Outcome{} : execute(cmd, body.substr(1));
    if (kind == "lost")
        return;
    if (kind == "status" || kind == "split") {
        const char code = static_cast<char>(std::strtol(fault->arg.c_str(), nullptr, 16));
        port.write(std::string(1, STATUS));
        if (kind == "split")
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        port.write(std::string(1, code));
        if (code != 0)
            return;
    }
    if (kind == "slow") {
        // Late on purpose: the driver waiting meanwhile meets a silent printer.
        port.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(fault->arg.c_str())));
        logLine("LATE " + hexBytes(std::string(1, static_cast<char>(cmd))));
    }
    if (cmd == 0x13 && listEnd == "status" && (outcome.error == 43 || outcome.error == 104)) {
        port.write(std::string(1, STATUS) + static_cast<char>(outcome.error));
        return;
    }
    std::string reply;
    if (kind == "error")
        reply = std::string(1, static_cast<char>(ErrorReply)) + static_cast<char>(std::strtol(fault->arg.c_str(), nullptr, 16));
    else if (outcome.error != 0)
        reply = std::string(1, static_cast<char>(ErrorReply)) + static_cast<char>(outcome.error);
    else
        reply = std::string(1, static_cast<char>(cmd)) + outcome.data;
    sendReply(packBody(reply, reply.size() > 255, longSum), kind == "garble");
}

Fault faultOf(const kelvora::sim::FaultOption &option)
{
    const int cmd = option.cmd == "*" ? -1 : static_cast<int>(std::strtol(option.cmd.c_str(), nullptr, 16));
    return Fault{option.kind, cmd, option.arg, option.nth};
}

int usage()
{
    std::fprintf(stderr, "usage: hcp_sim [--log FILE] [--clock MS] [--batch N] [--field2 paid|total|zero] [--list-end empty|error|status] [--long-sum wrap|digits] [--fault KIND:CMD[:ARG][@N]]...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<kelvora::sim::FaultOption> options;
    const bool understood = kelvora::sim::readCommandLine(argc, argv, options, [](kelvora::sim::Arguments &args) {
        std::string value;
        if (args.take("--clock", value))
            clockMs = std::atoll(value.c_str());
        else if (args.take("--batch", value))
            batch = static_cast<size_t>(std::atoi(value.c_str()));
        else if (args.take("--field2", field2))
            return field2 == "paid" || field2 == "total" || field2 == "zero";
        else if (args.take("--list-end", listEnd))
            return listEnd == "empty" || listEnd == "error" || listEnd == "status";
        else if (args.take("--long-sum", value)) {
            longSum = value == "digits" ? LongSum::Digits : LongSum::Wrap;
            return value == "digits" || value == "wrap";
        } else
            return false;
        return true;
    });
    if (!understood)
        return usage();
    for (const kelvora::sim::FaultOption &option : options)
        faults.push_back(faultOf(option));
    if (!port.open("hcp_sim"))
        return 1;

    port.serve([](std::string &pending) {
        for (;;) {
            if (pending.empty())
                break;
            const char first = pending[0];
            if (first == ACK || first == REPEAT) {
                logLine(first == ACK ? "CTRL 06" : "CTRL 0F");
                pending.erase(0, 1);
                // Asked again: the same reply, as damaged as before.
                if (first == REPEAT && !lastReply.empty())
                    sendReply(lastReply, garbleLast);
                continue;
            }
            if (first != STX && first != LSTX) {
                const size_t next = pending.find_first_of(std::string{STX, LSTX, ACK, REPEAT});
                logLine("BAD bytes outside a frame: " + hexBytes(pending.substr(0, next)));
                pending.erase(0, next);
                continue;
            }
            const ParsedFrame parsed = parseFrame(pending, longSum);
            if (parsed.size == 0 || pending.size() < parsed.size)
                break;
            const std::string frame = pending.substr(0, parsed.size);
            pending.erase(0, parsed.size);
            if (parsed.state != FrameState::Complete || parsed.body.empty()) {
                logLine("BAD check sum: " + hexBytes(frame));
                port.write(std::string(1, REPEAT));
                continue;
            }
            if (frame[0] == STX && parsed.body.size() > 255) {
                logLine("BAD length: " + hexBytes(frame));
                port.write(std::string(1, DAMAGED));
                continue;
            }
            handle(frame, parsed.body);
        }
    });
    return 0;
}
