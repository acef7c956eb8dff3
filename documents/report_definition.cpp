/*
 * Turns the text of a report definition into parameters, queries and a page, puts values into the
 * queries as typed SQL literals, and fills the page with the rows that came back. Parsing comes
 * first, because binding looks up each parameter's declared type and rendering uses the stored
 * page. Parameter names are kept in upper case and data set names in lower case, and the lookups
 * fold names the same way. Definition and values are CP852, while the finished page is UTF-8 HTML.
 * The functions that can refuse their input return no value and put the reason in the error
 * argument.
 */
#include "documents/report_definition.h"

#include "core/codepage.h"
#include "dravlink/date.h"
#include "dravlink/decimal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace kelvora {

namespace {

std::string upper(std::string s)
{
    // The cast to unsigned char is required: CP852 letters above 127 may be negative as char, and
    // toupper is undefined for such values.
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lower(std::string s)
{
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The carriage return counts as a blank, so lines ending in CR LF compare like those ending in LF.
std::string trim(const std::string &s)
{
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool isIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// reportLiteral has a branch for each of these names. A type added here without a branch there
// would pass the parser and be refused when a query is bound.
const char *const paramTypes[] = {"text", "number", "date", "list", "schema"};

// A quote inside the text is doubled, as SQL asks: a'b becomes 'a''b'.
std::string quoted(const std::string &text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

// An empty text is not a number here; isoDate and the picture checks rely on that.
bool allDigits(const std::string &s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// yyyy-mm-dd, yyyymmdd or dd.mm.yyyy; "" when it is no real date.
std::string isoDate(const std::string &text)
{
    std::string y, m, d;
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
    } else if (text.size() == 8 && allDigits(text)) {
        y = text.substr(0, 4), m = text.substr(4, 2), d = text.substr(6, 2);
    } else if (text.size() == 10 && text[2] == '.' && text[5] == '.') {
        d = text.substr(0, 2), m = text.substr(3, 2), y = text.substr(6, 4);
    }
    // This also catches a text in none of the three forms, since its parts are still empty. It
    // must come before std::stoi, which throws on a text without digits.
    if (!allDigits(y) || !allDigits(m) || !allDigits(d))
        return {};
    const dravlink::Date date = dravlink::Date::fromYmd(std::stoi(y), std::stoi(m), std::stoi(d));
    if (date.isEmpty())
        return {};
    // The parts are put together from the input with their leading zeros, so 05.03.2024 gives
    // 2024-03-05.
    return y + "-" + m + "-" + d;
}

// The texts of a list of quoted texts ('a', 'b'); no value when it is anything else.
std::optional<std::vector<std::string>> quotedList(const std::string &text)
{
    std::vector<std::string> items;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && text[i] == ' ')
            ++i;
    };
    skipBlanks();
    // An empty or blank text is a valid list without items, which differs from the refusal given
    // for a malformed one.
    if (i == text.size())
        return items;
    for (;;) {
        // Each turn must begin with an opening quote, so a comma with nothing after it is refused:
        // 'a', has no value.
        if (i >= text.size() || text[i] != '\'')
            return std::nullopt;
        ++i;
        std::string item;
        for (;;) {
            if (i >= text.size())
                return std::nullopt;
            if (text[i] == '\'') {
                // Two quotes in a row stand for one quote inside the item, so 'a''b' is the single
                // item a'b; a lone quote ends the item.
                if (i + 1 < text.size() && text[i + 1] == '\'') {
                    item += '\'';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            item += text[i++];
        }
        items.push_back(item);
        skipBlanks();
        if (i == text.size())
            return items;
        if (text[i] != ',')
            return std::nullopt;
        ++i;
        skipBlanks();
    }
}

std::string htmlEscaped(const std::string &cp852Text)
{
    // Converting first is harmless to the escaping: the bytes of multi-byte UTF-8 characters are
    // all above 127 and cannot equal one of the characters replaced below.
    const std::string utf8 = cp852ToUtf8(cp852Text);
    std::string out;
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// The decimals of a number picture, the digits after the last ":" of a placeholder
// ("{cena:2}"); no value when there is no picture or it asks for more decimals than a
// number has.
std::optional<int> pictureDecimals(const std::string &placeholder, size_t colon)
{
    const std::string digits = placeholder.substr(colon + 1);
    if (!allDigits(digits))
        return std::nullopt;
    int decimals = 0;
    // Unlike std::stoi, from_chars reports a number too large for int through its error code, so a
    // very long row of digits ends in no value and not in an exception.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), decimals);
    if (ec != std::errc() || end != digits.data() + digits.size() || decimals > dravlink::Decimal::MaxScale)
        return std::nullopt;
    return decimals;
}

// The first placeholder of a page whose number picture cannot be shown; "" when none.
std::string badPicture(const std::string &page)
{
    // The placeholder is trimmed and split at its last colon exactly as PageWriter does it, so
    // what passes here can be shown there. {cena:x} is not a number picture and is left alone.
    for (size_t open = page.find('{'); open != std::string::npos; open = page.find('{', open + 1)) {
        const size_t close = page.find('}', open);
        if (close == std::string::npos)
            break;
        const std::string placeholder = trim(page.substr(open + 1, close - open - 1));
        const size_t colon = placeholder.rfind(':');
        if (colon != std::string::npos && allDigits(placeholder.substr(colon + 1))
            && !pictureDecimals(placeholder, colon))
            return page.substr(open, close - open + 1);
    }
    return {};
}

// Decides the if and ifnot marks. Blank, f, false and any zero such as 0.00 count as not set;
// other texts, 0.01 among them, count as set.
bool isSet(const std::string &value)
{
    const std::string t = trim(value);
    if (t.empty() || t == "f" || t == "false")
        return false;
    if (dravlink::Decimal::isNumber(t))
        return !dravlink::Decimal::parse(t).isZero();
    return true;
}

// Expands a page by walking its text and calling itself for the inside of each block. It keeps
// references to the values and tables, so both must outlive the writer.
class PageWriter
{
public:
    PageWriter(const std::vector<ReportValue> &values, const std::map<std::string, ReportTable> &tables,
               bool hasLogo, bool hasPecat)
        : m_values(values), m_tables(tables), m_hasLogo(hasLogo), m_hasPecat(hasPecat)
    {
    }

    std::string write(const std::string &page) { return block(page, nullptr, 0); }

private:
    // The row that the innermost rows block stands on, with an index from 0. A null pointer to it
    // means that the text is outside any such block.
    struct Row
    {
        const ReportTable *table;
        size_t index;
    };

    // The raw value of a reference: $NAME, set.col, col of the current row, or # its number.
    std::string lookup(const std::string &ref, const Row *row) const
    {
        // The index counts from 0 and the printed number from 1; outside a rows block there is no
        // number.
        if (ref == "#")
            return row ? std::to_string(row->index + 1) : std::string();
        if (!ref.empty() && ref[0] == '+')
            return sum(ref.substr(1));
        if (!ref.empty() && ref[0] == '$') {
            const std::string name = upper(ref.substr(1));
            // The first value with the name wins. A parameter placed earlier in the list therefore
            // cannot be replaced by a later one of the same name.
            for (const ReportValue &v : m_values)
                if (upper(v.name) == name)
                    return v.value.value_or("");
            return {};
        }
        const size_t dot = ref.find('.');
        if (dot != std::string::npos) {
            // The form set.col reads the first row of the set, even inside a rows block over that
            // same set; the current row is reached by the bare column name.
            const auto t = m_tables.find(lower(ref.substr(0, dot)));
            return t == m_tables.end() ? std::string() : t->second.value(0, lower(ref.substr(dot + 1)));
        }
        return row ? row->table->value(row->index, lower(ref)) : std::string();
    }

    // The total of a column over every row of a data set ("set.col").
    std::string sum(const std::string &ref) const
    {
        const size_t dot = ref.find('.');
        // A reference without a dot and one to an unknown set both end at the same iterator, so a
        // single test answers both with an empty text.
        const auto t = dot == std::string::npos ? m_tables.end() : m_tables.find(lower(ref.substr(0, dot)));
        if (t == m_tables.end())
            return {};
        const std::string column = lower(ref.substr(dot + 1));
        dravlink::Decimal total;
        for (size_t r = 0; r < t->second.rows.size(); ++r)
            total += dravlink::Decimal::parse(t->second.value(r, column));
        return total.toString();
    }

    // Padded columns (char(n)) are shown without their trailing blanks.
    std::string field(const std::string &placeholder, const Row *row) const
    {
        // With digits after the last colon the value goes through formatReportNumber: {cena:2} on
        // 1234.5 shows 1,234.50. Any other placeholder is looked up whole.
        const size_t colon = placeholder.rfind(':');
        if (colon != std::string::npos && allDigits(placeholder.substr(colon + 1))) {
            // The parser refuses a picture it cannot show; here it only shows the value as it is.
            const std::optional<int> decimals = pictureDecimals(placeholder, colon);
            const std::string value = lookup(placeholder.substr(0, colon), row);
            return htmlEscaped(decimals ? formatReportNumber(value, *decimals) : value);
        }
        std::string value = lookup(placeholder, row);
        value.erase(value.find_last_not_of(' ') + 1);
        return htmlEscaped(value);
    }

    // The end of the block opened before `from`: the position of its matching closing mark.
    static size_t closing(const std::string &text, size_t from, const std::string &open, const std::string &close)
    {
        // Counts blocks of the same word, so the outer mark is matched with its own end. After the
        // first mark of [if a][if b]x[/if]y[/if] the depth goes 1, 2, 1, 0 and the last mark is
        // found. The opening text ends in a blank, so "[if " does not match an ifnot mark.
        int depth = 1;
        size_t pos = from;
        for (;;) {
            const size_t o = text.find(open, pos);
            const size_t c = text.find(close, pos);
            if (c == std::string::npos)
                return std::string::npos;
            if (o != std::string::npos && o < c) {
                ++depth;
                pos = o + open.size();
                continue;
            }
            if (--depth == 0)
                return c;
            pos = c + close.size();
        }
    }

    // Whatever is not recognised falls through to the copying at the end of the loop, so a lone
    // brace, an unknown mark or a block without its end appears in the page as written.
    std::string block(const std::string &text, const Row *row, int depth) const
    {
        std::string out;
        size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '{') {
                const size_t end = text.find('}', i);
                if (end != std::string::npos) {
                    out += field(trim(text.substr(i + 1, end - i - 1)), row);
                    i = end + 1;
                    continue;
                }
            } else if (c == '[' && depth < 16) {
                // From depth 16 on, square marks are copied as text, which limits the recursion;
                // placeholders in braces are still filled in.
                const size_t end = text.find(']', i);
                if (end != std::string::npos) {
                    const std::string mark = trim(text.substr(i + 1, end - i - 1));
                    const size_t space = mark.find(' ');
                    const std::string word = mark.substr(0, space);
                    const std::string arg = space == std::string::npos ? std::string() : trim(mark.substr(space + 1));
                    if (word == "firma") {
                        out += firma();
                        i = end + 1;
                        continue;
                    }
                    if (word == "pecat") {
                        out += pecat();
                        i = end + 1;
                        continue;
                    }
                    if (word == "rows" || word == "if" || word == "ifnot") {
                        const std::string close = "[/" + word + "]";
                        const size_t stop = closing(text, end + 1, "[" + word + " ", close);
                        if (stop != std::string::npos) {
                            const std::string inner = text.substr(end + 1, stop - end - 1);
                            if (word == "rows") {
                                // A set that is not in the tables, like one without rows, leaves
                                // the block out altogether, with the text inside it.
                                const auto t = m_tables.find(lower(arg));
                                if (t != m_tables.end()) {
                                    for (size_t r = 0; r < t->second.rows.size(); ++r) {
                                        const Row current{&t->second, r};
                                        out += block(inner, &current, depth + 1);
                                    }
                                }
                            } else if (isSet(lookup(arg, row)) == (word == "if")) {
                                // The comparison in the condition serves both words: if writes the
                                // inside for a set value, ifnot for one that is not. The current
                                // row is passed on, so bare column names keep working inside.
                                out += block(inner, row, depth + 1);
                            }
                            // Continues behind the closing mark, since the inside has been dealt
                            // with above and must not be written a second time.
                            i = stop + close.size();
                            continue;
                        }
                    }
                }
            }
            out += c;
            ++i;
        }
        return out;
    }

    // Reads the first row of the data set named firma, so a definition that uses this mark needs
    // such a set; without it the fields are empty. Each field is trimmed and escaped, while the
    // fixed markup around it is not.
    std::string firma() const
    {
        auto f = [this](const char *column) { return htmlEscaped(trim(lookup(std::string("firma.") + column, nullptr))); };
        std::string html = "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\"><tr>";
        if (m_hasLogo)
            html += "<td width=\"90\" valign=\"top\"><img src=\"kv:logo\" height=\"64\"></td>";
        html += "<td valign=\"top\"><span style=\"font-size:14pt; font-weight:bold\">" + f("kli_naziv") + "</span><br>"
                + f("kli_adresa") + ", " + f("kli_mesto") + "<br>PIB: " + f("kli_pib") + " &nbsp; MB: " + f("kli_mb");
        const std::string tekuci = f("kli_tekuci");
        // The label is written together with the account or not at all.
        if (!tekuci.empty())
            html += "<br>Tekući račun: " + tekuci;
        html += "</td><td valign=\"top\" align=\"right\">" + f("obj_naziv") + "<br>" + f("obj_adresa") + "<br>"
                + f("obj_mesto") + "</td></tr></table><hr>";
        return html;
    }

    std::string pecat() const
    {
        std::string html = "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\"><tr><td width=\"50%\"></td>"
                           "<td align=\"center\">";
        if (m_hasPecat)
            html += "<img src=\"kv:pecat\" height=\"80\"><br>";
        html += "M.P. &nbsp; ______________________________<br>Potpis</td></tr></table>";
        return html;
    }

    const std::vector<ReportValue> &m_values;
    const std::map<std::string, ReportTable> &m_tables;
    bool m_hasLogo;
    bool m_hasPecat;
};

} // namespace

// The column is compared exactly, so the names in columns have to be in lower case for PageWriter
// to find them. An unknown column, a row past the end or a row too short gives an empty text,
// which is why asking for row 0 of an empty table is allowed.
std::string ReportTable::value(size_t row, const std::string &column) const
{
    const auto c = std::find(columns.begin(), columns.end(), column);
    if (c == columns.end() || row >= rows.size())
        return {};
    const size_t index = size_t(c - columns.begin());
    return index < rows[row].size() ? rows[row][index] : std::string();
}

// Reads line by line. A param line holds a name and a type; data with a name, or page alone, opens
// a body that runs to a line holding just end. The first error stops the parsing.
std::optional<ReportDefinition> parseReportDefinition(const std::string &text, std::string &error)
{
    ReportDefinition def;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // The number counts body lines as well, so the message gives the position in the whole text.
    auto fail = [&](const std::string &why) {
        error = "Red " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    bool hasPage = false;
    while (std::getline(in, line)) {
        ++number;
        // Empty lines and lines beginning with # are skipped between the sections; inside a body
        // they are kept as part of it.
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        std::istringstream words(t);
        std::string word, name, type, rest;
        words >> word >> name >> type;
        std::getline(words, rest);
        if (word == "param") {
            if (name.empty() || !std::all_of(name.begin(), name.end(), isIdentChar) || !trim(rest).empty())
                return fail("neispravan parametar.");
            if (std::find(std::begin(paramTypes), std::end(paramTypes), type) == std::end(paramTypes))
                return fail("nepoznat tip parametra " + type + ".");
            def.params.push_back({upper(name), type});
        } else if (word == "data" || word == "page") {
            if (word == "data" && (name.empty() || !std::all_of(name.begin(), name.end(), isIdentChar) || !type.empty()))
                return fail("neispravan naziv skupa podataka.");
            if (word == "page" && (!name.empty() || hasPage))
                return fail("neispravna strana.");
            std::string body;
            bool closed = false;
            while (std::getline(in, line)) {
                ++number;
                // A body cannot contain a line consisting of end alone. In a query, the end of a
                // case expression must share its line with other text, or the body is closed
                // there.
                if (trim(line) == "end") {
                    closed = true;
                    break;
                }
                body += line;
                body += '\n';
            }
            if (!closed)
                return fail("nedostaje \"end\".");
            if (word == "data") {
                def.data.push_back({lower(name), body});
            } else {
                // Pictures are checked while parsing, so a page asking for too many decimals is
                // refused before any of its queries are bound.
                const std::string bad = badPicture(body);
                if (!bad.empty())
                    return fail("neispravan broj decimala u \"" + bad + "\" (najvise "
                                + std::to_string(dravlink::Decimal::MaxScale) + ").");
                def.page = body;
                hasPage = true;
            }
        } else {
            return fail("nepoznat red \"" + t + "\".");
        }
    }
    if (!hasPage) {
        error = "Definicija nema stranu.";
        return std::nullopt;
    }
    return def;
}

// Gives the value as an SQL literal of the declared type. For text, no value and an empty value
// differ: null::text against ''. For number, date and schema a blank value becomes null as well,
// and for list a missing value becomes an empty array.
std::optional<std::string> reportLiteral(const std::string &type, const std::optional<std::string> &value,
                                         std::string &error)
{
    // Checked before the type, because a zero character would end the statement early wherever it
    // is handled as a C string.
    if (value && value->find('\0') != std::string::npos) {
        error = cp852("Vrednost sadrži nedozvoljen znak.");
        return std::nullopt;
    }
    const std::string v = value ? trim(*value) : std::string();
    if (type == "text")
        return value ? quoted(*value) : std::string("null::text");
    if (type == "number") {
        if (v.empty())
            return std::string("null::numeric");
        if (!dravlink::Decimal::isNumber(v)) {
            error = "Vrednost \"" + v + "\" nije broj.";
            return std::nullopt;
        }
        // The number is parsed and printed again, so the query receives the library's own spelling
        // and not the caller's.
        return quoted(dravlink::Decimal::parse(v).toString()) + "::numeric";
    }
    if (type == "date") {
        if (v.empty())
            return std::string("null::date");
        const std::string iso = isoDate(v);
        if (iso.empty()) {
            error = "Vrednost \"" + v + "\" nije datum.";
            return std::nullopt;
        }
        return quoted(iso) + "::date";
    }
    if (type == "list") {
        const std::optional<std::vector<std::string>> items = quotedList(value.value_or(""));
        if (!items) {
            error = "Lista nije ispravno zadata.";
            return std::nullopt;
        }
        // Two layers of quoting are needed. Inside the array, double quotes and backslashes get a
        // backslash; quoted then doubles the single quotes of the whole. The list 'k1','a"b'
        // becomes '{"k1","a\"b"}'::text[].
        std::string array = "{";
        for (const std::string &item : *items) {
            if (array.size() > 1)
                array += ',';
            array += '"';
            for (char c : item) {
                if (c == '"' || c == '\\')
                    array += '\\';
                array += c;
            }
            array += '"';
        }
        return quoted(array + "}") + "::text[]";
    }
    if (type == "schema") {
        if (v.empty())
            return std::string("null::text");
        // Follows the PostgreSQL limit of 63 bytes for a name and allows lower-case letters,
        // digits and underscores with no digit in front, so posl2024 passes. The result is a
        // quoted text, not an identifier, and the query has to use it as one.
        const bool ok = v.size() <= 63 && !std::isdigit(static_cast<unsigned char>(v[0]))
                        && std::all_of(v.begin(), v.end(), [](char c) {
                               return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
                           });
        if (!ok) {
            error = cp852("Neispravan naziv šeme \"") + v + "\".";
            return std::nullopt;
        }
        return quoted(v);
    }
    error = "Nepoznat tip parametra " + type + ".";
    return std::nullopt;
}

// Copies the query in one pass, replacing each $NAME by its literal. Quoted parts are copied whole
// and remarks are dropped, so a dollar sign or semicolon inside either has no effect.
std::optional<std::string> bindReportQuery(const ReportDefinition &definition, const std::string &sql,
                                           const std::vector<ReportValue> &values, std::string &error)
{
    std::string out;
    size_t i = 0;
    const size_t n = sql.size();
    bool ended = false; // a ";" was met: only blanks and remarks may follow
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const size_t start = i++;
            // A doubled quote is stepped over as a pair, so the loop stops at the quote that
            // really closes the text. If the end is reached instead, the text was never closed.
            while (i < n && !(sql[i] == c && (i + 1 >= n || sql[i + 1] != c)))
                i += sql[i] == c ? 2 : 1;
            if (i >= n) {
                error = "Upit ima nezatvoren navodnik.";
                return std::nullopt;
            }
            ++i;
            if (ended) {
                error = "Upit sme imati samo jednu naredbu.";
                return std::nullopt;
            }
            out += sql.substr(start, i - start);
            continue;
        }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // The line end itself is left for the main loop to copy, so the words on both sides of
            // the remark stay apart.
            while (i < n && sql[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            if (end == std::string::npos) {
                error = "Upit ima nezatvorenu napomenu.";
                return std::nullopt;
            }
            i = end + 2;
            // The blank replaces the remark; without it the words before and after would run
            // together.
            out += ' ';
            continue;
        }
        // The semicolon is not copied. One at the end of the query is accepted, and the checks on
        // ended refuse any further text.
        if (c == ';') {
            ended = true;
            ++i;
            continue;
        }
        if (ended && !std::isspace(static_cast<unsigned char>(c))) {
            error = "Upit sme imati samo jednu naredbu.";
            return std::nullopt;
        }
        if (c == '$') {
            size_t end = i + 1;
            while (end < n && isIdentChar(sql[end]))
                ++end;
            const std::string name = upper(sql.substr(i + 1, end - i - 1));
            const auto decl = std::find_if(definition.params.begin(), definition.params.end(),
                                           [&](const ReportParamDecl &p) { return p.name == name; });
            // An empty name covers $$, and a name that begins with a digit covers $1, so those
            // PostgreSQL notations cannot be used in a report query.
            if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) || decl == definition.params.end()) {
                error = "Upit koristi nepoznat parametar \"$" + name + "\".";
                return std::nullopt;
            }
            // A declared parameter for which the caller gave nothing stays without a value, and
            // reportLiteral makes the null or the empty array from it.
            std::optional<std::string> value;
            for (const ReportValue &v : values)
                if (upper(v.name) == name) {
                    value = v.value;
                    break;
                }
            const std::optional<std::string> literal = reportLiteral(decl->type, value, error);
            if (!literal) {
                error = name + ": " + error;
                return std::nullopt;
            }
            // Null literals begin with n and the others with a quote. The others get parentheses
            // to remain one operand: in $NIZ[1] the subscript would otherwise be read as part of
            // the type text[].
            out += literal->front() == 'n' ? *literal : "(" + *literal + ")";
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    // The first word is taken from the result, where remarks are already gone, so a query may
    // begin with one. The word ends at a blank, so select must be followed by white space.
    std::istringstream words(out);
    std::string first;
    words >> first;
    first = lower(first);
    if (first != "select" && first != "with") {
        error = "Upit mora biti select.";
        return std::nullopt;
    }
    return out;
}

std::string renderReportPage(const ReportDefinition &definition, const std::vector<ReportValue> &values,
                             const std::map<std::string, ReportTable> &tables, bool hasLogo, bool hasPecat)
{
    const std::string page = cp852ToUtf8(definition.page);
    // The marks are ASCII, so the page is walked in UTF-8 while the values, CP852, are
    // converted as they are put in.
    PageWriter writer(values, tables, hasLogo, hasPecat);
    return writer.write(page);
}

std::string formatReportNumber(const std::string &text, int decimals)
{
    const std::string t = trim(text);
    // A text that is not a number is returned as it came, blanks included, so a picture on such a
    // column does no harm to the value.
    if (!dravlink::Decimal::isNumber(t))
        return text;
    std::string digits = dravlink::Decimal::parse(t).toString(decimals);
    std::string sign;
    // The sign is taken off before grouping; otherwise -123 would count four characters and become
    // -,123.
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    const size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : digits.substr(point);
    // Commas go in from the right, so the positions still to come are not shifted. For 1234567
    // they are put at 4 and then at 1, giving 1,234,567.
    for (int pos = int(whole.size()) - 3; pos > 0; pos -= 3)
        whole.insert(size_t(pos), ",");
    return sign + whole + fraction;
}

} // namespace kelvora
