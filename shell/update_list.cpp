/*
 * Reads the server's list of files and picks those worth downloading. parseUpdateList has
 * ListReader split the text into literals and then checks every entry; a single malformed one
 * rejects the whole list. programFiles describes the files on disk by name, date and time, and
 * chooseNewFiles compares the two sides through updateStamp, whose results are ordered as plain
 * text. The tests on names decide what counts as installable.
 */
#include "shell/update_list.h"

#include "platform/update_installer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include <sys/stat.h>

namespace kelvora {

namespace {

std::string upper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

// A literal of the list grammar: text between matching quotes, or a decimal number.
struct Literal
{
    // True for quoted text, false for a number; a number's digits are kept unconverted in value.
    bool text = false;
    std::string value;
};

// Each rule of the grammar has its own method, and all of them move the shared m_pos forward. A
// failure does not rewind it, so a reader serves for one call of list(). The text is only viewed,
// not copied, and must outlive the reader.
class ListReader
{
public:
    explicit ListReader(std::string_view s) : m_s(s) {}

    std::optional<std::vector<std::vector<Literal>>> list()
    {
        std::vector<std::vector<Literal>> entries;
        skipBlanks();
        if (!take('{'))
            return std::nullopt;
        skipBlanks();
        // "{}" is a valid list without entries. A comma before the closing brace fails, since
        // entry() then finds no "{".
        if (!take('}')) {
            do {
                skipBlanks();
                std::optional<std::vector<Literal>> e = entry();
                if (!e)
                    return std::nullopt;
                entries.push_back(std::move(*e));
                skipBlanks();
            } while (take(','));
            if (!take('}'))
                return std::nullopt;
        }
        skipBlanks();
        // Anything but blanks after the closing brace rejects the list.
        if (m_pos != m_s.size())
            return std::nullopt;
        return entries;
    }

private:
    std::optional<std::vector<Literal>> entry()
    {
        std::vector<Literal> literals;
        if (!take('{'))
            return std::nullopt;
        // At least one literal is required, so an empty entry fails. How many there are and of
        // which kind is checked in parseUpdateList.
        do {
            skipBlanks();
            std::optional<Literal> l = literal();
            if (!l)
                return std::nullopt;
            literals.push_back(std::move(*l));
            skipBlanks();
        } while (take(','));
        if (!take('}'))
            return std::nullopt;
        return literals;
    }

    std::optional<Literal> literal()
    {
        if (m_pos >= m_s.size())
            return std::nullopt;
        const char quote = m_s[m_pos];
        if (quote == '"' || quote == '\'') {
            // There are no escapes: the text runs to the next quote of the same kind. The other
            // kind may stand inside, as in "it's".
            const size_t end = m_s.find(quote, m_pos + 1);
            if (end == std::string_view::npos)
                return std::nullopt;
            Literal l{true, std::string(m_s.substr(m_pos + 1, end - m_pos - 1))};
            m_pos = end + 1;
            return l;
        }
        const size_t start = m_pos;
        // A digit must come first, so "-5" and ".5" fail, while "12." passes because the digits
        // after the point may be absent.
        digits();
        if (m_pos == start)
            return std::nullopt;
        if (take('.'))
            digits();
        return Literal{false, std::string(m_s.substr(start, m_pos - start))};
    }

    void digits()
    {
        while (m_pos < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_pos])))
            ++m_pos;
    }
    void skipBlanks()
    {
        while (m_pos < m_s.size() && (m_s[m_pos] == ' ' || m_s[m_pos] == '\t'))
            ++m_pos;
    }
    // Moves on only when the character matches, so callers can use it to test for an optional one.
    bool take(char c)
    {
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    std::string_view m_s;
    size_t m_pos = 0;
};

bool isDigest(const std::string &text)
{
    // Upper-case hex is refused, because downloadFailure later compares the digest as plain text.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

dravlink::Date listDate(std::string text)
{
    // "2012-05-01" becomes "20120501" and is cut into 2012, 05 and 01. Any other form gives an
    // empty date and does not reject the entry.
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return {};
    return dravlink::Date::fromYmd(std::stoi(text.substr(0, 4)), std::stoi(text.substr(4, 2)),
                                   std::stoi(text.substr(6, 2)));
}

LocalFile localFile(const std::filesystem::path &path, const struct stat &st)
{
    std::tm t{};
    localtime_r(&st.st_mtime, &t);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    // tm counts years from 1900 and months from 0, hence the additions. The stamp is in local
    // time.
    return {path.filename().string(), dravlink::Date::fromYmd(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), time};
}

} // namespace

std::optional<std::vector<UpdateEntry>> parseUpdateList(std::string_view reply)
{
    std::string text;
    for (char c : reply) {
        // Line breaks are dropped everywhere, even inside quotes, so the reader has only spaces
        // and tabs to skip.
        if (c != '\r' && c != '\n')
            text += c;
    }
    const auto entries = ListReader(text).list();
    if (!entries)
        return std::nullopt;
    std::vector<UpdateEntry> list;
    for (const std::vector<Literal> &e : *entries) {
        // The order is name, size, date, time, digest, with only the size unquoted. Literals after
        // the fifth are ignored.
        if (e.size() < 5 || !e[0].text || e[1].text || !e[2].text || !e[3].text || !e[4].text)
            return std::nullopt;
        // The name is later joined to the staging folder's path, so it is checked before anything
        // uses it.
        if (!platform::safeFileName(e[0].value) || !isDigest(e[4].value))
            return std::nullopt;
        list.push_back({e[0].value, dravlink::Decimal::parse(e[1].value), listDate(e[2].value), e[3].value,
                        e[4].value});
    }
    return list;
}

std::string updateStamp(const dravlink::Date &date, std::string_view time)
{
    // Year first and fixed widths, as in "20120501 10:00:00", make text order the same as time
    // order. Eight blanks sort before digits, so a missing date counts as older than any real one.
    return (date.isEmpty() ? std::string(8, ' ') : date.toDtos()) + " " + std::string(time);
}

bool isLibraryName(std::string_view name)
{
    // "libx.so" passes the first test and "libx.so.1" the second; a bare ".so" is neither.
    return (name.size() > 3 && name.substr(name.size() - 3) == ".so") || name.find(".so.") != std::string_view::npos;
}

bool isProgramName(std::string_view name)
{
    return name.find('.') == std::string_view::npos;
}

bool isInstallableName(std::string_view name)
{
    return isLibraryName(name) || isProgramName(name);
}

std::vector<LocalFile> programFiles(const std::string &folder)
{
    std::vector<LocalFile> libraries, programs;
    std::error_code ec;
    // With the error code, a folder that cannot be read gives an empty result instead of an
    // exception.
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        struct stat st{};
        if (::stat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const std::string name = entry.path().filename().string();
        // Libraries count whatever their mode; other files need at least one execute bit.
        if (isLibraryName(name))
            libraries.push_back(localFile(entry.path(), st));
        else if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
            programs.push_back(localFile(entry.path(), st));
    }
    auto byName = [](const LocalFile &a, const LocalFile &b) { return a.name < b.name; };
    std::sort(libraries.begin(), libraries.end(), byName);
    std::sort(programs.begin(), programs.end(), byName);
    libraries.insert(libraries.end(), programs.begin(), programs.end());
    return libraries;
}

std::vector<UpdateEntry> chooseNewFiles(const std::vector<UpdateEntry> &list, const std::vector<LocalFile> &local)
{
    std::vector<UpdateEntry> fresh;
    for (const UpdateEntry &e : list) {
        const std::string name = upper(e.name);
        const auto found = std::find_if(local.begin(), local.end(),
                                        [&](const LocalFile &f) { return upper(f.name) == name; });
        // A file with no local counterpart is new. An equal stamp is not, so only a strictly later
        // one is offered.
        if (found == local.end() || updateStamp(e.date, e.time) > updateStamp(found->date, found->time))
            fresh.push_back(e);
    }
    // Without anything installable the whole offer is dropped. One installable file is enough to
    // keep the others with it.
    if (std::none_of(fresh.begin(), fresh.end(), [](const UpdateEntry &e) { return isInstallableName(e.name); }))
        fresh.clear();
    return fresh;
}

} // namespace kelvora
