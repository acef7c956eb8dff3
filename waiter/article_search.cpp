/*
 * Turns what the waiter typed into a quantity and one article. parseSearchText splits the text at
 * its separator, decides from the shape of the second part whether it is a name, code or barcode,
 * and refuses quantities a line cannot hold. articleSearchQuery builds the matching SQL, and
 * lookupArticle runs it, takes a single hit directly and leaves several to the caller's chooser.
 * articleButtonText goes the other way, writing text that parseSearchText can read.
 */
#include "waiter/article_search.h"

#include "core/codepage.h"
#include "core/number_utils.h"
#include "dravlink/statements.h"
#include "core/text_picture.h"
#include "core/text_utils.h"

#include <QChar>

#include <algorithm>
#include <vector>

namespace kelvora {

using dravlink::Decimal;
using dravlink::Value;

namespace {

// The parts between "@" separators, each trimmed; a separator at the end adds no part.
std::vector<std::string> splitAtSeparators(const std::string &text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find('@', start);
        if (at == std::string::npos) {
            // So "2@" gives one part, "2", while "@15" gives an empty part and "15".
            if (start < text.size())
                parts.push_back(std::string(trimBlanks(std::string_view(text).substr(start))));
            return parts;
        }
        parts.push_back(std::string(trimBlanks(std::string_view(text).substr(start, at - start))));
        start = at + 1;
    }
}

bool beginsWithLetter(const std::string &text)
{
    // The byte is decoded from code page 852 first, so accented letters count as letters too.
    return !text.empty() && QChar::isLetter(cp852ToUnicode(static_cast<unsigned char>(text.front())));
}

std::string condition(SearchKind kind)
{
    switch (kind) {
    case SearchKind::Name:
        return "funkcije.sr_mala(a.naziv) like funkcije.sr_mala($NAZIV)";
    case SearchKind::Code:
        return "a.orgsifra=$ORGSIFRA";
    case SearchKind::ScaleBarcode:
        return "a.sifra in (select b.sifra from artikli_barkod b where b.status and b.barkod=$VAGA)";
    case SearchKind::Barcode:
        return "a.sifra in (select b.sifra from artikli_barkod b where b.status and b.barkod=$BARKOD)";
    case SearchKind::None:
    case SearchKind::Invalid:
        break;
    }
    // A kind with nothing to look up still gives valid SQL, which matches no row.
    return "false";
}

} // namespace

std::optional<Decimal> readQuantity(std::string_view text)
{
    // Takes digits with at most one point or comma: "1,5" becomes 1.5. Signs, inner blanks, a
    // second point, a lone comma and empty text all give nullopt, so no negative quantity gets
    // through.
    std::string number(text);
    bool digits = false;
    bool point = false;
    for (char &c : number) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
            c = '.';
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    return Decimal::parse(number);
}

Decimal maxLineQuantity()
{
    // 99999999 with three decimals is 99999.999.
    return Decimal::fromMantissa(99999999, 3);
}

bool isLineQuantity(const Decimal &quantity)
{
    // Compared as rounded to three decimals: 0.0004 is above zero as typed but becomes 0.000 and
    // is refused.
    const Decimal stored = quantity.round(3);
    return stored > Decimal(0) && stored <= maxLineQuantity();
}

namespace {

SearchText readSearchText(std::string_view typed)
{
    // "2*15" becomes "2@15": quantity 2, article 15. Text with no separator gets one in front, so
    // "15" becomes "@15" and lands in the second part, where the article is expected. Only the
    // first star is converted.
    std::string text = cp852Upper(std::string(trimBlanks(typed)));
    const std::size_t star = text.find('*');
    if (star != std::string::npos)
        text[star] = '@';
    if (text.find('@') == std::string::npos)
        text.insert(0, 1, '@');
    const std::vector<std::string> parts = splitAtSeparators(text);

    SearchText search;
    // An empty first part means one piece; a first part that is not a number makes the whole text
    // invalid below.
    const std::optional<Decimal> quantity =
        parts.empty() || parts[0].empty() ? std::optional<Decimal>(Decimal(1)) : readQuantity(parts[0]);
    // Reading another number out of what was typed would make a line the waiter
    // never asked for; a second separator leaves two things to look up.
    if (!quantity || std::count(text.begin(), text.end(), '@') > 1) {
        search.kind = SearchKind::Invalid;
        return search;
    }
    search.quantity = *quantity;
    if (parts.size() < 2 || parts[1].empty())
        return search;

    const std::string &part = parts[1];
    search.part = part;
    // The order of these tests matters: a letter in front means a name at any length, and up to
    // six characters mean a code even when they begin with 2. Only longer text is taken for a
    // barcode.
    if (beginsWithLetter(part)) {
        search.kind = SearchKind::Name;
        search.value = part + "%";
    } else if (part.size() <= 6) {
        search.kind = SearchKind::Code;
        // Codes are looked up at six characters, so "15" becomes "000015".
        search.value = std::string(6 - part.size(), '0') + part;
    } else if (part.front() == '2') {
        // The barcode carries what the scale weighed: a quantity typed before it
        // would be dropped or multiply the weight, and neither is what was sold.
        if (!parts[0].empty()) {
            search = SearchText{};
            search.kind = SearchKind::Invalid;
            return search;
        }
        search.kind = SearchKind::ScaleBarcode;
        // The first seven characters identify the article and the next five are grams:
        // "2100015012345" looks up "2100015" with 01234 grams, a quantity of 1.234. The last
        // character is not used.
        search.value = part.substr(0, 7);
        const std::string grams = part.size() > 7 ? part.substr(7, 5) : std::string();
        search.quantity = STRTONUM(grams) / Decimal(1000);
    } else {
        search.kind = SearchKind::Barcode;
        search.value = part;
    }
    return search;
}

} // namespace

SearchText parseSearchText(std::string_view typed)
{
    // The range check covers typed and weighed quantities alike, so a scale barcode with a weight
    // of 00000 is refused too.
    SearchText search = readSearchText(typed);
    // A line of nothing would be printed and fiscalised as such, and one beyond what
    // the devices take could never be sent.
    if (search.kind != SearchKind::Invalid && !isLineQuantity(search.quantity))
        search = SearchText{Decimal(), SearchKind::Invalid, {}, {}};
    return search;
}

std::string articleButtonText(std::string_view fieldText, std::string_view tillCode)
{
    // The separator typed after a quantity is the one the button writes.
    std::string field = std::string(trimBlanks(fieldText));
    // With till code 000015, "2*" gives "2@000015" and an empty field gives "@000015", one piece.
    // A field already holding "2@15" ends up with two separators, which parseSearchText refuses.
    if (!field.empty() && (field.back() == '*' || field.back() == '@'))
        field = std::string(trimBlanks(std::string_view(field).substr(0, field.size() - 1)));
    return field + "@" + std::string(tillCode);
}

TQueryPtr articleSearchQuery(const SearchText &search)
{
    TQueryPtr query = TQuery::New();
    // The aliases cross over: sifra is the orgsifra column, while id is the table's own sifra. The
    // outer join keeps articles whose tarifa has no match, with a stopa of 0.
    query->Query = std::string("select a.orgsifra as sifra, a.naziv, a.jm, a.cena, a.sifra as id, a.tarifa,"
                               " coalesce(t.stopa,0) as stopa")
                   + text::CrLf + "from artikli a" + text::CrLf + "left outer join tarife t on t.sifra=a.tarifa" + text::CrLf
                   + "where a.cena>0 and a.status and " + condition(search.kind) + text::CrLf
                   + "order by oem2ansi(a.naziv) collate funkcije.srpski;" + text::CrLf;
    // All four parameters are set on every query; those the condition does not use are empty.
    const auto used = [&search](SearchKind kind) { return search.kind == kind ? search.value : std::string(); };
    query->set("OrgSifra", used(SearchKind::Code));
    query->set("Naziv", used(SearchKind::Name));
    query->set("Barkod", used(SearchKind::Barcode));
    query->set("Vaga", used(SearchKind::ScaleBarcode));
    return query;
}

Article articleFromRow(dravlink::Object &row)
{
    // Serves both a query row and the chooser's object, so the chooser must return the same field
    // names as the query's aliases.
    Article article;
    article.sifra = row.get("sifra").toText();
    article.naziv = row.get("naziv").toText();
    article.jm = row.get("jm").toText();
    article.cena = row.get("cena").toNumber();
    article.id = row.get("id").toText();
    article.tarifa = row.get("tarifa");
    article.stopa = row.get("stopa").toNumber();
    return article;
}

ArticleLookup lookupArticle(const SearchText &search, const ArticleChooser &choose)
{
    ArticleLookup lookup;
    if (search.kind == SearchKind::None)
        return lookup;
    if (search.kind == SearchKind::Invalid) {
        lookup.outcome = LookupOutcome::NotFound;
        return lookup;
    }

    const dravlink::TResultPtr rows = dravlink::PGUSE(Value(articleSearchQuery(search)));
    // The error is tested before the row count, so a failed query is not reported as a missing
    // article. A message of blanks and line ends counts as no error.
    if (!rows || rows->resultErrorMessage().find_first_not_of(" \t\r\n") != std::string::npos) {
        // The database said nothing about the article: the failure has been shown.
        lookup.outcome = LookupOutcome::Failed;
    } else if (!rows->exist()) {
        lookup.outcome = LookupOutcome::NotFound;
    } else if (rows->rows() == 1) {
        lookup.outcome = LookupOutcome::Taken;
        lookup.article = articleFromRow(*rows);
    } else {
        // Without a chooser, several hits end as Cancelled, as does a choice whose Ok is not true.
        const TTypePtr chosen = choose ? choose(rows) : nullptr;
        if (chosen && chosen->get("Ok").toBool()) {
            lookup.outcome = LookupOutcome::Taken;
            lookup.article = articleFromRow(*chosen);
        } else {
            lookup.outcome = LookupOutcome::Cancelled;
        }
    }
    // Closed only after articleFromRow has read the row. The early returns above come before the
    // query and have nothing to close.
    dravlink::PGCLOSE(rows);
    return lookup;
}

} // namespace kelvora
