#pragma once

// The Link device's own program, standing in for it on an exchange folder. It
// takes each command file ("P" + K, N or F + six characters + ".DAT"), checks its
// name and content as strictly as the device program would, and answers with
// "V" + the same name in "Odgovor" as the test scripted: success, refusal, none
// (the file is left where it is, as when the program is not running), late
// (taken, answered only on deliverLate() or after setLateRounds() rounds),
// paper (out of paper: refused with the device's paper message, nothing
// printed) or paper halfway (a receipt: its paper runs out after the device
// opened it; refused with the paper message and left open on the device, which
// then refuses every receipt file and reports the receipt open to "FTS" until
// "FTP" pays it whole and closes it), split (carried out, the reply written in
// two steps: its first half at once, the rest setSplitRounds() rounds later),
// late refusal (a refusal, nothing printed, answered as late does) or stop
// (the program stops before it takes the file: no file is taken or answered
// until start()). What a device program does with a
// file it does not answer is not documented; each plausible reading: taken
// (carried out, no reply ever), dropped (taken and thrown away, nothing done)
// and damaged (carried out, a reply without its fields). A file it cannot
// accept is recorded in bad() and refused; so is a receipt whose payments do
// not cover its lines. printed() lists the receipts the device printed and
// receipts() its own record of each (total and payments).
//
// pump() does one round: the program link_sim runs rounds every 20 ms; a test
// runs one at every wait of the driver (tests/drivers/link_peer_clock.h), so that
// its exchange is deterministic.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kelvora::sim {

class LinkFolderPeer
{
public:
    enum class Reply { Success, Refusal, None, Late, Taken, Dropped, Damaged, Paper, PaperHalfway, Split, LateRefusal,
                       Stop };

    // What the device paper-out refusal says.
    static constexpr const char *PaperOut = "x;F;Nema papira;Zamenite rolnu";

    // A receipt the device printed: its total (the sum of its lines) and what was
    // paid in each kind, in hundredths.
    struct Receipt
    {
        long long total = 0;
        long long cash = 0;
        long long cheque = 0;
        long long card = 0;
    };

    explicit LinkFolderPeer(std::filesystem::path folder)
        : m_folder(std::move(folder))
    {
        std::filesystem::create_directories(m_folder / "Odgovor");
    }

    const std::filesystem::path &folder() const { return m_folder; }
    std::filesystem::path replyFolder() const { return m_folder / "Odgovor"; }

    // How the next files of a kind are answered, in order (then Success): the kind is a
    // command's three letters, "N" for a text, "F" for a receipt.
    void script(const std::string &kind, std::vector<Reply> replies)
    {
        std::lock_guard lock(m_mutex);
        m_script[kind].insert(m_script[kind].end(), replies.begin(), replies.end());
    }

    // What a refusal says.
    void setRefusal(const std::string &reply)
    {
        std::lock_guard lock(m_mutex);
        m_refusal = reply;
    }
    // The reply to "ACS", and the receipt state "FTS" reports.
    void setArticles(const std::string &reply)
    {
        std::lock_guard lock(m_mutex);
        m_articles = reply;
    }
    void setOpenReceipt(bool open, const std::string &amount)
    {
        std::lock_guard lock(m_mutex);
        m_open = open;
        m_openAmount = amount;
    }
    // Replies the held-back (late) answers now.
    void deliverLate()
    {
        std::lock_guard lock(m_mutex);
        for (const Held &held : m_late)
            write(held.name, held.text);
        m_late.clear();
    }
    // A late answer goes out by itself this many rounds after its file was taken
    // (0: only on deliverLate()).
    void setLateRounds(int rounds)
    {
        std::lock_guard lock(m_mutex);
        m_lateRounds = rounds;
    }

    // The second step of a reply written in two comes this many rounds after the first.
    void setSplitRounds(int rounds)
    {
        std::lock_guard lock(m_mutex);
        m_splitRounds = rounds;
    }
    // The program runs again after a stop.
    void start()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = false;
    }
    bool stopped() const
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

    // One round: every command file waiting in the exchange folder is taken and answered.
    void pump()
    {
        std::lock_guard lock(m_mutex);
        ++m_round;
        if (m_stopped)
            return;
        release(m_split, m_splitRounds);
        if (m_lateRounds > 0)
            release(m_late, m_lateRounds);
        std::set<std::string> present;
        std::vector<std::filesystem::path> files;
        for (const auto &entry : std::filesystem::directory_iterator(m_folder)) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto &path : files) {
            const std::string name = path.filename().string();
            present.insert(name);
            if (m_ignored.count(name))
                continue;
            const std::string text = read(path);
            std::smatch m;
            static const std::regex valid("P([KNF])([0-9A-Z]{6})\\.DAT");
            if (!std::regex_match(name, m, valid)) {
                if (!name.starts_with(".~")) {
                    m_bad.push_back(name + " (name)");
                    m_ignored.insert(name);
                }
                continue;
            }
            const char type = m[1].str()[0];
            const std::string id = m[2].str();
            std::string kind(1, type);
            std::string problem = check(type, id, text, kind);
            Reply reply = Reply::Success;
            auto &queue = m_script[kind];
            if (!queue.empty()) {
                reply = queue.front();
                queue.pop_front();
            }
            if (reply == Reply::Stop && problem.empty()) {
                m_stopped = true;
                return;
            }
            m_received.push_back(name + " " + text);
            if (reply == Reply::None && problem.empty()) {
                m_ignored.insert(name);
                continue;
            }
            std::filesystem::remove(path);
            const std::string replyName = "V" + name.substr(1);
            std::string answer;
            if (!problem.empty()) {
                m_bad.push_back(name + " " + problem);
                answer = "x;F;Neispravna komanda";
            } else if (reply == Reply::Refusal || reply == Reply::LateRefusal) {
                answer = m_refusal;
            } else if (reply == Reply::Paper) {
                answer = PaperOut;
            } else if (reply == Reply::PaperHalfway && type == 'F' && !m_halfway) {
                m_halfway = receiptOf(text);
                m_open = true;
                m_openAmount = money(m_halfway->total);
                answer = PaperOut;
            } else if (type == 'F' && m_halfway) {
                answer = "x;F;Otvoren fiskalni racun";
            } else if (kind == "FTP" && m_halfway) {
                answer = payHalfway(text);
            } else {
                if (reply == Reply::Dropped)
                    continue;
                if (type == 'F') {
                    m_printed.push_back(text);
                    m_receipts.push_back(receiptOf(text));
                }
                if (reply == Reply::Taken)
                    continue;
                answer = reply == Reply::Damaged ? std::string("x;") : success(kind);
            }
            if (reply == Reply::Late || reply == Reply::LateRefusal) {
                m_late.push_back({replyName, answer, m_round});
            } else if (reply == Reply::Split) {
                write(replyName, answer.substr(0, answer.size() / 2));
                m_split.push_back({replyName, answer, m_round});
            } else {
                write(replyName, answer);
            }
        }
        // A file left alone that has gone is a new one when it comes again.
        for (auto it = m_ignored.begin(); it != m_ignored.end();)
            it = present.count(*it) ? std::next(it) : m_ignored.erase(it);
    }

    // "<file name> <content>" of every file taken or left alone, in order.
    std::vector<std::string> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    // The content of every receipt file the device printed, in order.
    std::vector<std::string> printed() const
    {
        std::lock_guard lock(m_mutex);
        return m_printed;
    }
    std::vector<Receipt> receipts() const
    {
        std::lock_guard lock(m_mutex);
        return m_receipts;
    }
    std::vector<std::string> bad() const
    {
        std::lock_guard lock(m_mutex);
        return m_bad;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_received.clear();
    }

    // A reply file put in place by the test (a stale one from before).
    void plantReply(const std::string &name, const std::string &text)
    {
        std::lock_guard lock(m_mutex);
        write(name, text);
    }

private:
    struct Held
    {
        std::string name;
        std::string text;
        long long round = 0;
    };

    // Writes the held replies taken this many rounds ago or earlier.
    void release(std::vector<Held> &held, int rounds)
    {
        for (auto it = held.begin(); it != held.end();) {
            if (m_round - it->round < rounds) {
                ++it;
                continue;
            }
            write(it->name, it->text);
            it = held.erase(it);
        }
    }

    static std::string money(long long hundredths)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld.%02lld", hundredths / 100, hundredths % 100);
        return buf;
    }

    // "FTP" on the receipt left open: paid whole, it is closed and printed with
    // these payments; short, it is refused and stays open.
    std::string payHalfway(const std::string &text)
    {
        const std::vector<std::string> f = split(text, ';');
        Receipt r = *m_halfway;
        r.cash = scaled(f[1], 2);
        r.cheque = scaled(f[2], 2);
        r.card = scaled(f[3], 2);
        if (r.cash < 0 || r.cheque < 0 || r.card < 0 || r.cash + r.cheque + r.card < r.total)
            return "x;F;Nedovoljan iznos";
        m_receipts.push_back(r);
        m_halfway.reset();
        m_open = false;
        m_openAmount = "0.00";
        return "x;T";
    }

    // A number of the receipt file in units of 10^-decimals, rounded half up; the
    // file's numbers have been checked.
    static long long scaled(const std::string &text, int decimals)
    {
        const bool negative = text.starts_with('-');
        const std::string digits = negative ? text.substr(1) : text;
        const size_t dot = digits.find('.');
        std::string whole = digits.substr(0, dot);
        std::string fraction = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
        const bool up = static_cast<int>(fraction.size()) > decimals && fraction[decimals] >= '5';
        fraction.resize(decimals, '0');
        long long value = std::stoll(whole.empty() ? "0" : whole) * 1;
        for (int i = 0; i < decimals; ++i)
            value *= 10;
        value += decimals > 0 ? std::stoll(fraction) : 0;
        value += up ? 1 : 0;
        return negative ? -value : value;
    }

    // The device's own reckoning of a receipt: each line's quantity times its
    // price, rounded to hundredths, and the payments as the UPL line gives them.
    static Receipt receiptOf(const std::string &text)
    {
        Receipt r;
        for (const std::string &line : receiptLines(text)) {
            const std::vector<std::string> f = split(line, ';');
            if (f.size() == 6 && f[0] == "PRO") {
                const long long product = scaled(f[4], 3) * scaled(f[5], 2); // 10^-5
                r.total += (product + (product >= 0 ? 500 : -500)) / 1000;
            } else if (f.size() == 4 && f[0] == "UPL") {
                r.cash = scaled(f[1], 2);
                r.cheque = scaled(f[2], 2);
                r.card = scaled(f[3], 2);
            }
        }
        return r;
    }

    static std::vector<std::string> receiptLines(const std::string &text)
    {
        std::vector<std::string> lines;
        size_t at = 0;
        while (true) {
            const size_t end = text.find("\r\n", at);
            if (end == std::string::npos) {
                lines.push_back(text.substr(at));
                break;
            }
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }

    static std::string read(const std::filesystem::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    void write(const std::string &name, const std::string &text)
    {
        std::ofstream out(replyFolder() / name, std::ios::binary | std::ios::trunc);
        out << text;
    }

    static bool number(const std::string &text)
    {
        static const std::regex n("-?[0-9]+(\\.[0-9]+)?");
        return std::regex_match(text, n);
    }

    static bool date(const std::string &text)
    {
        static const std::regex d("(\\d{4})(\\d{2})(\\d{2})");
        std::smatch m;
        if (!std::regex_match(text, m, d))
            return false;
        const int month = std::stoi(m[2]);
        const int day = std::stoi(m[3]);
        return month >= 1 && month <= 12 && day >= 1 && day <= 31;
    }

    static std::vector<std::string> split(const std::string &text, char separator)
    {
        std::vector<std::string> parts;
        std::string part;
        std::istringstream in(text);
        while (std::getline(in, part, separator))
            parts.push_back(part);
        if (text.empty() || text.back() == separator)
            parts.push_back(std::string());
        return parts;
    }

    // What is wrong with a file; "" when the device program takes it. kind becomes the
    // command's letters for a "K" file.
    static std::string check(char type, const std::string &id, const std::string &text, std::string &kind)
    {
        if (type == 'K') {
            if (!std::regex_match(id, std::regex("[0-9A-F]{6}")))
                return "identifier";
            if (text.find_first_of("\r\n") != std::string::npos)
                return "line end in a command";
            static const std::regex shape("([A-Z]{3})(;(.*))?");
            std::smatch m;
            if (!std::regex_match(text, m, shape))
                return "command";
            kind = m[1];
            const bool hasData = m[2].matched;
            const std::string data = m[3];
            static const std::set<std::string> bare = {"FDT", "ATA", "ACS", "ABS", "OTF", "FTS", "IZD", "IZP", "IZA"};
            static const std::set<std::string> withData = {"ROL", "EKR", "DEP", "IZR", "VRE", "ABR", "FTP"};
            if (bare.count(kind))
                return hasData ? "data after " + kind : std::string();
            if (!withData.count(kind))
                return "unknown command " + kind;
            const std::vector<std::string> f = split(data, ';');
            if (!hasData || data.empty())
                return "no data for " + kind;
            if (kind == "ROL")
                return f.size() == 2 && std::regex_match(f[0], std::regex("[0-9]+")) && f[1] == "3" ? "" : "ROL data";
            if (kind == "EKR")
                return f.size() == 2 ? "" : "EKR data";
            if (kind == "DEP")
                return f.size() == 1 && number(f[0]) ? "" : "DEP data";
            if (kind == "IZR")
                return f.size() == 2 && date(f[0]) && date(f[1]) ? "" : "IZR data";
            if (kind == "VRE")
                return data == "L" || data == "Z" ? "" : "VRE data";
            if (kind == "ABR")
                return std::regex_match(data, std::regex("#[0-9]+")) ? "" : "ABR data";
            if (kind == "FTP")
            return f.size() == 3 && number(f[0]) && number(f[1]) && number(f[2]) ? "" : "FTP data";
        }
        if (type == 'N') {
            return text.empty() || text.ends_with("\r\n") ? "" : "text lines";
        }
        // A receipt: INF, PRO lines, UPL without a line end; no other CR or LF.
        if (!std::regex_match(id, std::regex("[0-9]{6}")))
            return "identifier";
        const std::vector<std::string> lines = receiptLines(text);
        for (const std::string &line : lines) {
            if (line.find_first_of("\r\n") != std::string::npos)
                return "stray line end";
        }
        if (lines.size() < 2)
            return "too short";
        const std::vector<std::string> inf = split(lines.front(), ';');
        if (inf.size() != 3 || inf[0] != "INF" || !std::regex_match(inf[2], std::regex("\\d{3}\\.\\d{3}\\.\\d{6}"))
            || inf[2].substr(8) != id)
            return "INF line";
        for (size_t i = 1; i + 1 < lines.size(); ++i) {
            const std::vector<std::string> pro = split(lines[i], ';');
            if (pro.size() != 6 || pro[0] != "PRO" || pro[2].empty() || !std::regex_match(pro[3], std::regex("[0-9]"))
                || !number(pro[4]) || !number(pro[5]))
                return "PRO line " + std::to_string(i);
        }
        const std::vector<std::string> upl = split(lines.back(), ';');
        if (upl.size() != 4 || upl[0] != "UPL" || !number(upl[1]) || !number(upl[2]) || !number(upl[3]))
            return "UPL line";
        // The device takes no receipt its payments do not cover, nor a negative payment.
        const Receipt r = receiptOf(text);
        if (r.cash < 0 || r.cheque < 0 || r.card < 0)
            return "negative payment";
        if (r.cash + r.cheque + r.card < r.total)
            return "payment short of the total";
        return std::string();
    }

    std::string success(const std::string &kind) const
    {
        if (kind == "FDT") {
            const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
            std::tm local {};
            ::localtime_r(&now, &local);
            char buf[40];
            std::strftime(buf, sizeof buf, "x;T;%Y%m%d;%H:%M:%S", &local);
            return buf;
        }
        if (kind == "FTS")
            return std::string(m_open ? "T" : "F") + ";" + m_openAmount;
        if (kind == "ACS")
            return m_articles;
        return "x;T";
    }

    std::filesystem::path m_folder;
    mutable std::mutex m_mutex;
    std::map<std::string, std::deque<Reply>> m_script;
    std::vector<Held> m_late;
    std::vector<Held> m_split; // whole replies whose first half is written
    int m_splitRounds = 2;
    bool m_stopped = false;
    long long m_round = 0;
    int m_lateRounds = 0;
    std::vector<Receipt> m_receipts;
    std::optional<Receipt> m_halfway; // the receipt left open by paper out
    std::set<std::string> m_ignored;
    std::vector<std::string> m_received;
    std::vector<std::string> m_printed;
    std::vector<std::string> m_bad;
    std::string m_refusal = "x;F;Nema papira";
    std::string m_articles;
    bool m_open = false;
    std::string m_openAmount = "0.00";
};

} // namespace kelvora::sim
