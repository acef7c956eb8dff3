// Stands in for a PosNet fiscal printer on a pseudo-terminal. Checks every
// frame as strictly as the printer (frame, check sum, known command, number
// and kinds of its fields, values in range) and answers as the printer would:
// "#Z" with the command and an error code (0: done) for commands, the values
// for queries, one status byte for the byte 10h. It keeps an open receipt, an
// article memory by name, the turnover since the last daily report and a clock.
//
//   posnet_sim [--log FILE] [--clock YYMMDDhhmm] [--totals LAYOUT] [--empty READING]
//              [--fault KIND:CMD[:ARG][@N]]...
//
// Prints the pseudo-terminal's path on stdout (point KELVORA_COM<n> at it) and
// runs until SIGINT or SIGTERM. --log appends one line per frame received,
// "RX" and its bytes in hexadecimal, "ST" for a status query, or "BAD <reason>",
// and the printer's own record of each receipt it closed: "RECEIPT <total>
// lines <n> D <card> C <cheque> P <cash>", amounts in hundredths, the cash
// less the change.
// --clock: the printer's local time; else the computer's.
// --totals: the layout of the totals reply "$t", which nothing documents; each
// plausible reading: "turnover" (default: the turnover since the daily report,
// the receipts' count), "count" (the count first, then the turnover), "grand"
// (the printer's grand total of every receipt since it was made, then the
// turnover).
// --empty: what the printer does with an open receipt that holds no line, which
// nothing documents either; each plausible reading: "kept" (default: it stays
// open until "*x" cancels it), "refused" (any command it refuses while the
// receipt is empty, a first line among them, cancels it: nothing printed),
// "asked" (the receipt state "*i" reports it open with 0 and the printer then
// cancels it by itself, so that a "*x" after it finds no receipt: error 58).
// Each cancel is logged "CANCELLED EMPTY".
// Faults, KIND:CMD[:ARG][@N] (CMD a command code such as *l, "st" for the status
// query, "any" for every command; N: only the N-th frame of that command):
//   silent:CMD         answer nothing
//   lost:CMD           do the command, answer nothing
//   late:CMD           do the command; its answer comes just before the next one's
//   error:CMD:CODE     answer "#Z" with error CODE (decimal), the command not done
//   garble:CMD         the answer with a wrong check sum
//   split:CMD          the answer in two pieces 50 ms apart
//   trailing:CMD       the answer followed by the start of another frame
//   garbage:CMD        bytes without an end marker instead of the answer
//   status:st:HEX      the status byte HEX (default 70h; bit 1 set: no paper);
//                      more pairs: those bytes, the status byte last
//   stray:CMD:HEX      the bytes HEX (hexadecimal pairs) before the answer
//   paper:CMD          out of paper at this frame alone: a printing command
//                      (*t *l *e *x, the reports, document lines) is not done
//                      and answered with error 12 (paper used up)
//   keyed:CMD:AMOUNT   before the frame is done, when no receipt is open, one
//                      of one line of AMOUNT (hundredths) opened on the
//                      printer's own keys and left open; recorded "KEYED ..."
//                      as a receipt is once closed
//   paper:CMD:READS    the paper runs out at this frame: it and every later
//                      printing command are not done and answered with error
//                      12, and the status byte reports paper out (bit 1),
//                      until READS status queries have answered so; then the
//                      paper is in again

#include "simbase/posnet_wire.h"
#include "simbase/sim_base.h"
#include "simbase/sim_pty.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelvora::sim::posnet;
using kelvora::sim::hexBytes;
using kelvora::sim::logLine;
using Fault = kelvora::sim::FaultOption;

struct Article
{
    long long price = 0; // para
    int group = 0;
    int unit = 0;
};

struct Line
{
    std::string name;
    long long price = 0;
    long long quantity = 0; // thousandths
};

std::vector<Fault> faults;
std::map<std::string, int> seen;
std::string clockText;
kelvora::sim::PtyPort port;

std::map<std::string, Article> articles;
bool receiptOpen = false;
bool receiptKeyed = false; // opened on the printer's own keys
std::vector<Line> lines;
long long turnover = 0;
long long receipts = 0;
std::string totalsLayout = "turnover";
std::string emptyReading = "kept";
// The grand total before this run, in hundredths.
long long grandTotal = 123456789;
long long reports = 0;
std::string heldReply;
// Status queries still to answer with the paper out; -1 while paper is in.
int paperOutReads = -1;
// The paper is used up: the printer's error for a printing command.
constexpr int PaperOut = 12;

bool printing(const std::string &code)
{
    return code == "*t" || code == "*l" || code == "*e" || code == "*x" || code == "#z" || code == "#w"
           || code == "#o" || code == "#l" || code == "#e" || code == "#p";
}

const Fault *faultFor(const std::string &cmd)
{
    for (const Fault &f : faults)
        if (f.kind != "keyed" && (f.cmd == cmd || (f.cmd == "any" && cmd != "st")) && f.due(seen[cmd]))
            return &f;
    return nullptr;
}

// Someone at the printer's own keys before this frame is done, while no receipt
// is open: a receipt of one line of AMOUNT opened and left open.
void keyedSale(const std::string &cmd)
{
    for (const Fault &f : faults) {
        if (f.kind != "keyed" || f.cmd != cmd || !f.due(seen[cmd]) || receiptOpen)
            continue;
        receiptOpen = receiptKeyed = true;
        lines = {Line{"RUCNO", std::atoll(f.arg.c_str()), 1000}};
    }
}

// The printer's clock: year (two digits), month, day, hour, minute.
std::vector<int> now()
{
    if (clockText.size() == 10) {
        std::vector<int> parts;
        for (size_t i = 0; i < 10; i += 2)
            parts.push_back(std::atoi(clockText.substr(i, 2).c_str()));
        return parts;
    }
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&t, &local);
    return {local.tm_year % 100, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

bool digits(const std::string &text, size_t most)
{
    if (text.empty() || text.size() > most)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

long long lineAmount(const Line &l)
{
    return (l.price * l.quantity + 500) / 1000;
}

long long receiptTotal()
{
    long long total = 0;
    for (const Line &l : lines)
        total += lineAmount(l);
    return total;
}

bool validDate(long long yy, long long mm, long long dd)
{
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return yy >= 0 && yy <= 99 && mm >= 1 && mm <= 12 && dd >= 1 && dd <= days[mm - 1];
}

// What the printer does with one request: an error code, or the values of a query.
struct Outcome
{
    int error = 0;
    std::vector<Field> values;
    bool query = false;
};

Outcome fail(int code)
{
    return Outcome{code, {}, false};
}

// The printer drops an open receipt that holds no line, as --empty says.
void cancelEmpty()
{
    receiptOpen = false;
    receiptKeyed = false;
    lines.clear();
    logLine("CANCELLED EMPTY");
}

Outcome answer(std::vector<Field> values)
{
    return Outcome{0, std::move(values), true};
}

Field small(long long v)
{
    return Field{std::to_string(v), SmallField};
}

Field number(long long v)
{
    return Field{std::to_string(v), NumberField};
}

Outcome execute(const Request &r)
{
    const std::string &c = r.code;
    std::string kinds;
    for (const Field &f : r.fields)
        kinds += f.kind;
    auto shape = [&](const char *expected) { return kinds == expected; };
    auto num = [&](size_t i) { return leadingNumber(r.fields[i].text); };
    // Every number field holds digits only.
    for (const Field &f : r.fields)
        if (f.kind != TextField && !digits(f.text, f.kind == SmallField ? 3 : 8))
            return fail(4);

    if (c == "*t") {
        if (!shape(""))
            return fail(3);
        if (receiptOpen)
            return fail(57);
        receiptOpen = true;
        receiptKeyed = false;
        lines.clear();
        return {};
    }
    if (c == "*l") {
        if (!shape("*@@^^"))
            return fail(3);
        if (!receiptOpen)
            return fail(58);
        if (r.fields[0].text.size() > 30 || trimmed(r.fields[0].text).empty())
            return fail(112);
        if (num(1) <= 0)
            return fail(114);
        // Above 10 units only whole units.
        if (num(2) <= 0 || (num(2) > 10000 && num(2) % 1000 != 0))
            return fail(62);
        if (num(3) > 9)
            return fail(70);
        if (num(4) > 7)
            return fail(115);
        if (lines.size() >= 100)
            return fail(56);
        lines.push_back(Line{trimmed(r.fields[0].text), num(1), num(2)});
        return {};
    }
    if (c == "*s") {
        if (!shape("*@@"))
            return fail(3);
        if (!receiptOpen)
            return fail(58);
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            if (it->name == trimmed(r.fields[0].text) && it->price == num(1) && it->quantity == num(2)) {
                lines.erase(it);
                return {};
            }
        }
        return fail(65);
    }
    if (c == "*i") {
        if (!shape(""))
            return fail(3);
        Outcome state = answer({small(receiptOpen ? 1 : 0), small(static_cast<long long>(lines.size())),
                                number(receiptOpen ? receiptTotal() : 0)});
        if (emptyReading == "asked" && receiptOpen && lines.empty())
            cancelEmpty();
        return state;
    }
    if (c == "*g") {
        if (!shape("@"))
            return fail(3);
        if (!receiptOpen)
            return fail(58);
        if (num(0) < 1 || num(0) > static_cast<long long>(lines.size()))
            return fail(4);
        const Line &l = lines[static_cast<size_t>(num(0) - 1)];
        return answer({Field{l.name, TextField}, number(l.price), number(l.quantity)});
    }
    if (c == "*x") {
        if (!shape(""))
            return fail(3);
        if (!receiptOpen)
            return fail(58);
        receiptOpen = false;
        lines.clear();
        return {};
    }
    if (c == "*u") {
        if (!shape(""))
            return fail(3);
        if (!receiptOpen)
            return fail(58);
        return answer({number(receiptTotal())});
    }
    if (c == "*e") {
        if (!shape("@@@"))
            return fail(3);
        if (!receiptOpen)
            return fail(58);
        const long long paid = num(0) + num(1) + num(2);
        // Nothing given closes in cash, as the printer's own key does.
        if (paid != 0 && paid < receiptTotal())
            return fail(61);
        if (lines.empty())
            return fail(59);
        const long long total = receiptTotal();
        // Nothing given is cash; the change comes out of the cash.
        long long cash = paid == 0 ? total : num(0);
        cash -= std::min(cash, paid == 0 ? 0 : paid - total);
        logLine((receiptKeyed ? "KEYED " : "RECEIPT ") + std::to_string(total) + " lines " + std::to_string(lines.size()) + " D "
                + std::to_string(num(2)) + " C " + std::to_string(num(1)) + " P " + std::to_string(cash));
        turnover += total;
        grandTotal += total;
        ++receipts;
        receiptOpen = false;
        lines.clear();
        return {};
    }
    if (c == "*w" || c == "#b" || c == "#e") {
        return shape("") ? Outcome{} : fail(3);
    }
    if (c == "#i") {
        if (!shape("*******^^^^^^^"))
            return fail(3);
        if (receiptOpen)
            return fail(57);
        for (size_t i = 0; i < 7; ++i) {
            if (num(7 + i) > 1)
                return fail(4);
            if (r.fields[i].text.size() > (num(7 + i) == 1 ? 20u : 40u))
                return fail(101);
        }
        return {};
    }
    if (c == "#h") {
        if (!shape("*****^^^^^"))
            return fail(3);
        for (size_t i = 0; i < 5; ++i)
            if (num(5 + i) > 1 || r.fields[i].text.size() > 40)
                return fail(101);
        return {};
    }
    if (c == "#a" || c == "#y") {
        return shape("^^") ? Outcome{} : fail(3);
    }
    if (c == "#q") {
        if (!shape("^*"))
            return fail(3);
        if (num(0) > 2 || r.fields[1].text.size() > 20)
            return fail(4);
        return {};
    }
    if (c == "#t" || c == "#j") {
        if (!shape("^"))
            return fail(3);
        return num(0) > 1 ? fail(4) : Outcome{};
    }
    if (c == "#v") {
        if (!shape("^^^^^@@@@@@@@@"))
            return fail(3);
        if (!validDate(num(0), num(1), num(2)) || num(3) > 23 || num(4) > 59)
            return fail(32);
        return {};
    }
    if (c == "$i") {
        if (!shape(""))
            return fail(3);
        return answer(std::vector<Field>(7, Field{"", TextField}));
    }
    if (c == "$c") {
        if (!shape(""))
            return fail(3);
        std::vector<Field> out;
        for (int v : now())
            out.push_back(small(v));
        return answer(out);
    }
    if (c == "$t") {
        if (!shape(""))
            return fail(3);
        if (totalsLayout == "count")
            return answer({small(receipts % 1000), number(turnover)});
        if (totalsLayout == "grand")
            return answer({number(grandTotal), number(turnover)});
        return answer({number(turnover), small(receipts % 1000)});
    }
    if (c == "#z") {
        if (!shape("^^^^^"))
            return fail(3);
        if (receiptOpen)
            return fail(57);
        const std::vector<int> today = now();
        if (num(0) != today[0] || num(1) != today[1] || num(2) != today[2])
            return fail(32);
        turnover = 0;
        receipts = 0;
        ++reports;
        return {};
    }
    if (c == "#w") {
        if (!shape(""))
            return fail(3);
        return receiptOpen ? fail(57) : Outcome{};
    }
    if (c == "#o") {
        if (!shape("^^^^^^^"))
            return fail(3);
        if (num(0) > 1 || !validDate(num(1), num(2), num(3)) || !validDate(num(4), num(5), num(6)))
            return fail(80);
        if (num(1) * 10000 + num(2) * 100 + num(3) > num(4) * 10000 + num(5) * 100 + num(6))
            return fail(80);
        return receiptOpen ? fail(57) : Outcome{};
    }
    if (c == "#l") {
        if (!shape("^*"))
            return fail(3);
        const long long code = num(0);
        if (code > 6 || code == 3)
            return fail(4);
        if (r.fields[1].text.size() > (code >= 4 ? 18u : 36u))
            return fail(4);
        return receiptOpen ? fail(57) : Outcome{};
    }
    if (c == "#r") {
        if (!shape("*@^^"))
            return fail(3);
        const std::string name = r.fields[0].text;
        if (trimmed(name).empty() || name.size() > 40)
            return fail(112);
        if (articles.count(name))
            return fail(113);
        if (num(1) <= 0)
            return fail(114);
        if (num(2) > 9)
            return fail(4);
        if (num(3) > 7)
            return fail(115);
        articles[name] = Article{num(1), static_cast<int>(num(2)), static_cast<int>(num(3))};
        return {};
    }
    if (c == "#d") {
        if (!shape("*"))
            return fail(3);
        return articles.erase(r.fields[0].text) ? Outcome{} : fail(20);
    }
    if (c == "%a") {
        if (!shape(""))
            return fail(3);
        if (receiptOpen)
            return fail(57);
        articles.clear();
        return {};
    }
    if (c == "$r" || c == "$o") {
        if (!(c == "$r" ? shape("*") : shape("*^")))
            return fail(3);
        const std::string &name = r.fields[0].text;
        const long long mode = c == "$r" ? 1 : num(1);
        std::map<std::string, Article>::iterator it;
        if (mode == 1) {
            it = articles.find(name);
        } else if (mode == 4) {
            it = articles.upper_bound(name);
        } else if (mode == 2) {
            it = articles.lower_bound(name);
            it = it == articles.begin() ? articles.end() : std::prev(it);
        } else {
            return fail(4);
        }
        if (it == articles.end())
            return fail(20);
        return answer({Field{it->first, TextField}, number(it->second.price), small(it->second.group),
                       small(it->second.unit)});
    }
    if (c == "$d") {
        if (!shape(""))
            return fail(3);
        return answer({small(0), Field{std::to_string(articles.size()), NumberField}});
    }
    if (c == "#p") {
        if (!shape("^^^^") && !shape("^^*"))
            return fail(3);
        if (num(0) > 1 || num(1) > 1 || (kinds.size() == 4 && num(2) > 1))
            return fail(4);
        return receiptOpen ? fail(57) : Outcome{};
    }
    return fail(255);
}

std::string frameOf(const std::string &code, const std::vector<Field> &values)
{
    return packFrame(code, values);
}

void send(const std::string &reply, const Fault *fault)
{
    const std::string kind = fault ? fault->kind : std::string();
    std::string bytes = reply;
    if (kind == "garble")
        bytes[bytes.size() - 3] = static_cast<char>(bytes[bytes.size() - 3] == '0' ? '1' : '0');
    if (!heldReply.empty()) {
        port.write(heldReply);
        heldReply.clear();
    }
    if (kind == "late") {
        heldReply = bytes;
        return;
    }
    if (kind == "stray")
        port.write(kelvora::sim::hexToBytes(fault->arg));
    if (kind == "split") {
        port.write(bytes.substr(0, bytes.size() / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        port.write(bytes.substr(bytes.size() / 2));
        return;
    }
    port.write(bytes);
    if (kind == "trailing")
        port.write("\x1BP#Z*x");
}

void handleFrame(const std::string &frame)
{
    logLine("RX " + hexBytes(frame));
    Request request;
    const RequestError problem = parseRequest(frame, request);
    const std::string code = frame.size() >= 4 ? frame.substr(2, 2) : std::string("??");
    ++seen[code];
    keyedSale(code);
    const Fault *fault = faultFor(code);
    const std::string kind = fault ? fault->kind : std::string();
    if (kind == "silent")
        return;
    if (kind == "paper" && fault->hasArg && paperOutReads < 0)
        paperOutReads = std::atoi(fault->arg.c_str());
    // Only what prints needs paper.
    const bool noPaper = printing(code) && (kind == "paper" || paperOutReads >= 0);
    if (kind == "garbage") {
        port.write("\x1BP#Z" + code + "\x1F");
        return;
    }
    Outcome outcome;
    if (problem == RequestError::CheckSum)
        outcome = fail(2);
    else if (problem != RequestError::None)
        outcome = fail(3);
    else if (kind == "error")
        outcome = fail(std::atoi(fault->arg.c_str()));
    else if (noPaper)
        outcome = fail(PaperOut);
    else
        outcome = execute(request);
    if (problem != RequestError::None)
        logLine("BAD frame: " + hexBytes(frame));
    if (noPaper && problem == RequestError::None)
        logLine("PAPER " + code);
    if (emptyReading == "refused" && outcome.error != 0 && receiptOpen && lines.empty())
        cancelEmpty();
    if (kind == "lost")
        return;
    if (outcome.query && outcome.error == 0)
        send(frameOf(code, outcome.values), fault);
    else
        send(frameOf("#Z", {Field{code, SmallField}, small(outcome.error)}), fault);
}

void handleStatus()
{
    logLine("ST");
    ++seen["st"];
    const Fault *fault = faultFor("st");
    if (fault && fault->kind == "silent")
        return;
    std::string status = "\x70";
    if (paperOutReads >= 0) {
        status = "\x72";
        if (paperOutReads-- == 0) {
            paperOutReads = -1;
            status = "\x70";
        }
    }
    if (fault && fault->kind == "status")
        status = kelvora::sim::hexToBytes(fault->arg);
    port.write(status);
}

int usage()
{
    std::fprintf(stderr, "usage: posnet_sim [--log FILE] [--clock YYMMDDhhmm] [--totals turnover|count|grand] [--empty kept|refused|asked] [--fault KIND:CMD[:ARG][@N]]...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (!kelvora::sim::readCommandLine(argc, argv, faults,
                                       [](kelvora::sim::Arguments &args) {
                                           return args.take("--clock", clockText)
                                                  || args.take("--totals", totalsLayout)
                                                  || args.take("--empty", emptyReading);
                                       }))
        return usage();
    if (totalsLayout != "turnover" && totalsLayout != "count" && totalsLayout != "grand")
        return usage();
    if (emptyReading != "kept" && emptyReading != "refused" && emptyReading != "asked")
        return usage();
    for (const Fault &fault : faults)
        if (fault.cmd.empty())
            return usage();
    if (!port.open("posnet_sim"))
        return 1;

    port.serve([](std::string &pending) {
        while (!pending.empty()) {
            if (pending[0] == StatusQuery) {
                pending.erase(0, 1);
                handleStatus();
                continue;
            }
            if (!pending.starts_with(FrameStart) && !(pending.size() == 1 && pending[0] == Esc)) {
                const size_t next = std::min(pending.find(Esc, 1), pending.find(StatusQuery, 1));
                logLine("BAD bytes outside a frame: " + hexBytes(pending.substr(0, next)));
                pending.erase(0, next);
                continue;
            }
            const size_t end = pending.find(FrameEnd);
            if (end == std::string::npos)
                break;
            const std::string frame = pending.substr(0, end + FrameEnd.size());
            pending.erase(0, frame.size());
            handleFrame(frame);
        }
    });
    return 0;
}
