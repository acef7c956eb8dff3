// Stands in for a fiscal device of the FP-600 family on a pseudo-terminal: the
// FP-600 printer, the FP-550 printer or the DP-25 cash register. Checks every
// frame as strictly as the device (start and end bytes, LEN, sequence number,
// check bytes, known command, data in the model's own form), refuses a bad one
// with NAK, a malformed command with a status error, and answers the others as
// the device would, keeping an article memory, an open receipt and the day's
// totals.
//
//   fp600_sim [--model fp600|fp550|dp25] [--password DIGITS] [--log FILE]
//             [--clock "DD-MM-YY HH:MM:SS"] [--syn] [--unknown-article invalid|mode|nak]
//             [--fault KIND:CMD[:ARG][@N]]...
//
// --unknown-article: how a sale line (52) of a PLU the device does not hold is
// refused, which the device's description leaves open: status byte 0 bit 1
// "invalid command" (default), byte 1 bit 1 "not allowed in this fiscal mode",
// or a plain NAK.
// --password: the operator password the receipt opening must carry (default
// any of the model's length: four digits, one on the DP-25).
// Prints the pseudo-terminal's path on stdout (point KELVORA_COM<n> at it) and
// runs until SIGINT or SIGTERM. --log appends one line per frame received:
// "<cmd> <data>" (bytes outside 20h..7Eh as \xHH), or "BAD <reason>", and the
// device's own record of each receipt it closed: "RECEIPT <total> lines <n>
// D <card> C <cheque> P <cash>" (hundredths; payments as taken, change not
// deducted).
// --syn sends SYN bytes before each reply, where its data begin and among its
// status bytes, in two writes.
// Faults, KIND:CMD[:ARG][@N] (N: only the N-th frame of that command):
//   nak:CMD             answer NAK
//   silent:CMD          do the command, send no answer
//   off:CMD             switched off from this frame on: nothing more is done
//                       or answered (logs "OFF" for each frame after it)
//   late:CMD:MS         do the command, answer after MS milliseconds (then logs
//                       "LATE <cmd>")
//   garble:CMD          answer with wrong check bytes
//   syn:CMD             SYN bytes in the answer as with --syn, for this command
//   nakpart:CMD[:N]     send the first N bytes of the answer (default 6), then NAK
//   short:CMD[:N]       leave out N bytes (default 2) after the answer's command
//                       byte, its LEN unchanged
//   stray:CMD[:HEX]     bytes before the answer (default FF 00 41, as hex pairs)
//   status:CMD:BYTE:HEX status byte BYTE of the answer (CMD "*": every answer)
//   reply:CMD:DATA      answer with DATA instead of the command's own answer
//   paper:CMD           out of paper at this frame alone: the command is not done
//                       and the answer reports paper out (status byte 2 bit 0)
//   paper:CMD:READS     the paper runs out at this frame: it and every later
//                       printing command (48, 52, 53, 56) are not done, every
//                       answer reports paper out, until READS status queries
//                       (74) have answered so; then the paper is in again
//   replaced:CMD        before the frame is done, the device replaced by a new one
//                       (or its article memory cleared): it holds no article from
//                       then on; the frame itself is done as usual (logs "REPLACED")

#include "simbase/framed_wire.h"
#include "simbase/sim_base.h"
#include "simbase/sim_pty.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace kelvora::sim::framed;
using kelvora::sim::logLine;
using kelvora::sim::money;

struct Fault
{
    std::string kind;
    int cmd = -1; // -1: every command
    std::vector<std::string> args;
    int nth = 0;  // 0: every frame of the command
};

struct Article
{
    std::string letter;
    long long price = 0; // hundredths
    std::string name;
};

std::vector<Fault> faults;
std::map<int, int> seen; // frames per command
kelvora::sim::PtyPort port;
std::string clockText;
bool synMode = false;
std::string model = "fp600";
std::string password;
std::string unknownArticle = "invalid";
// The frame is answered with NAK, not done.
bool nakFrame = false;

bool isDp25()
{
    return model == "dp25";
}

bool allDigits(const std::string &text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// "123.45": digits, a point and exactly `decimals` digits; "12" when decimals is 0.
bool isNumber(const std::string &text, size_t decimals)
{
    if (decimals == 0)
        return allDigits(text);
    const size_t point = text.find('.');
    return point != std::string::npos && allDigits(text.substr(0, point))
           && text.size() - point - 1 == decimals && allDigits(text.substr(point + 1));
}

// Device state.
std::map<long long, Article> articles;
std::map<long long, Article>::iterator cursor = articles.end();
bool receiptOpen = false;
long long receiptTotal = 0, receiptPaid = 0;
long long receiptByKind[3] = {}; // card, cheque, cash taken on the open receipt
int receiptLines = 0;
long long dayCash = 0, dayCard = 0, dayCheque = 0, dayTotal = 0, dayGroup[9] = {};
long long cashIn = 0, cashOut = 0;
std::map<long long, long long> receiptGroups; // plu -> amount of the open receipt
int reportNumber = 0;
const char *const TaxLetters[9] = {"\xC0", "\xC3", "\xC4", "\x80", "\xC5", "\xC6", "\xC8", "\xA3", "\xCA"};

std::string escaped(const std::string &bytes)
{
    return kelvora::sim::escapedBytes(bytes, false);
}

// "1234.5" or "-12.50" in hundredths.
long long hundredths(const std::string &text)
{
    long double v = std::strtold(text.c_str(), nullptr);
    return static_cast<long long>(v * 100 + (v < 0 ? -0.5 : 0.5));
}

std::string now()
{
    return clockText.empty() ? kelvora::sim::localTime("%d-%m-%y %H:%M:%S") : clockText;
}

std::string articleRecord(const std::map<long long, Article>::iterator &it)
{
    if (it == articles.end())
        return "F";
    // The DP-25's record has one number more before the name.
    return "P" + std::to_string(it->first) + "," + it->second.letter + "," + money(it->second.price)
           + (isDp25() ? ",0,0," : ",0,") + it->second.name;
}

// The quantity of a sale line in thousandths; -1 when it is not in the model's form.
long long lineQuantity(const std::string &text)
{
    if (text.empty())
        return 1000;
    if (text[0] != '*')
        return -1;
    const std::string q = text.substr(1);
    if (isNumber(q, 3)) {
        const long long thousandths = std::atoll(q.substr(0, q.size() - 4).c_str()) * 1000 + std::atoll(q.c_str() + q.size() - 3);
        // The FP-550 takes three decimals only below 10, whole units above.
        if (model == "fp550" && thousandths >= 10000)
            return -1;
        return thousandths;
    }
    if (model == "fp550" && allDigits(q) && q.size() <= 9)
        return std::atoll(q.c_str()) * 1000;
    return -1;
}

// A payment amount in hundredths after its letter; -1 when not in the model's form.
long long paymentAmount(const std::string &text)
{
    std::string amount = text;
    bool negative = false;
    if (model == "fp550") {
        // Always signed.
        if (amount.empty() || (amount[0] != '+' && amount[0] != '-'))
            return -1;
        negative = amount[0] == '-';
        amount.erase(0, 1);
    } else if (model == "fp600" && !amount.empty() && amount[0] == '-') {
        negative = true;
        amount.erase(0, 1);
    }
    if (!isNumber(amount, 2))
        return -1;
    const long long h = hundredths(amount);
    if (isDp25() && h <= 0)
        return -1;
    return negative ? -h : h;
}

// Commands the DP-25 does not have.
bool unknownToModel(int cmd)
{
    if (isDp25())
        return cmd == 43 || cmd == 44 || cmd == 106 || cmd == 60 || cmd == 38 || cmd == 42 || cmd == 39
               || cmd == 63 || cmd == 64 || cmd == 110 || cmd == 62;
    return cmd == 65;
}

int groupOf(const std::string &letter)
{
    for (int i = 0; i < 9; ++i)
        if (letter == TaxLetters[i])
            return i;
    return -1;
}

// Executes one command; data of the answer, status bytes changed in status.
std::string execute(int cmd, const std::string &data, std::string &status)
{
    auto refuse = [&](int byte, int bit) {
        status[static_cast<size_t>(byte)] = static_cast<char>(status[static_cast<size_t>(byte)] | (1 << bit));
        return std::string();
    };
    if (unknownToModel(cmd))
        return refuse(0, 1);
    switch (cmd) {
    case 62: return now();
    case 47: case 35:
        // A display line of 20 characters.
        if (data.size() != 20)
            return refuse(0, 1);
        return std::string();
    case 33:
        if (!data.empty())
            return refuse(0, 1);
        return std::string();
    case 74: case 43: case 44: case 63: case 106: case 60:
    case 79: case 111: case 38: case 42: case 39:
        return std::string();
    case 48: {
        // "1;" password ",1"
        const size_t length = isDp25() ? 1 : 4;
        const std::string given = data.size() == length + 4 ? data.substr(2, length) : std::string();
        if (data.rfind("1;", 0) != 0 || data.substr(data.size() < 2 ? 0 : data.size() - 2) != ",1"
            || given.size() != length || !allDigits(given))
            return refuse(0, 1);
        if (!password.empty() && given != password)
            return refuse(1, 1);
        if (receiptOpen)
            return refuse(1, 1);
        receiptOpen = true;
        receiptTotal = receiptPaid = 0;
        receiptByKind[0] = receiptByKind[1] = receiptByKind[2] = 0;
        receiptLines = 0;
        receiptGroups.clear();
        return std::string();
    }
    case 52: {
        if (data.empty() || data[0] != 'S')
            return refuse(0, 1);
        std::string rest = data.substr(1);
        // The DP-25 wants a sign always, the others only "-".
        const bool negative = !rest.empty() && rest[0] == '-';
        const bool plus = !rest.empty() && rest[0] == '+';
        if ((plus && !isDp25()) || (isDp25() && !plus && !negative))
            return refuse(0, 1);
        if (negative || plus)
            rest.erase(0, 1);
        const size_t star = rest.find('*');
        const std::string pluText = rest.substr(0, star);
        const long long thousandths = lineQuantity(star == std::string::npos ? std::string() : rest.substr(star));
        if (!allDigits(pluText) || thousandths <= 0)
            return refuse(0, 1);
        if (!receiptOpen)
            return refuse(1, 1);
        const long long plu = std::atoll(pluText.c_str());
        const auto it = articles.find(plu);
        if (it == articles.end()) {
            if (unknownArticle == "nak")
                nakFrame = true;
            return unknownArticle == "mode" ? refuse(1, 1) : refuse(0, 1);
        }
        long long amount = (it->second.price * thousandths + 500) / 1000;
        if (negative)
            amount = -amount;
        receiptTotal += amount;
        receiptGroups[groupOf(it->second.letter)] += amount;
        ++receiptLines;
        return std::string();
    }
    case 51: return std::to_string(receiptTotal) + ",0,0,0,0,0,0,0,0,0";
    case 76:
        return std::string(receiptOpen ? "1" : "0") + "," + std::to_string(receiptLines) + ","
               + std::to_string(receiptTotal) + "," + std::to_string(receiptPaid);
    case 53: {
        const long long amount = data.size() < 2 ? -1 : paymentAmount(data.substr(1));
        if (amount < 0 || std::string("DCP").find(data[0]) == std::string::npos)
            return refuse(0, 1);
        if (!receiptOpen)
            return refuse(1, 1);
        receiptPaid += amount;
        receiptByKind[data[0] == 'D' ? 0 : data[0] == 'C' ? 1 : 2] += amount;
        (data[0] == 'D' ? dayCard : data[0] == 'C' ? dayCheque : dayCash) += amount;
        return std::string();
    }
    case 56:
        if (!data.empty())
            return refuse(0, 1);
        if (!receiptOpen || receiptPaid < receiptTotal)
            return refuse(1, 1);
        receiptOpen = false;
        logLine("RECEIPT " + std::to_string(receiptTotal) + " lines " + std::to_string(receiptLines) + " D "
                + std::to_string(receiptByKind[0]) + " C " + std::to_string(receiptByKind[1]) + " P "
                + std::to_string(receiptByKind[2]));
        dayTotal += receiptTotal;
        // Change goes back in cash.
        dayCash -= receiptPaid - receiptTotal;
        for (const auto &[group, amount] : receiptGroups)
            if (group >= 0)
                dayGroup[group] += amount;
        return std::string();
    case 70: {
        // "+" or "-" and the amount; the DP-25 writes only "-".
        const bool out = !data.empty() && data[0] == '-';
        const bool signedAmount = out || (!data.empty() && data[0] == '+');
        if (signedAmount == isDp25() && !(isDp25() && out))
            return refuse(0, 1);
        const std::string amountText = signedAmount ? data.substr(1) : data;
        if (!isNumber(amountText, 2))
            return refuse(0, 1);
        (out ? cashOut : cashIn) += hundredths(amountText);
        return "P," + std::to_string(dayCash + cashIn - cashOut) + "," + std::to_string(cashIn) + ","
               + std::to_string(cashOut);
    }
    case 110:
        // The FP-550 has card and cheque in fields 3 and 4.
        if (model == "fp550")
            return std::to_string(dayCash) + ",0," + std::to_string(dayCard) + "," + std::to_string(dayCheque) + ",0";
        return std::to_string(dayCash) + "," + std::to_string(dayCard) + "," + std::to_string(dayCheque) + ",0,0";
    case 65:
        if (data != "4")
            return refuse(0, 1);
        return "1," + std::to_string(dayCash) + "," + std::to_string(dayCheque) + "," + std::to_string(dayCard);
    case 69: {
        const std::string closing = isDp25() ? "0" : "0A";
        const std::string interim = isDp25() ? "1" : model == "fp550" ? "2N" : "2";
        if (data != closing && data != interim)
            return refuse(0, 1);
        if (data == closing && receiptOpen)
            return refuse(1, 1);
        const int number = data == closing ? ++reportNumber : reportNumber;
        std::string out = std::to_string(number) + "," + std::to_string(dayTotal);
        for (long long g : dayGroup)
            out += "," + std::to_string(g);
        if (data == closing) {
            dayCash = dayCard = dayCheque = dayTotal = 0;
            for (long long &g : dayGroup)
                g = 0;
        }
        return out;
    }
    case 64: return std::to_string(reportNumber) + ",0,0,0,0,0,0,0,0,0," + now().substr(0, 8);
    case 107: {
        if (data.empty())
            return refuse(0, 1);
        const char sub = data[0];
        const std::string rest = data.substr(1);
        if (sub == 'P') {
            // letter, PLU, ",", price, ",", name of 30 characters
            const size_t comma1 = rest.find(',');
            const size_t comma2 = rest.find(',', comma1 == std::string::npos ? comma1 : comma1 + 1);
            if (rest.size() < 2 || comma1 == std::string::npos || comma2 == std::string::npos)
                return refuse(0, 0);
            const std::string letter = rest.substr(0, 1);
            const std::string name = rest.substr(comma2 + 1);
            const bool widthRight = isDp25() ? !name.empty() && name.size() <= 22 : name.size() == 30;
            if (groupOf(letter) < 0 || !widthRight || !allDigits(rest.substr(1, comma1 - 1))
                || !isNumber(rest.substr(comma1 + 1, comma2 - comma1 - 1), 2))
                return refuse(0, 0);
            articles[std::atoll(rest.substr(1, comma1 - 1).c_str())] =
                Article{letter, hundredths(rest.substr(comma1 + 1, comma2 - comma1 - 1)), name};
            cursor = articles.end();
            return "P";
        }
        if (sub == 'C') {
            const size_t comma = rest.find(',');
            const auto it = articles.find(std::atoll(rest.substr(0, comma).c_str()));
            if (comma == std::string::npos || it == articles.end())
                return "F";
            it->second.price = hundredths(rest.substr(comma + 1));
            return "P";
        }
        if (isDp25() && data == "DA") {
            articles.clear();
            cursor = articles.end();
            return "P";
        }
        if (sub == 'D') {
            const bool erased = articles.erase(std::atoll(rest.c_str())) > 0;
            cursor = articles.end();
            return erased ? "P" : "F";
        }
        if (sub == 'R')
            return articleRecord(articles.find(std::atoll(rest.c_str())));
        if (sub == 'I')
            return "0,65000," + std::to_string(articles.size());
        if (sub == 'F') {
            cursor = articles.begin();
            return articleRecord(cursor);
        }
        if (sub == 'N') {
            if (cursor != articles.end())
                ++cursor;
            return articleRecord(cursor);
        }
        return refuse(0, 1);
    }
    default:
        return refuse(0, 1);
    }
}

const Fault *findFault(const char *kind, int cmd)
{
    for (const Fault &f : faults)
        if (f.kind == kind && (f.cmd == -1 || f.cmd == cmd) && (f.nth == 0 || f.nth == seen[cmd]))
            return &f;
    return nullptr;
}

void answer(const std::string &frame, bool synInside)
{
    if (!synInside) {
        port.write(frame);
        return;
    }
    // SYN bytes while it works, then the reply in two writes with more SYN bytes
    // where its data begin and between its second and third status bytes.
    const std::string syn(1, Syn);
    const size_t status = frame.size() - 12;
    port.write(syn + syn);
    port.write(frame.substr(0, 4) + syn);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    port.write(syn + frame.substr(4, status + 2 - 4) + syn + syn + frame.substr(status + 2));
}

size_t countArg(const Fault *f, size_t otherwise)
{
    return f && !f->args.empty() ? static_cast<size_t>(std::atoi(f->args[0].c_str())) : otherwise;
}

int lastSeq = -1;
std::string lastReply;
bool switchedOff = false;
// Status queries still to answer with the paper out; -1 while paper is in.
int paperOutReads = -1;

bool printing(int cmd)
{
    return cmd == 48 || cmd == 52 || cmd == 53 || cmd == 56;
}

void handle(const std::string &frame)
{
    if (switchedOff) {
        logLine("OFF");
        return;
    }
    const Request request = readRequest(frame);
    if (!request.ok()) {
        logLine("BAD " + request.fault);
        port.write(std::string(1, Nak));
        return;
    }
    if (request.seq == lastSeq && !lastReply.empty()) {
        // The same frame again: the answer was lost, send it once more.
        logLine("REPEAT " + std::to_string(request.cmd));
        port.write(lastReply);
        return;
    }
    if (lastSeq != -1 && request.seq != followingSeq(lastSeq) && request.seq != 0x20) {
        logLine("BAD sequence " + std::to_string(request.seq) + " after " + std::to_string(lastSeq));
        port.write(std::string(1, Nak));
        return;
    }
    lastSeq = request.seq;
    ++seen[request.cmd];
    logLine(std::to_string(request.cmd) + " " + escaped(request.data));
    if (findFault("off", request.cmd)) {
        switchedOff = true;
        return;
    }
    if (findFault("nak", request.cmd)) {
        lastReply.clear();
        port.write(std::string(1, Nak));
        return;
    }
    if (findFault("replaced", request.cmd)) {
        articles.clear();
        cursor = articles.end();
        logLine("REPLACED");
    }
    // Bits that tell a device in order: fiscal mode, formatted, tax rates set (and on
    // the DP-25 the tax number and the memory number set).
    std::string status = isDp25() ? std::string("\0\0\0\0\x06\x1A", 6) : std::string("\0\0\0\0\0\x3A", 6);
    const Fault *paper = findFault("paper", request.cmd);
    if (paper && !paper->args.empty() && paperOutReads < 0)
        paperOutReads = std::atoi(paper->args[0].c_str());
    std::string data;
    if (paper && paper->args.empty()) {
        // Out of paper for this frame alone: the command is not done.
        status[2] = static_cast<char>(status[2] | 1);
        logLine("PAPER " + std::to_string(request.cmd));
    } else if (paperOutReads >= 0) {
        status[2] = static_cast<char>(status[2] | 1);
        if (request.cmd == 74 && paperOutReads-- == 0) {
            paperOutReads = -1;
            status[2] = static_cast<char>(status[2] & ~1);
        }
        if (printing(request.cmd))
            logLine("PAPER " + std::to_string(request.cmd));
        else
            data = execute(request.cmd, request.data, status);
    } else {
        data = execute(request.cmd, request.data, status);
    }
    if (std::exchange(nakFrame, false)) {
        lastReply.clear();
        port.write(std::string(1, Nak));
        return;
    }
    if (const Fault *f = findFault("reply", request.cmd))
        data = f->args.empty() ? std::string() : f->args[0];
    for (const Fault &f : faults)
        if (f.kind == "status" && (f.cmd == -1 || f.cmd == request.cmd) && (f.nth == 0 || f.nth == seen[request.cmd])
            && f.args.size() >= 2)
            status[static_cast<size_t>(std::atoi(f.args[0].c_str()) % 6)] =
                static_cast<char>(std::strtol(f.args[1].c_str(), nullptr, 16));
    std::string reply = replyFrame(request.seq, request.cmd, data, status);
    if (findFault("garble", request.cmd))
        reply[reply.size() - 2] = static_cast<char>(reply[reply.size() - 2] ^ 1);
    if (const Fault *f = findFault("short", request.cmd))
        reply.erase(4, std::min(countArg(f, 2), reply.size() - 5));
    lastReply = reply;
    if (findFault("silent", request.cmd))
        return;
    const Fault *late = findFault("late", request.cmd);
    if (late) {
        // Late on purpose: the driver waiting meanwhile meets a silent device.
        port.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(countArg(late, 1000)));
    }
    if (const Fault *f = findFault("stray", request.cmd))
        port.write(f->args.empty() ? std::string("\xFF\x00\x41", 3) : kelvora::sim::hexToBytes(f->args[0]));
    if (const Fault *f = findFault("nakpart", request.cmd)) {
        port.write(reply.substr(0, countArg(f, 6)) + std::string(1, Nak));
        lastReply.clear();
        return;
    }
    answer(reply, synMode || findFault("syn", request.cmd));
    if (late)
        logLine("LATE " + std::to_string(request.cmd));
}

Fault faultOf(const kelvora::sim::FaultOption &option)
{
    Fault fault;
    fault.kind = option.kind;
    fault.cmd = option.cmd == "*" ? -1 : std::atoi(option.cmd.c_str());
    // The data of a "reply" fault may hold colons: it is the rest.
    fault.args = option.kind == "reply" && option.hasArg ? std::vector<std::string>{option.arg} : option.args();
    fault.nth = option.nth;
    return fault;
}

int usage()
{
    std::fprintf(stderr, "usage: fp600_sim [--model fp600|fp550|dp25] [--password DIGITS] [--log FILE] [--clock TEXT] [--syn] [--unknown-article invalid|mode|nak] [--fault KIND:CMD[:ARG][@N]]...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<kelvora::sim::FaultOption> options;
    const bool understood = kelvora::sim::readCommandLine(argc, argv, options, [](kelvora::sim::Arguments &args) {
        if (args.take("--model", model))
            return model == "fp600" || model == "fp550" || model == "dp25";
        if (args.take("--unknown-article", unknownArticle))
            return unknownArticle == "invalid" || unknownArticle == "mode" || unknownArticle == "nak";
        if (args.take("--syn")) {
            synMode = true;
            return true;
        }
        return args.take("--password", password) || args.take("--clock", clockText);
    });
    if (!understood)
        return usage();
    for (const kelvora::sim::FaultOption &option : options)
        faults.push_back(faultOf(option));
    if (!port.open("fp600_sim"))
        return 1;

    port.serve([](std::string &pending) {
        for (;;) {
            const size_t soh = pending.find(Soh);
            if (soh == std::string::npos) {
                if (!pending.empty())
                    logLine("BAD bytes outside a frame: " + escaped(pending));
                pending.clear();
                break;
            }
            if (soh > 0) {
                logLine("BAD bytes outside a frame: " + escaped(pending.substr(0, soh)));
                pending.erase(0, soh);
            }
            if (pending.size() < 2)
                break;
            const size_t total = requestSize(static_cast<unsigned char>(pending[1]));
            if (pending.size() < total)
                break;
            const std::string frame = pending.substr(0, total);
            pending.erase(0, total);
            handle(frame);
        }
    });
    return 0;
}
