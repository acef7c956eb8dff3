/*
 * Draws new codes and prepares search and field text for the catalogue screens. nextTableCode
 * reads the highest code in a table and lets nextCode count on from it, while setCatalogueSearch
 * relies on trimmedText to tell a blank entry from a real one.
 */
#include "backoffice/catalogue.h"

#include "dravlink/statements.h"

namespace kelvora {

std::string nextCode(const dravlink::Value &highest, int width)
{
    long long number = 0;
    if (highest.isNumber()) {
        number = highest.toInt();
    } else if (highest.isText()) {
        const std::string &text = highest.toText();
        size_t i = text.find_first_not_of(' ');
        // Reading stops at the first character that is not a digit, so "0012A" counts as 12 and
        // gives 13.
        for (; i != std::string::npos && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            number = number * 10 + (text[i] - '0');
    }
    std::string digits = std::to_string(number + 1);
    // The width is a minimum: "999999" at width 6 becomes "1000000", uncut.
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

std::string nextTableCode(const char *table, int width)
{
    return nextCode(dravlink::PGGET(dravlink::Value(std::string("select max(sifra) from ") + table + ";")), width);
}

void setCatalogueSearch(TQuery &query, std::string_view typed)
{
    const std::string text = trimmedText(typed);
    if (!text.empty()) {
        query.set("Sifra", text);
        query.set("Naziv", "%" + text + "%");
    } else {
        // An empty Sifra switches the code test off in the article query, which then lists every
        // row.
        query.set("Sifra", "");
        query.set("Naziv", "*");
    }
}

std::string trimmedText(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string paddedText(std::string_view text, int length)
{
    std::string out(text.substr(0, std::min<size_t>(text.size(), length)));
    out.resize(length, ' ');
    return out;
}

} // namespace kelvora
