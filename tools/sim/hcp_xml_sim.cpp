// Stands in for the HCP printer service on a loopback TCP port. Reads each
// request to its end (the client ends its sending side), checks it as strictly
// as the service (declaration, one group element, DATA lines with exactly the
// documented attributes in single quotes, CR LF line ends, UTF-8 names, values
// in range), answers and closes. Keeps the article memory, the open receipt,
// the receipts issued and the day's totals.
//
//   hcp_xml_sim [--log FILE] [--state FILE] [--clock "YYYY-MM-DD HH:MM:SS"]
//               [--document NAME] [--partial] [--partial-payments] [--lines-join] [--paper-back FILE]
//               [--paper-stops-all] [--run-again FILE] [--empty-list-refused] [--fault KIND:KEY[:ARG][@N]]...
//
// --document: the reply's status and data elements inside one document element
// NAME, a well-formed XML document; without it they stand side by side.
// --partial: the service hands a lines document to the printer line by line, so
// paper running out in the middle leaves the receipt open with the lines printed
// before; without it a lines document is printed whole or not at all.
// --partial-payments: the same for a payments document: paper running out in
// the middle leaves the receipt open with the payments taken before.
// --lines-join: a lines document sent while a receipt is open adds its lines to
// it; without it the service refuses it (error 31).
// --paper-back: paper that ran out stays out until FILE appears (the waiter put
// paper in); the service then removes FILE. Without it the paper is out for the
// faulted request alone.
// --run-again: a service stopped (stop:KEY) runs again, from the next request on,
// once FILE appears; the service then removes FILE.
// --empty-list-refused: the article list (ARTIKLI) of an empty memory is refused
// with error 43 ("Baza je prazna"), which nothing rules out; without it the list
// comes empty.
// --paper-stops-all: while the paper is out every request is refused with
// error 218; without it only those that print (the lines, the payments, the
// reports), and the others are served.
//
// The printer takes no article command while a receipt is open (error 31).
//
// Prints the port it listens on (127.0.0.1) on stdout and runs until SIGINT or
// SIGTERM. --log appends one line per request: "REQ " and the request with
// CR, LF, TAB and bytes outside 20h..7Eh written as \r, \n, \t, \xHH; a request
// it refuses adds "BAD <reason>". --state rewrites FILE after every request:
//   article <plu> vat=<vat> prc=<hundredths> desc=<name, UTF-8>
//   receipt <n> total=<amount> G=<amount> C=<amount> K=<amount>
//   line <n> <plu> <price> <quantity>          (each line of receipt n)
//   open total=<amount> paid=<amount>          (a receipt not yet paid)
//   day total=<amount> reports=<count>
// The KEY of a request is its command (STANJE_KASE, ARTIKLI ...), ARTICAL for an
// article command, RACUN for the sale lines and PLACANJE for the payments; "*"
// is every request. Faults (@N: only the N-th request of that key):
//   status:KEY:NUM   answer with device error NUM, do nothing
//   silent:KEY       do the command, never answer (the connection stays open)
//   hang:KEY         neither do the command nor answer (the connection stays open)
//   stop:KEY         the service stops at this request: from it on no request is
//                    done or answered (each connection stays open), until the
//                    file of --run-again appears (then removed)
//   cut:KEY          do the command, write half the reply and close
//   empty:KEY        do the command, close without a reply
//   pieces:KEY:MS    do the command, write the reply in two pieces MS apart
//   late:KEY:MS      do the command, answer after MS milliseconds (default 3000;
//                    logs "LATE <key>"), serving the next requests meanwhile
//   garble:KEY       do the command, answer with its status element damaged, so
//                    that the reply is no readable document
//   paper:KEY        the paper runs out at this request: refused with error 218
//                    (with --paper-back and without --paper-stops-all: when it
//                    prints); nothing done, except with --partial for a lines
//                    document and with --partial-payments for a payments one
//   replaced:KEY     before the request is done, the printer replaced by a new
//                    one (or its article memory cleared): it holds no article
//                    from then on; the request itself is served as usual (logs
//                    "REPLACED")

#include "simbase/hcp_xml_wire.h"
#include "simbase/sim_base.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using XmlTag = kelvora::sim::hcpxml::Element;
using kelvora::sim::hcpxml::validUtf8;
using kelvora::sim::logLine;
using kelvora::sim::money;
using kelvora::sim::writeAll;
using Fault = kelvora::sim::FaultOption; // CMD: the request's key

const char *const Declaration = "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>";

struct Article
{
    int vat = 0;
    long long price = 0; // hundredths
    std::string desc;    // UTF-8
};

struct Line
{
    long long plu;
    long long price;     // hundredths
    long long quantity;  // thousandths
};

struct Receipt
{
    std::vector<Line> lines;
    long long total = 0;
    long long paid[3] = {}; // G, C, K
};

std::vector<Fault> faults;
std::map<std::string, int> seen;
std::string statePath, clockText;

std::map<long long, Article> articles;
bool receiptOpen = false;
Receipt current;
std::vector<Receipt> issued;
long long dayTotal = 0;
int reports = 0;

// A refused request: the device's error number and the reason for the log.
struct Refusal
{
    int number;
    std::string reason;
};

std::string escaped(const std::string &bytes)
{
    return kelvora::sim::escapedBytes(bytes, true);
}

void writeState()
{
    if (statePath.empty())
        return;
    const std::string temporary = statePath + ".new";
    FILE *f = std::fopen(temporary.c_str(), "w");
    if (!f)
        return;
    for (const auto &[plu, a] : articles)
        std::fprintf(f, "article %lld vat=%d prc=%lld desc=%s\n", plu, a.vat, a.price, a.desc.c_str());
    for (size_t i = 0; i < issued.size(); ++i) {
        const Receipt &r = issued[i];
        std::fprintf(f, "receipt %zu total=%s G=%s C=%s K=%s\n", i + 1, money(r.total).c_str(), money(r.paid[0]).c_str(),
                     money(r.paid[1]).c_str(), money(r.paid[2]).c_str());
        for (const Line &l : r.lines)
            std::fprintf(f, "line %zu %lld %s %lld.%03lld\n", i + 1, l.plu, money(l.price).c_str(), l.quantity / 1000,
                         l.quantity % 1000);
    }
    if (receiptOpen)
        std::fprintf(f, "open total=%s paid=%s\n", money(current.total).c_str(),
                     money(current.paid[0] + current.paid[1] + current.paid[2]).c_str());
    std::fprintf(f, "day total=%s reports=%d\n", money(dayTotal).c_str(), reports);
    std::fclose(f);
    std::rename(temporary.c_str(), statePath.c_str());
}

std::string attr(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string documentName;
bool partialLines = false;
bool partialPayments = false;
bool linesJoin = false;
std::string paperBackPath;
bool paperStopsAll = false;
bool emptyListRefused = false;
// The paper ran out and was not put in yet (with --paper-back).
bool paperIsOut = false;

std::string reply(const std::string &number, const std::string &description, const std::string &body = std::string())
{
    const std::string elements = "<ROOT><ERROR NUMBER=\"" + attr(number) + "\" DESCRIPTION=\"" + attr(description)
                                 + "\"/></ROOT>\r\n" + body;
    const std::string inside = documentName.empty()
                                   ? elements
                                   : "<" + documentName + ">\r\n" + elements + "</" + documentName + ">\r\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + inside;
}

size_t utf8Length(const std::string &s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// A whole number in text ("-1", "12050"); false for anything else.
bool integer(const std::string &text, long long &value)
{
    if (text.empty() || text.size() > 12)
        return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return false;
    value = std::atoll(text.c_str());
    return true;
}

// A fixed-point number with exactly `decimals` decimals, in units of 10^-decimals.
bool fixed(const std::string &text, int decimals, long long &value)
{
    const size_t point = text.find('.');
    if (point == std::string::npos || text.size() - point - 1 != static_cast<size_t>(decimals) || point == 0)
        return false;
    long long whole, fraction;
    if (!integer(text.substr(0, point), whole) || text[0] == '-' || !integer(text.substr(point + 1), fraction))
        return false;
    long long scale = 1;
    for (int k = 0; k < decimals; ++k)
        scale *= 10;
    value = whole * scale + fraction;
    return true;
}

bool validDay(const std::string &ddmmyy)
{
    long long v;
    if (ddmmyy.size() != 6 || !integer(ddmmyy, v))
        return false;
    const int d = std::atoi(ddmmyy.substr(0, 2).c_str()), m = std::atoi(ddmmyy.substr(2, 2).c_str());
    return d >= 1 && d <= 31 && m >= 1 && m <= 12;
}

std::string clock()
{
    return clockText.empty() ? kelvora::sim::localTime("%Y-%m-%d %H:%M:%S") : clockText;
}

// The exact attributes of a DATA element, in any order.
bool hasExactly(const XmlTag &tag, const std::vector<std::string> &names)
{
    if (tag.attributes.size() != names.size())
        return false;
    for (const std::string &name : names)
        if (!tag.attribute(name))
            return false;
    return true;
}

std::string value(const XmlTag &tag, const char *name)
{
    return tag.attribute(name).value_or(std::string());
}

// Splits the request into its lines and checks the frame of the document;
// the group element's name, or a refusal.
std::string checkLayout(const std::string &request, Refusal &refusal)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = request.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(request.substr(start));
            break;
        }
        lines.push_back(request.substr(start, end - start));
        start = end + 2;
    }
    for (const std::string &line : lines)
        if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos)
            return refusal = {101, "line end other than CR LF"}, std::string();
    if (lines.size() < 3 || lines[0] != Declaration)
        return refusal = {101, "declaration"}, std::string();
    std::string group;
    for (const char *g : {"KOMANDE", "ARTICAL", "RACUN"})
        if (lines[1] == std::string("<") + g + ">")
            group = g;
    if (group.empty())
        return refusal = {102, "group element " + lines[1]}, std::string();
    // KOMANDE and ARTICAL end with CR LF; the receipt's documents end without
    // one, the payment of an open receipt with one.
    const bool racun = group == "RACUN";
    if (!racun && !lines.back().empty())
        return refusal = {101, "no CR LF after the closing tag"}, std::string();
    if (lines.back().empty())
        lines.pop_back();
    if (lines.back() != "</" + group + ">")
        return refusal = {101, "closing tag"}, std::string();
    const size_t dataLines = lines.size() - 3;
    if (!racun && dataLines != 1)
        return refusal = {101, "one DATA line expected"}, std::string();
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
        const std::string &line = lines[i];
        const bool opened = line.starts_with("<DATA ") || (racun && line.starts_with("\t<DATA "));
        if (!opened || !line.ends_with("/>"))
            return refusal = {101, "DATA line " + line}, std::string();
        if (line.find('"') != std::string::npos)
            return refusal = {101, "value not in single quotes"}, std::string();
    }
    return group;
}

// Executes one checked request; the reply's status and body.
struct Answer
{
    int number = 0;
    std::string description = "OK";
    std::string body;
};

Answer refuse(int number, const std::string &reason)
{
    logLine("BAD " + reason);
    return Answer{number, "ERROR " + std::to_string(number), std::string()};
}

Answer command(const XmlTag &data)
{
    const std::string cmd = value(data, "CMD");
    if (cmd == "PERIODICNI_IZVESTAJ") {
        if (!hasExactly(data, {"CMD", "FROM", "TO"}) || !validDay(value(data, "FROM")) || !validDay(value(data, "TO")))
            return refuse(21, "periodic report dates");
        return Answer{};
    }
    if (!hasExactly(data, {"CMD"}))
        return refuse(101, "attributes of " + cmd);
    if (cmd == "STANJE_KASE")
        return Answer{0, "OK", "<STANJE_KASE VREME=\"" + clock() + "\"/>\r\n"};
    if (cmd == "STANJE_RACUNA") {
        if (!receiptOpen)
            return Answer{38, "ERROR_FISCAL_BILL_NOT_STARTED", std::string()};
        const long long due = current.total - current.paid[0] - current.paid[1] - current.paid[2];
        return Answer{0, "OK", "<STANJE_RACUNA MEDJUZBIR=\"" + std::to_string(due) + "\"/>\r\n"};
    }
    if (cmd == "DNEVNI_IZVESTAJ") {
        if (receiptOpen)
            return refuse(34, "daily report with an open receipt");
        ++reports;
        dayTotal = 0;
        return Answer{};
    }
    if (cmd == "PRESEK_STANJA" || cmd == "PRODATI_ARTIKLI")
        return Answer{};
    if (cmd == "ARTIKLI") {
        if (articles.empty() && emptyListRefused)
            return refuse(43, "no article to list");
        std::string body = "<ARTICAL>\r\n";
        for (const auto &[plu, a] : articles)
            body += "<A PLU=\"" + std::to_string(plu) + "\" DESC=\"" + attr(a.desc) + "\" VAT=\"" + std::to_string(a.vat)
                    + "\" PRC=\"" + std::to_string(a.price) + "\"/>\r\n";
        return Answer{0, "OK", body + "</ARTICAL>\r\n"};
    }
    if (cmd == "OBRISI_SVE_ARTIKLE") {
        if (receiptOpen)
            return refuse(31, "articles deleted with an open receipt");
        articles.clear();
        return Answer{};
    }
    return refuse(102, "unknown command " + cmd);
}

Answer article(const XmlTag &data)
{
    if (!hasExactly(data, {"PLU", "DESC", "VAT", "BCR", "PRC", "DEP", "MES", "AMN", "CMD"}))
        return refuse(101, "article attributes");
    const std::string cmd = value(data, "CMD");
    if (receiptOpen)
        return refuse(31, "article command with an open receipt");
    long long plu, vat, price;
    if (!integer(value(data, "PLU"), plu) || plu < 1 || plu > 99999)
        return refuse(11, "PLU " + value(data, "PLU"));
    if (cmd == "D") {
        for (const char *name : {"VAT", "BCR", "PRC", "DEP", "MES", "AMN"})
            if (value(data, name) != "-1")
                return refuse(21, std::string("delete with ") + name);
        if (!value(data, "DESC").empty())
            return refuse(21, "delete with a name");
        if (articles.erase(plu) == 0)
            return refuse(18, "no article " + std::to_string(plu));
        return Answer{};
    }
    if (cmd != "N" && cmd != "P")
        return refuse(82, "article command " + cmd);
    if (value(data, "BCR") != "-1" || value(data, "DEP") != "0" || value(data, "MES") != "0" || value(data, "AMN") != "0")
        return refuse(21, "BCR, DEP, MES or AMN");
    if (!integer(value(data, "VAT"), vat) || vat < 0 || vat > 9)
        return refuse(14, "VAT " + value(data, "VAT"));
    if (!integer(value(data, "PRC"), price) || price < 1 || price > 999999999)
        return refuse(12, "PRC " + value(data, "PRC"));
    const std::string desc = value(data, "DESC");
    if (!validUtf8(desc) || desc.empty() || utf8Length(desc) > 32)
        return refuse(21, "DESC not a UTF-8 name of 1 to 32 characters");
    const auto found = articles.find(plu);
    if (cmd == "N") {
        if (found != articles.end())
            return refuse(10, "article " + std::to_string(plu) + " exists");
        articles[plu] = Article{static_cast<int>(vat), price, desc};
        return Answer{};
    }
    if (found == articles.end())
        return refuse(18, "no article " + std::to_string(plu));
    found->second.price = price;
    return Answer{};
}

Answer lines(const XmlTag &group)
{
    if (receiptOpen && !linesJoin)
        return refuse(31, "receipt already open");
    Receipt receipt;
    for (const XmlTag &data : group.children) {
        long long plu, price, quantity;
        if (data.name != "DATA" || !hasExactly(data, {"BCR", "PRC", "AMN"}))
            return refuse(101, "sale line attributes");
        if (!integer(value(data, "BCR"), plu) || !fixed(value(data, "PRC"), 2, price)
            || !fixed(value(data, "AMN"), 3, quantity) || quantity <= 0)
            return refuse(21, "sale line values");
        const auto found = articles.find(plu);
        if (found == articles.end())
            return refuse(18, "no article " + std::to_string(plu));
        if (found->second.price != price)
            return refuse(21, "price of " + std::to_string(plu) + " differs");
        receipt.lines.push_back(Line{plu, price, quantity});
        receipt.total += (price * quantity + 500) / 1000;
    }
    if (receipt.lines.empty())
        return refuse(21, "receipt without lines");
    if (!receiptOpen)
        current = Receipt{};
    receiptOpen = true;
    current.lines.insert(current.lines.end(), receipt.lines.begin(), receipt.lines.end());
    current.total += receipt.total;
    return Answer{};
}

Answer payments(const XmlTag &group)
{
    if (!receiptOpen)
        return Answer{38, "ERROR_FISCAL_BILL_NOT_STARTED", std::string()};
    long long add[3] = {};
    for (const XmlTag &data : group.children) {
        long long amount;
        const std::string kind = value(data, "PAY");
        const int index = kind == "G" ? 0 : kind == "C" ? 1 : kind == "K" ? 2 : -1;
        if (data.name != "DATA" || !hasExactly(data, {"PAY", "AMN"}) || index < 0)
            return refuse(101, "payment attributes");
        if (!fixed(value(data, "AMN"), 2, amount) || amount <= 0)
            return refuse(21, "payment amount " + value(data, "AMN"));
        add[index] += amount;
    }
    for (int i = 0; i < 3; ++i)
        current.paid[i] += add[i];
    if (current.paid[0] + current.paid[1] + current.paid[2] >= current.total) {
        receiptOpen = false;
        dayTotal += current.total;
        issued.push_back(current);
        current = Receipt{};
    }
    return Answer{};
}

// Paper out while a lines document prints: with --partial the receipt stays open
// with the first half of its lines (at least one), as far as they are sound.
Answer paperOut(const std::string &request, const std::string &key)
{
    if (partialLines && key == "RACUN" && !paperIsOut && (!receiptOpen || linesJoin)) {
        const std::optional<XmlTag> root = kelvora::sim::hcpxml::readDocument(request);
        if (root && root->children.size() == 1) {
            XmlTag group = root->children[0];
            if (group.children.size() > 1)
                group.children.resize(group.children.size() / 2);
            const size_t before = receiptOpen ? current.lines.size() : 0;
            if (lines(group).number == 0) {
                logLine("PAPER after " + std::to_string(current.lines.size() - before) + " lines");
                return Answer{218, "ERROR 218", std::string()};
            }
        }
    }
    if (partialPayments && key == "PLACANJE" && !paperIsOut && receiptOpen) {
        const std::optional<XmlTag> root = kelvora::sim::hcpxml::readDocument(request);
        if (root && root->children.size() == 1 && root->children[0].children.size() > 1) {
            XmlTag group = root->children[0];
            group.children.resize(group.children.size() / 2);
            // Taken only while they leave the receipt open: paper ran out before its end.
            long long taken = 0;
            for (const XmlTag &data : group.children) {
                long long amount = 0;
                fixed(value(data, "AMN"), 2, amount);
                taken += amount;
            }
            const long long due = current.total - current.paid[0] - current.paid[1] - current.paid[2];
            if (taken < due && payments(group).number == 0) {
                logLine("PAPER after " + std::to_string(group.children.size()) + " payments");
                return Answer{218, "ERROR 218", std::string()};
            }
        }
    }
    logLine("PAPER");
    return Answer{218, "ERROR 218", std::string()};
}

// The requests that print, and so need paper.
bool prints(const std::string &key)
{
    for (const char *printing : {"RACUN", "PLACANJE", "DNEVNI_IZVESTAJ", "PRESEK_STANJA", "PERIODICNI_IZVESTAJ",
                                 "PRODATI_ARTIKLI"})
        if (key == printing)
            return true;
    return false;
}

// Whether this request is refused for paper; the paper running out at it, or
// put in since the last request, is taken in.
bool refusedForPaper(const std::string &key, bool runsOut)
{
    if (paperBackPath.empty())
        return runsOut;
    if (paperIsOut && ::access(paperBackPath.c_str(), F_OK) == 0) {
        std::remove(paperBackPath.c_str());
        paperIsOut = false;
        logLine("PAPER IN");
    }
    const bool out = paperIsOut || runsOut;
    return out && (paperStopsAll || prints(key));
}

// The key faults are matched with, and the answer.
Answer handle(const std::string &request, std::string &key)
{
    Refusal refusal{0, std::string()};
    const std::string group = checkLayout(request, refusal);
    if (group.empty()) {
        key = "BAD";
        return refuse(refusal.number, refusal.reason);
    }
    const std::optional<XmlTag> root = kelvora::sim::hcpxml::readDocument(request);
    if (!root || root->children.size() != 1 || root->children[0].name != group)
        return key = "BAD", refuse(101, "not well-formed");
    const XmlTag &top = root->children[0];
    for (const XmlTag &data : top.children)
        if (data.name != "DATA" || !data.children.empty())
            return key = "BAD", refuse(101, "element " + data.name);
    if (group == "KOMANDE") {
        key = value(top.children[0], "CMD");
        return command(top.children[0]);
    }
    if (group == "ARTICAL") {
        key = "ARTICAL";
        return article(top.children[0]);
    }
    const bool pay = !top.children.empty() && top.children[0].attribute("PAY");
    key = pay ? "PLACANJE" : "RACUN";
    return pay ? payments(top) : lines(top);
}

const Fault *findFault(const char *kind, const std::string &key)
{
    for (const Fault &f : faults)
        if (f.kind == kind && (f.cmd == "*" || f.cmd == key) && f.due(seen[f.cmd == "*" ? "*" : key]))
            return &f;
    return nullptr;
}

std::vector<int> heldOpen;
// The service stopped (stop:KEY): nothing more is done or answered, until the
// file runAgainPath appears.
bool stopped = false;
std::string runAgainPath;
// The bytes of the requests read, in all (announceIdle).
unsigned long long consumed = 0;

void serve(int fd)
{
    // The request ends when the client shuts down its sending side.
    std::string request;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
            logLine("BAD request not ended");
            ::close(fd);
            return;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        request.append(buffer, static_cast<size_t>(n));
        consumed += static_cast<unsigned long long>(n);
    }
    logLine("REQ " + escaped(request));
    std::string key;
    Answer answer;
    // A status fault answers before anything is done.
    Refusal refusal{0, std::string()};
    const std::string group = checkLayout(request, refusal);
    std::string probeKey = group;
    if (group == "KOMANDE") {
        const size_t at = request.find("CMD='");
        probeKey = at == std::string::npos ? group : request.substr(at + 5, request.find('\'', at + 5) - at - 5);
    } else if (group == "RACUN") {
        probeKey = request.find("PAY='") != std::string::npos ? "PLACANJE" : "RACUN";
    }
    ++seen[probeKey];
    ++seen["*"];
    if (stopped && !runAgainPath.empty() && ::access(runAgainPath.c_str(), F_OK) == 0) {
        std::remove(runAgainPath.c_str());
        stopped = false;
        logLine("RUNS AGAIN");
    }
    if (findFault("hang", probeKey)) {
        logLine("HANG " + probeKey);
        heldOpen.push_back(fd);
        return;
    }
    if (stopped || findFault("stop", probeKey)) {
        if (!stopped)
            logLine("STOP " + probeKey);
        stopped = true;
        heldOpen.push_back(fd);
        return;
    }
    if (findFault("replaced", probeKey)) {
        articles.clear();
        logLine("REPLACED");
    }
    // The status is written as the fault gives it ("038" stays "038").
    std::string number;
    if (const Fault *f = findFault("status", probeKey)) {
        number = f->hasArg ? f->args()[0] : "1";
        answer = Answer{0, "ERROR " + number, std::string()};
    } else {
        const bool runsOut = findFault("paper", probeKey) != nullptr;
        if (refusedForPaper(probeKey, runsOut))
            answer = paperOut(request, probeKey);
        else
            answer = handle(request, key);
        if (runsOut && !paperBackPath.empty())
            paperIsOut = true;
        number = std::to_string(answer.number);
    }
    writeState();
    const std::string text = reply(number, answer.description, answer.body);
    if (findFault("silent", probeKey)) {
        heldOpen.push_back(fd);
        return;
    }
    if (findFault("empty", probeKey)) {
        ::close(fd);
        return;
    }
    if (const Fault *f = findFault("late", probeKey)) {
        // Held up on its way: the service goes on with the next requests meanwhile.
        const int ms = f->hasArg ? std::atoi(f->args()[0].c_str()) : 3000;
        std::thread([fd, ms, text] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            writeAll(fd, text);
            ::close(fd);
        }).detach();
        logLine("LATE " + probeKey);
        return;
    }
    if (findFault("garble", probeKey)) {
        std::string damaged = text;
        const size_t at = damaged.find("<ROOT>");
        for (size_t i = at; i != std::string::npos && i < at + 12 && i < damaged.size(); ++i)
            damaged[i] = '#';
        writeAll(fd, damaged);
        ::close(fd);
        return;
    }
    if (findFault("cut", probeKey)) {
        writeAll(fd, text.substr(0, text.size() / 2));
        ::close(fd);
        return;
    }
    if (const Fault *f = findFault("pieces", probeKey)) {
        writeAll(fd, text.substr(0, text.size() / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(f->hasArg ? std::atoi(f->args()[0].c_str()) : 50));
        writeAll(fd, text.substr(text.size() / 2));
        ::close(fd);
        return;
    }
    writeAll(fd, text);
    ::close(fd);
}

int usage()
{
    std::fprintf(stderr, "usage: hcp_xml_sim [--log FILE] [--state FILE] [--clock TEXT] [--document NAME] [--partial]"
                         " [--partial-payments] [--lines-join] [--paper-back FILE] [--paper-stops-all] [--run-again FILE]"
                         " [--empty-list-refused]"
                         " [--fault KIND:KEY[:ARG][@N]]...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (!kelvora::sim::readCommandLine(argc, argv, faults, [](kelvora::sim::Arguments &args) {
            for (auto [name, flag] : {std::pair{"--partial", &partialLines}, std::pair{"--partial-payments", &partialPayments},
                                      std::pair{"--lines-join", &linesJoin}, std::pair{"--paper-stops-all", &paperStopsAll},
                                      std::pair{"--empty-list-refused", &emptyListRefused}}) {
                if (args.take(name)) {
                    *flag = true;
                    return true;
                }
            }
            return args.take("--state", statePath) || args.take("--clock", clockText)
                   || args.take("--document", documentName) || args.take("--paper-back", paperBackPath) || args.take("--run-again", runAgainPath);
        }))
        return usage();

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("hcp_xml_sim: listen");
        return 1;
    }
    kelvora::sim::watchStopSignals();
    std::signal(SIGPIPE, SIG_IGN);
    writeState();
    std::printf("%d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    while (!kelvora::sim::stopRequested()) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            serve(fd);
            // Answered, or held back on purpose (silent, late): nothing more comes now.
            kelvora::sim::announceIdle(consumed);
        }
    }
    for (int fd : heldOpen)
        ::close(fd);
    ::close(listener);
    return 0;
}
