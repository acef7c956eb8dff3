// Stands in for a Smart serial fiscal device on a pseudo-terminal. Checks every
// frame as strictly as the device (start and end byte, length, check sum, the
// sequence value it gave last, a greeting before each operation, the command's
// fields and ranges), refuses a bad one with 15h and answers the others with a
// reply frame, keeping an article memory, an open receipt and its payments.
//
//   smart_sim [--log FILE] [--seq N] [--article PLU:GROUP:PARA:NAME]...
//             [--subtotal total|empty|locks] [--subtotal-form comma|point|letter|blanks]
//             [--status first|flags] [--paper refuse|reply|done]
//             [--long-sum wrap|digits] [--fault KIND:CMD[:ARG][@N]]...
//
// Prints the pseudo-terminal's path on stdout (point KELVORA_COM<n> at it) and
// runs until SIGINT or SIGTERM. --log appends one line per thing received:
// "RAW 05" for the enquiry byte, "RX" and a frame's bytes in hexadecimal,
// "BAD <reason>" for a refusal, then what the device did ("SALE plu qty para",
// "DEFINE plu name para group", "CLOSED total paid", "DRAWER", "REPORT daily",
// "PAPER out <command>", "PAPER in"), and the device's own record of each
// receipt it closed: "RECEIPT <total> K <cash> L <cheque> M <card>", in para.
// --seq: the sequence value the device starts with (0). --article: an article
// the device already knows (price in para). --subtotal: what the subtotal does,
// which nothing documents; each plausible reading: it answers the receipt's
// total (default), it answers with no data, or it answers the total and takes
// no more sale lines until the receipt is paid. --subtotal-form: how the
// amount is written, which nothing documents either: "1120,00" (comma, the
// default), "1120.00" (point), "Q1120,00" (letter, the command's letter before
// it) or right-aligned in fourteen characters with blanks (blanks). --long-sum: the sum bytes of a
// frame whose byte sum is 4096 or more, which nothing settles; its low twelve
// bits (default) or the first six and the last six of its binary digits, both
// ways.
// The status field (the reply body's first ten characters) is the device's
// state when it answers; its layout is not documented. --status first (the
// default): character 1 is "P" while the device has no paper and "0" otherwise,
// the other nine are "0". --status flags: character 1 is "1" while a receipt is
// open, character 2 "1" while the paper is out, character 3 the error letter
// ("P" for paper, "0" for none), the other seven "0". Every reply carries it,
// the reply to 05h too. --paper: how a command that prints (a sale line, a
// definition, the subtotal, a payment, a report) is answered while the paper
// is out, which nothing documents: refused with 15h and not done (refuse, the
// default), the paper shown by the next reply to 05h; answered with a reply
// frame whose status shows the paper out and not done (reply); or, for the
// command at which the paper runs out (the paper fault), done and then
// answered with the paper out (done), later ones as reply. A frame answered
// moves the sequence as any other. The paper stays out until the waiter puts
// it in (SIGUSR2).
// The sequence value moves by one (0 .. 95) with every frame it answers with a
// frame. A sale of an article the device does not know is answered with the
// data "I"; the next frame must then define it (name, price in ten characters,
// "A", tax group, "0000"), and the line is sold with it. 05h asks the device's
// state; within an operation it leaves the greeting, the open receipt and a
// definition still due as they are. The greeting begins a new operation: a
// definition still due is not coming.
// Faults, KIND:CMD[:ARG][@N]; CMD one of enquiry, greet, daily, interim, drawer,
// sale, define, sub, pay or * (N: only the N-th of that command):
//   silent     answer nothing, do nothing
//   nak        refuse with 15h
//   garbage    answer bytes that are no frame, do nothing
//   lost       do the command, answer nothing
//   badsum     the reply with wrong check sum bytes
//   wrongseq   the reply carries a sequence value the device does not expect next
//   fill       07h and 16h bytes inside the reply
//   busy:MS    16h every 50 ms for MS milliseconds, then the reply
//   late:MS    the reply after MS milliseconds
//   late       the reply held back until the next byte comes in (the driver
//              has given up on it by then), sent 10 ms before that is taken
//   paper      the paper runs out just before the command comes: it is not
//              done and answered as --paper says (whatever the command), as
//              is every later command that prints, until the paper is put in
//   key        the waiter presses the device's close key just before the
//              command comes (as SIGUSR1); a later sale line opens a new receipt
//   unsold     a sale line answered as taken but not sold ("UNSOLD" in the log)
//   stray      the device's previous reply once more, before this one's (in
//              one write with it)
//   twice      the reply, and right behind it the same frame once more
// SIGUSR1 is the waiter closing the open receipt with the device's own key: what
// is still due is paid in cash ("KEY ..." in the log). SIGUSR2 is the waiter
// putting paper in ("PAPER in").

#include "simbase/sim_base.h"
#include "simbase/sim_pty.h"
#include "simbase/smart_wire.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelvora::sim::smart;
using kelvora::sim::hexBytes;
using kelvora::sim::logLine;
using Fault = kelvora::sim::FaultOption;

constexpr char Nak = '\x15';
constexpr int SeqValues = 96;

struct Article
{
    std::string name;
    int group = 0;
    long long price = 0; // para
};

std::vector<Fault> faults;
std::map<std::string, int> seen;
kelvora::sim::PtyPort port;

int seq = 0;
bool enquired = false; // 05h came since the last operation
bool greeted = false;  // "*SZZZi" came after it
std::map<long long, Article> articles;
bool receiptOpen = false;
long long receiptTotal = 0, receiptPaid = 0;
std::map<char, long long> receiptKinds; // paid by letter K, L, M
bool paperOut = false;
std::string paperReading = "refuse"; // --paper
std::string statusLayout = "first";  // --status
std::string subtotalForm = "comma";  // --subtotal-form
volatile std::sig_atomic_t paperPutIn = 0;
std::string heldReply; // a late reply waiting for the next byte
volatile std::sig_atomic_t keyPressed = 0;
bool pending = false; // a sale line waits for its article's definition
long long pendingPlu = 0, pendingQty = 0;

// The status field: the device's state, in the layout of --status.
std::string status()
{
    if (statusLayout == "flags")
        return std::string(receiptOpen ? "1" : "0") + (paperOut ? "1P" : "00") + "0000000";
    return std::string(paperOut ? "P" : "0") + "000000000";
}

const Fault *faultFor(const std::string &cmd)
{
    for (const Fault &f : faults)
        if ((f.cmd == cmd || f.cmd == "*") && f.due(seen[cmd]))
            return &f;
    return nullptr;
}

std::string money(long long para)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld,%02lld", para / 100, para % 100);
    return buf;
}

// The subtotal's data in the form of --subtotal-form.
std::string subtotalData(long long para)
{
    std::string text = money(para);
    if (subtotalForm == "point")
        text[text.find(',')] = '.';
    else if (subtotalForm == "letter")
        text = "Q" + text;
    else if (subtotalForm == "blanks" && text.size() < 14)
        text = std::string(14 - text.size(), ' ') + text;
    return text;
}

// Digits with a decimal comma and exactly `decimals` places, as a whole number of
// the smallest unit; -1 when malformed.
long long fixedComma(const std::string &text, int decimals, int wholeDigits)
{
    const std::regex form("([0-9]{1," + std::to_string(wholeDigits) + "}),([0-9]{" + std::to_string(decimals) + "})");
    std::smatch m;
    if (!std::regex_match(text, m, form))
        return -1;
    return std::stoll(m[1].str() + m[2].str());
}

// What one command does: the reply's data, or a refusal.
struct Outcome
{
    bool refused = false;
    std::string reason;
    std::string data;
};

Outcome refuse(const std::string &reason)
{
    return Outcome{true, reason, {}};
}

// The sale line now taken is answered but not sold (the "unsold" fault).
bool unsoldNow = false;
// The last reply sent, for the "stray" fault.
std::string lastFrame;

// --subtotal, and whether the open receipt has had its subtotal.
std::string subtotalMode = "total";
LongSum longSum = LongSum::Wrap;
bool subtotalTaken = false;

void sell(long long plu, long long qty)
{
    const Article &a = articles[plu];
    const long long amount = (a.price * qty + 500) / 1000;
    if (!receiptOpen) {
        receiptOpen = true;
        receiptTotal = receiptPaid = 0;
        receiptKinds.clear();
        subtotalTaken = false;
    }
    receiptTotal += amount;
    char buf[96];
    std::snprintf(buf, sizeof buf, "SALE %lld %lld,%03lld %lld", plu, qty / 1000, qty % 1000, amount);
    logLine(buf);
}

// The command's kind, by its text.
std::string kindOf(const std::string &text)
{
    if (text == "*SZZZi")
        return "greet";
    if (text == "*SkKi")
        return "daily";
    if (text == "*SjKi")
        return "interim";
    if (text == "*SK")
        return "drawer";
    if (text == "*SQ")
        return "sub";
    if (pending)
        return "define";
    if (text.size() > 3 && text.starts_with("*S") && text.back() == 'R')
        return "sale";
    if (text.size() > 3 && text.starts_with("*S") && (text.back() == 'K' || text.back() == 'L' || text.back() == 'M'))
        return "pay";
    return "unknown";
}

void closeReceipt()
{
    receiptOpen = false;
    greeted = enquired = false;
    logLine("CLOSED " + money(receiptTotal) + " " + money(receiptPaid));
    logLine("RECEIPT " + std::to_string(receiptTotal) + " K " + std::to_string(receiptKinds['K']) + " L "
            + std::to_string(receiptKinds['L']) + " M " + std::to_string(receiptKinds['M']));
}

bool prints(const std::string &kind)
{
    return kind == "sale" || kind == "define" || kind == "sub" || kind == "pay" || kind == "daily"
           || kind == "interim";
}

Outcome execute(const std::string &kind, const std::string &text)
{
    for (unsigned char c : text)
        if (c < 0x20)
            return refuse("control byte in the text");
    if (kind == "greet") {
        if (!enquired)
            return refuse("greeting without 05h");
        greeted = true;
        // A new operation: a definition still due is not coming.
        pending = false;
        return {};
    }
    if (kind == "unknown")
        return refuse("unknown command");
    if (pending && kind != "define")
        return refuse("the article's definition is due");
    // Every operation begins with the greeting; a receipt's later commands follow its first line.
    if (!greeted && !receiptOpen)
        return refuse("no greeting before the operation");
    if (kind == "daily" || kind == "interim") {
        if (receiptOpen)
            return refuse("receipt open");
        logLine("REPORT " + kind);
        greeted = enquired = false;
        return {};
    }
    if (kind == "drawer") {
        logLine("DRAWER");
        // Within a receipt the drawer is part of it; otherwise it is an operation of its own.
        if (!receiptOpen)
            greeted = enquired = false;
        return {};
    }
    if (kind == "sub") {
        if (!receiptOpen)
            return refuse("no receipt open");
        logLine("SUBTOTAL " + money(receiptTotal));
        subtotalTaken = true;
        return Outcome{false, {}, subtotalMode == "empty" ? std::string() : subtotalData(receiptTotal)};
    }
    if (kind == "sale" && receiptOpen && subtotalTaken && subtotalMode == "locks")
        return refuse("sale after the subtotal");
    if (kind == "sale") {
        std::smatch m;
        static const std::regex form(R"(\*S([0-9,]+)A([1-9][0-9]{0,4})R)");
        if (!std::regex_match(text, m, form))
            return refuse("malformed sale line");
        const long long qty = fixedComma(m[1].str(), 3, 5);
        if (qty <= 0)
            return refuse("quantity out of range");
        const long long plu = std::stoll(m[2].str());
        if (unsoldNow) {
            logLine("UNSOLD " + std::to_string(plu));
            return {};
        }
        if (!articles.count(plu)) {
            pending = true;
            pendingPlu = plu;
            pendingQty = qty;
            return Outcome{false, {}, "I"};
        }
        sell(plu, qty);
        return {};
    }
    if (kind == "define") {
        // name (1 to 18), price in 10, "A", group, "0000"
        if (text.size() < 17 || text.size() > 34)
            return refuse("definition of a wrong length");
        const std::string tail = text.substr(text.size() - 16);
        const std::string name = text.substr(0, text.size() - 16);
        static const std::regex form(R"( *([0-9]{1,10})A([0-9])0000)");
        std::smatch m;
        if (!std::regex_match(tail, m, form))
            return refuse("malformed definition");
        const Article a{name, std::stoi(m[2].str()), std::stoll(m[1].str())};
        articles[pendingPlu] = a;
        pending = false;
        logLine("DEFINE " + std::to_string(pendingPlu) + " " + name + " " + std::to_string(a.price) + " "
                + std::to_string(a.group));
        sell(pendingPlu, pendingQty);
        return {};
    }
    // pay
    if (!receiptOpen)
        return refuse("no receipt open");
    const long long amount = fixedComma(text.substr(2, text.size() - 3), 2, 9);
    if (amount <= 0)
        return refuse("payment out of range");
    receiptPaid += amount;
    receiptKinds[text.back()] += amount;
    logLine(std::string("PAID ") + text.back() + " " + money(amount));
    if (receiptPaid >= receiptTotal)
        closeReceipt();
    return {};
}

// The waiter's key: what is still due paid in cash, the receipt closed.
void pressKey()
{
    if (!receiptOpen) {
        logLine("KEY nothing open");
        return;
    }
    pending = false;
    const long long due = receiptTotal - receiptPaid;
    if (due > 0) {
        receiptPaid += due;
        receiptKinds['K'] += due;
    }
    logLine("KEY cash " + money(due > 0 ? due : 0));
    closeReceipt();
}

void reply(const std::string &body, const Fault *fault, int replySeq)
{
    const std::string kind = fault ? fault->kind : std::string();
    std::string frame = packReply(replySeq, body, longSum);
    const std::string previous = lastFrame;
    lastFrame = frame;
    if (kind == "stray" && !previous.empty()) {
        logLine("STRAY");
        frame = previous + frame;
    }
    if (kind == "badsum")
        frame[frame.size() - 2] = static_cast<char>(frame[frame.size() - 2] == 0x20 ? 0x21 : 0x20);
    if (kind == "fill") {
        frame.insert(frame.size() - 4, 1, Sync);
        frame.insert(4, 1, Bell);
        frame.insert(1, 1, Sync);
    }
    const int ms = fault ? std::atoi(fault->arg.c_str()) : 0;
    if (kind == "busy") {
        for (int waited = 0; waited < ms; waited += 50) {
            port.write(std::string(1, Sync));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (kind == "late" && fault->arg.empty()) {
        heldReply = frame;
        return;
    }
    if (kind == "late") {
        // Late on purpose: the driver waiting meanwhile meets a silent device.
        port.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    if (kind == "twice") {
        // Both at once: a copy that came at some later moment would race the driver's
        // own next request, and the case would depend on the machine's load.
        logLine("TWICE");
        port.write(frame + frame);
        return;
    }
    port.write(frame);
}

// Refusals and faults that leave the command undone.
bool answeredWithoutDoing(const Fault *fault)
{
    const std::string kind = fault ? fault->kind : std::string();
    if (kind == "silent")
        return true;
    if (kind == "nak") {
        port.write(std::string(1, Nak));
        return true;
    }
    if (kind == "garbage") {
        port.write(std::string("\x01\x7F\x3A?", 4));
        return true;
    }
    return false;
}

void handleEnquiry()
{
    logLine("RAW 05");
    ++seen["enquiry"];
    const Fault *fault = faultFor("enquiry");
    if (answeredWithoutDoing(fault))
        return;
    // Only the device's state is asked: an operation under way goes on after it.
    enquired = true;
    if (fault && fault->kind == "lost")
        return;
    reply(status(), fault, fault && fault->kind == "wrongseq" ? (seq + 7) % SeqValues : seq);
}

void handleFrame(const Request &request, const std::string &frame)
{
    logLine("RX " + hexBytes(frame));
    if (request.state == RequestState::BadSum) {
        logLine("BAD check sum");
        port.write(std::string(1, Nak));
        return;
    }
    if (request.seq != seq) {
        logLine("BAD sequence " + std::to_string(request.seq) + ", expected " + std::to_string(seq));
        port.write(std::string(1, Nak));
        return;
    }
    const std::string kind = kindOf(request.text);
    ++seen[kind];
    const Fault *fault = faultFor(kind);
    if (fault && fault->kind == "key") {
        // Pressed in the middle of an operation, the key leaves it under way.
        const bool wasGreeted = greeted, wasEnquired = enquired;
        pressKey();
        greeted = wasGreeted;
        enquired = wasEnquired;
    }
    if (answeredWithoutDoing(fault))
        return;
    const bool runsOut = fault && fault->kind == "paper";
    if ((runsOut && paperReading != "done") || (paperOut && prints(kind))) {
        paperOut = true;
        logLine("PAPER out " + kind);
        if (paperReading == "refuse") {
            port.write(std::string(1, Nak));
            return;
        }
        seq = (seq + 1) % SeqValues;
        reply(status(), nullptr, seq);
        return;
    }
    unsoldNow = fault && fault->kind == "unsold" && kind == "sale";
    const Outcome outcome = execute(kind, request.text);
    unsoldNow = false;
    if (outcome.refused) {
        logLine("BAD " + outcome.reason);
        port.write(std::string(1, Nak));
        return;
    }
    // Done, and the paper ran out while it printed: the reply says so.
    if (runsOut) {
        paperOut = true;
        logLine("PAPER out " + kind + " done");
    }
    seq = (seq + 1) % SeqValues;
    if (fault && fault->kind == "lost")
        return;
    // The device counts on: the value it sent is not the one it takes next.
    const int sent = fault && fault->kind == "wrongseq" ? (seq + 7) % SeqValues : seq;
    reply(status() + outcome.data, fault, sent);
}

bool parseArticle(const std::string &text)
{
    static const std::regex form(R"(([1-9][0-9]{0,4}):([0-9]):([0-9]{1,10}):(.{1,18}))");
    std::smatch m;
    if (!std::regex_match(text, m, form))
        return false;
    articles[std::stoll(m[1].str())] = Article{m[4].str(), std::stoi(m[2].str()), std::stoll(m[3].str())};
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: smart_sim [--log FILE] [--seq N] [--article PLU:GROUP:PARA:NAME]... "
                         "[--subtotal total|empty|locks] [--subtotal-form comma|point|letter|blanks] "
                         "[--status first|flags] [--paper refuse|reply|done] [--long-sum wrap|digits] [--fault KIND:CMD[:ARG][@N]]...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    const bool understood = kelvora::sim::readCommandLine(argc, argv, faults, [](kelvora::sim::Arguments &args) {
        std::string value;
        if (args.take("--seq", value)) {
            seq = std::atoi(value.c_str()) % SeqValues;
            return true;
        }
        if (args.take("--subtotal", subtotalMode))
            return subtotalMode == "total" || subtotalMode == "empty" || subtotalMode == "locks";
        if (args.take("--paper", paperReading))
            return paperReading == "refuse" || paperReading == "reply" || paperReading == "done";
        if (args.take("--status", statusLayout))
            return statusLayout == "first" || statusLayout == "flags";
        if (args.take("--subtotal-form", subtotalForm))
            return subtotalForm == "comma" || subtotalForm == "point" || subtotalForm == "letter"
                   || subtotalForm == "blanks";
        if (args.take("--long-sum", value)) {
            longSum = value == "digits" ? LongSum::Digits : LongSum::Wrap;
            return value == "digits" || value == "wrap";
        }
        return args.take("--article", value) && parseArticle(value);
    });
    if (!understood)
        return usage();
    if (!port.open("smart_sim"))
        return 1;

    std::signal(SIGUSR1, [](int) { keyPressed = 1; });
    std::signal(SIGUSR2, [](int) { paperPutIn = 1; });
    port.serve(
        [](std::string &input) {
            if (!heldReply.empty()) {
                logLine("LATE reply");
                port.write(heldReply);
                heldReply.clear();
                // The late reply reaches the driver on its own, before the answer
                // to what it has just sent.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            while (!input.empty()) {
                if (input[0] == Enquiry) {
                    input.erase(0, 1);
                    handleEnquiry();
                    continue;
                }
                const Request request = readRequest(input, longSum);
                if (request.state == RequestState::Incomplete)
                    break;
                if (request.state == RequestState::BadStart || request.state == RequestState::BadLength
                    || request.state == RequestState::BadEnd) {
                    // Everything up to the next start or enquiry byte is thrown away.
                    const size_t next = input.find_first_of(std::string{FrameStart, Enquiry}, 1);
                    logLine(std::string("BAD ") + (request.state == RequestState::BadStart    ? "bytes outside a frame: "
                                                   : request.state == RequestState::BadLength ? "length: "
                                                                                              : "end byte: ")
                            + hexBytes(input.substr(0, next)));
                    input.erase(0, next);
                    port.write(std::string(1, Nak));
                    continue;
                }
                const std::string frame = input.substr(0, request.size);
                input.erase(0, request.size);
                handleFrame(request, frame);
            }
        },
        [](std::string &input, int quietPolls) {
            if (keyPressed) {
                keyPressed = 0;
                pressKey();
            }
            if (paperPutIn) {
                paperPutIn = 0;
                paperOut = false;
                logLine("PAPER in");
            }
            // A frame that stops coming half way is thrown away after half a second.
            if (!input.empty() && quietPolls >= 5) {
                logLine("BAD incomplete frame: " + hexBytes(input));
                input.clear();
                port.write(std::string(1, Nak));
            }
        });
    return 0;
}
