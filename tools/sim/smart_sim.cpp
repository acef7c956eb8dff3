// Stands in for a Smart serial fiscal device on a pseudo-terminal. Checks every
// frame as strictly as the device (start and end byte, length, check sum, the
// sequence value it gave last, a greeting before each operation, the command's
// fields and ranges), refuses a bad one with 15h and answers the others with a
// reply frame, keeping an article memory, an open receipt and its payments.
//
//   smart_sim [--log FILE] [--seq N] [--article PLU:GROUP:PARA:NAME]...
//             [--fault KIND:CMD[:ARG][@N]]...
//
// Prints the pseudo-terminal's path on stdout (point KELVORA_COM<n> at it) and
// runs until SIGINT or SIGTERM. --log appends one line per thing received:
// "RAW 05" for the enquiry byte, "RX" and a frame's bytes in hexadecimal,
// "BAD <reason>" for a refusal, then what the device did ("SALE plu qty para",
// "DEFINE plu name para group", "CLOSED total paid", "DRAWER", "REPORT daily").
// --seq: the sequence value the device starts with (0). --article: an article
// the device already knows (price in para).
// The sequence value moves by one (0 .. 95) with every frame it takes. A sale of
// an article the device does not know is answered with the data "I"; the next
// frame must then define it (name, price in ten characters, "A", tax group,
// "0000"), and the line is sold with it.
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

#include "drivers/smart/smart_frame.h"

#include <cerrno>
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

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace kelvora::drivers::smart;

constexpr char Nak = '\x15';
constexpr int SeqValues = 96;
const char *const Status = "0000000000";

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

struct Fault
{
    std::string kind;
    std::string cmd;
    int arg = 0;
    int nth = 0;
};

struct Article
{
    std::string name;
    int group = 0;
    long long price = 0; // para
};

std::vector<Fault> faults;
std::map<std::string, int> seen;
std::string logPath;
int master = -1;

int seq = 0;
bool enquired = false; // 05h came since the last operation
bool greeted = false;  // "*SZZZi" came after it
std::map<long long, Article> articles;
bool receiptOpen = false;
long long receiptTotal = 0, receiptPaid = 0;
bool pending = false; // a sale line waits for its article's definition
long long pendingPlu = 0, pendingQty = 0;

std::string hex(const std::string &bytes)
{
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", c);
        out += buf;
    }
    return out;
}

void logLine(const std::string &line)
{
    if (logPath.empty())
        return;
    if (FILE *f = std::fopen(logPath.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void writeAll(const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

const Fault *faultFor(const std::string &cmd)
{
    for (const Fault &f : faults)
        if ((f.cmd == cmd || f.cmd == "*") && (f.nth == 0 || f.nth == seen[cmd]))
            return &f;
    return nullptr;
}

std::string money(long long para)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld,%02lld", para / 100, para % 100);
    return buf;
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

void sell(long long plu, long long qty)
{
    const Article &a = articles[plu];
    const long long amount = (a.price * qty + 500) / 1000;
    if (!receiptOpen) {
        receiptOpen = true;
        receiptTotal = receiptPaid = 0;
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

Outcome execute(const std::string &kind, const std::string &text)
{
    for (unsigned char c : text)
        if (c < 0x20)
            return refuse("control byte in the text");
    if (kind == "greet") {
        if (!enquired)
            return refuse("greeting without 05h");
        greeted = true;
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
        return Outcome{false, {}, money(receiptTotal)};
    }
    if (kind == "sale") {
        std::smatch m;
        static const std::regex form(R"(\*S([0-9,]+)A([1-9][0-9]{0,4})R)");
        if (!std::regex_match(text, m, form))
            return refuse("malformed sale line");
        const long long qty = fixedComma(m[1].str(), 3, 5);
        if (qty <= 0)
            return refuse("quantity out of range");
        const long long plu = std::stoll(m[2].str());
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
    logLine(std::string("PAID ") + text.back() + " " + money(amount));
    if (receiptPaid >= receiptTotal) {
        receiptOpen = false;
        greeted = enquired = false;
        logLine("CLOSED " + money(receiptTotal) + " " + money(receiptPaid));
    }
    return {};
}

void reply(const std::string &body, const Fault *fault, int replySeq)
{
    const std::string kind = fault ? fault->kind : std::string();
    std::string frame = packReply(replySeq, body);
    if (kind == "badsum")
        frame[frame.size() - 2] = static_cast<char>(frame[frame.size() - 2] == 0x20 ? 0x21 : 0x20);
    if (kind == "fill") {
        frame.insert(frame.size() - 4, 1, Sync);
        frame.insert(4, 1, Bell);
        frame.insert(1, 1, Sync);
    }
    if (kind == "busy") {
        for (int ms = 0; ms < fault->arg; ms += 50) {
            writeAll(std::string(1, Sync));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (kind == "late")
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->arg));
    writeAll(frame);
}

// Refusals and faults that leave the command undone.
bool answeredWithoutDoing(const Fault *fault)
{
    const std::string kind = fault ? fault->kind : std::string();
    if (kind == "silent")
        return true;
    if (kind == "nak") {
        writeAll(std::string(1, Nak));
        return true;
    }
    if (kind == "garbage") {
        writeAll(std::string("\x01\x7F\x3A?", 4));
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
    enquired = true;
    greeted = false;
    // A new operation: a definition still due is not coming.
    pending = false;
    if (fault && fault->kind == "lost")
        return;
    reply(Status, fault, fault && fault->kind == "wrongseq" ? (seq + 7) % SeqValues : seq);
}

void handleFrame(const Request &request, const std::string &frame)
{
    logLine("RX " + hex(frame));
    if (request.state == RequestState::BadSum) {
        logLine("BAD check sum");
        writeAll(std::string(1, Nak));
        return;
    }
    if (request.seq != seq) {
        logLine("BAD sequence " + std::to_string(request.seq) + ", expected " + std::to_string(seq));
        writeAll(std::string(1, Nak));
        return;
    }
    const std::string kind = kindOf(request.text);
    ++seen[kind];
    const Fault *fault = faultFor(kind);
    if (answeredWithoutDoing(fault))
        return;
    const Outcome outcome = execute(kind, request.text);
    if (outcome.refused) {
        logLine("BAD " + outcome.reason);
        writeAll(std::string(1, Nak));
        return;
    }
    seq = (seq + 1) % SeqValues;
    if (fault && fault->kind == "lost")
        return;
    // The device counts on: the value it sent is not the one it takes next.
    const int sent = fault && fault->kind == "wrongseq" ? (seq + 7) % SeqValues : seq;
    reply(std::string(Status) + outcome.data, fault, sent);
}

bool parseFault(const std::string &faultText, Fault &fault)
{
    std::string text = faultText;
    const size_t at = text.rfind('@');
    if (at != std::string::npos) {
        fault.nth = std::atoi(text.c_str() + at + 1);
        text.erase(at);
    }
    const size_t c1 = text.find(':');
    if (c1 == std::string::npos)
        return false;
    fault.kind = text.substr(0, c1);
    const size_t c2 = text.find(':', c1 + 1);
    fault.cmd = text.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    if (c2 != std::string::npos)
        fault.arg = std::atoi(text.c_str() + c2 + 1);
    return true;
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
                         "[--fault KIND:CMD[:ARG][@N]]...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--log" && i + 1 < argc) {
            logPath = argv[++i];
        } else if (arg == "--seq" && i + 1 < argc) {
            seq = std::atoi(argv[++i]) % SeqValues;
        } else if (arg == "--article" && i + 1 < argc) {
            if (!parseArticle(argv[++i]))
                return usage();
        } else if (arg == "--fault" && i + 1 < argc) {
            Fault fault;
            if (!parseFault(argv[++i], fault))
                return usage();
            faults.push_back(fault);
        } else {
            return usage();
        }
    }

    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("smart_sim: pseudo-terminal");
        return 1;
    }
    const std::string path = ::ptsname(master);
    // Holding the slave open keeps the terminal alive while the driver closes and reopens it.
    const int slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave >= 0 && ::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);

    std::string input;
    int idle = 0;
    while (!stopRequested) {
        pollfd pfd{master, POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0 || !(pfd.revents & POLLIN)) {
            // A frame that stops coming half way is thrown away after half a second.
            if (!input.empty() && ++idle >= 5) {
                logLine("BAD incomplete frame: " + hex(input));
                input.clear();
                writeAll(std::string(1, Nak));
            }
            continue;
        }
        idle = 0;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        input.append(buffer, static_cast<size_t>(n));
        while (!input.empty()) {
            if (input[0] == Enquiry) {
                input.erase(0, 1);
                handleEnquiry();
                continue;
            }
            const Request request = readRequest(input);
            if (request.state == RequestState::Incomplete)
                break;
            if (request.state == RequestState::BadStart || request.state == RequestState::BadLength
                || request.state == RequestState::BadEnd) {
                // Everything up to the next start or enquiry byte is thrown away.
                const size_t next = input.find_first_of(std::string{FrameStart, Enquiry}, 1);
                logLine(std::string("BAD ") + (request.state == RequestState::BadStart    ? "bytes outside a frame: "
                                               : request.state == RequestState::BadLength ? "length: "
                                                                                          : "end byte: ")
                        + hex(input.substr(0, next)));
                input.erase(0, next);
                writeAll(std::string(1, Nak));
                continue;
            }
            const std::string frame = input.substr(0, request.size);
            input.erase(0, request.size);
            handleFrame(request, frame);
        }
    }
    if (slave >= 0)
        ::close(slave);
    ::close(master);
    return 0;
}
