#pragma once

// The Colibri cash register's own PC software, standing in for it on its exchange
// root: it takes each file from the receipt inbox "Bon" and the command inbox
// "UKasu", checks a receipt's fixed records as strictly as the register would,
// prints it and keeps its own record of each receipt printed (total and payment
// kinds). It answers nothing. A file it cannot read is recorded in bad() and
// removed unprinted.
//
// What the software does with its inbox is not documented; each plausible
// reading is an option: it prints every file (Prints), it is not running and
// leaves the files until start() (Leaves), or it takes a receipt and throws it
// away unprinted (Drops). pump() does one round; the test calls it where the
// register would have looked.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kelvora::sim {

class ColibriFolderPeer
{
public:
    enum class Mode { Prints, Leaves, Drops };

    // A receipt the register printed, in hundredths.
    struct Receipt
    {
        long long total = 0;
        long long cash = 0;
        long long cheque = 0; // "01": cheque and any further amount
        long long card = 0;
    };

    explicit ColibriFolderPeer(std::filesystem::path root, Mode mode = Mode::Prints)
        : m_root(std::move(root))
        , m_mode(mode)
    {
        std::filesystem::create_directories(m_root / "Bon");
        std::filesystem::create_directories(m_root / "UKasu");
    }

    const std::filesystem::path &root() const { return m_root; }
    // The software starts: what waits is taken from now on.
    void start() { m_mode = Mode::Prints; }

    void pump()
    {
        if (m_mode == Mode::Leaves)
            return;
        for (const std::filesystem::path &path : files(m_root / "UKasu")) {
            const std::string name = path.filename().string();
            if (name != "of.sys" && name != "ik.sys")
                m_bad.push_back(name + " (name)");
            else if (std::filesystem::file_size(path) != 0)
                m_bad.push_back(name + " (not empty)");
            std::filesystem::remove(path);
        }
        for (const std::filesystem::path &path : files(m_root / "Bon")) {
            const std::string name = path.filename().string();
            Receipt receipt;
            const std::string problem = check(name, read(path), receipt);
            std::filesystem::remove(path);
            if (!problem.empty())
                m_bad.push_back(name + " " + problem);
            else if (m_mode == Mode::Prints)
                m_receipts.push_back(receipt);
        }
    }

    const std::vector<Receipt> &receipts() const { return m_receipts; }
    const std::vector<std::string> &bad() const { return m_bad; }

private:
    static std::vector<std::filesystem::path> files(const std::filesystem::path &folder)
    {
        std::vector<std::filesystem::path> out;
        if (!std::filesystem::is_directory(folder))
            return out;
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            // A copy still on its way has a passing name of its own.
            if (entry.is_regular_file() && !entry.path().filename().string().starts_with(".~"))
                out.push_back(entry.path());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    static std::string read(const std::filesystem::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // What is wrong with a receipt file; "" when the register prints it.
    static std::string check(const std::string &name, const std::string &text, Receipt &r)
    {
        static const std::regex fileName("([0-9A-Za-z]{5})\\.bon");
        std::smatch m;
        if (!std::regex_match(name, m, fileName))
            return "(name)";
        const std::string shortNumber = m[1];
        std::vector<std::string> records;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find("\r\n", at);
            if (end == std::string::npos)
                return "record without CR LF";
            records.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        static const std::regex header("100(\\d{2})(\\d{2})(\\d{4})(\\d{2})(\\d{2})(\\d{2})([0-9A-Za-z]{5})01");
        if (records.empty() || !std::regex_match(records[0], m, header))
            return "header";
        if (m[7] != shortNumber)
            return "header number";
        const int day = std::stoi(m[1]);
        const int month = std::stoi(m[2]);
        if (day < 1 || day > 31 || month < 1 || month > 12 || std::stoi(m[4]) > 23 || std::stoi(m[5]) > 59
            || std::stoi(m[6]) > 59)
            return "header date";
        // Sale records, read from their end: name, price, quantity, "00", PLU, tax group.
        static const std::regex sale("200(.{0,30})(\\d{8})(\\d{8})00(\\d{13})(\\d{2})");
        static const std::regex tender("300(\\d{8})(0[012])");
        size_t i = 1;
        for (; i < records.size() && records[i].starts_with("200"); ++i) {
            if (!std::regex_match(records[i], m, sale) || m[1].str().empty())
                return "sale record " + std::to_string(i);
            const long long price = std::stoll(m[2]);
            const long long quantity = std::stoll(m[3]);
            if (quantity == 0)
                return "sale record " + std::to_string(i) + " without quantity";
            r.total += (price * quantity + 500) / 1000;
        }
        std::string kinds;
        for (; i < records.size(); ++i) {
            if (!std::regex_match(records[i], m, tender))
                return "record " + std::to_string(i);
            const std::string kind = m[2];
            // At most one of each kind, card, then cheque, then cash.
            if (!kinds.empty() && kind >= kinds.substr(kinds.size() - 2) )
                return "tender order";
            kinds += kind;
            const long long amount = std::stoll(m[1]);
            if (amount == 0)
                return "empty tender";
            (kind == "00" ? r.cash : kind == "01" ? r.cheque : r.card) = amount;
        }
        if (r.cash + r.cheque + r.card < r.total)
            return "payment short of the total";
        return std::string();
    }

    std::filesystem::path m_root;
    Mode m_mode;
    std::vector<Receipt> m_receipts;
    std::vector<std::string> m_bad;
};

} // namespace kelvora::sim
