#pragma once

// The article search of the order screen: reading a search line into a quantity
// and what to look for, and finding the article in the database.

#include "core/tquery.h"
#include "core/ttype.h"
#include "dravlink/tresult.h"
#include "dravlink/value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora {

// What a search part is looked up as.
enum class SearchKind {
    None,         // nothing after the quantity ("3*", "*"): nothing is searched
    Invalid,      // names no article: a quantity that is no number ("1e3*KAFA"), a second
                  // separator (a word typed and then an article button), or a quantity typed
                  // before a scale barcode: the alarm, no search
    Name,         // begins with a letter: a prefix of artikli.naziv, any case
    Code,         // at most six characters: artikli.orgsifra, padded with "0" to six
    ScaleBarcode, // begins with "2": its first seven characters are the barcode, 8 to 12 the grams
    Barcode,      // anything else: the whole text is the barcode
};

// A search line read.
struct SearchText
{
    dravlink::Decimal quantity; // as typed, or the weight of a scale barcode
    SearchKind kind = SearchKind::None;
    std::string part;  // the search part: trimmed, in capitals
    std::string value; // what the kind looks for: part + "%", the code padded, the first 7 characters, part
};

// The largest quantity of one line: the narrowest quantity field among the fiscal
// devices' formats holds eight digits of thousandths.
dravlink::Decimal maxLineQuantity();
// True for a quantity a line may carry: above 0 and at most maxLineQuantity() once
// rounded to the three decimals it is stored with.
bool isLineQuantity(const dravlink::Decimal &quantity);

// Reads a search line: trimmed and in capitals, the first "*" is the quantity
// separator, also written "@" (an article button writes it so); without one the
// whole line is the search part and the quantity is 1. The quantity before the
// separator is 1 when nothing is typed there, otherwise it must be a whole
// number: digits with one decimal point or comma at most ("1,5" and "1.5" are
// one and a half). Anything else there, or a second separator, makes the line
// Invalid rather than some other quantity. A scale barcode takes its weight
// from its characters 8 to 12 in grams; a quantity typed before it makes the
// line Invalid. A quantity that is no line quantity (0 once rounded, or too
// large) makes the line Invalid.
SearchText parseSearchText(std::string_view typed);

// A typed quantity: digits with one decimal point or comma at most, read
// exactly; no value for anything else ("1e3", "1x", "-2", "").
std::optional<dravlink::Decimal> readQuantity(std::string_view text);

// The line an article button makes from the search field and its article's till
// code: the field's text trimmed, "@" and the code. A quantity typed before the
// button is pressed, with or without its "*" ("2" or "2*"), becomes the quantity.
std::string articleButtonText(std::string_view fieldText, std::string_view tillCode);

// The lookup statement: active articles priced above 0 matching the search,
// ordered by oem2ansi(naziv), with the columns sifra (the till code), naziv, jm,
// cena, id (artikli.sifra), tarifa and stopa (0 without a tax rate row). Its
// parameters OrgSifra, Naziv, Barkod and Vaga are all set; the kind uses one.
TQueryPtr articleSearchQuery(const SearchText &search);

// An article as the lookup gives it.
struct Article
{
    std::string sifra; // till code (artikli.orgsifra)
    std::string naziv;
    std::string jm;
    dravlink::Decimal cena;
    std::string id; // artikli.sifra, the key kasa_stav refers to
    dravlink::Value tarifa;
    dravlink::Decimal stopa;
};

// The article of a lookup row: the current row of the lookup's result, or the
// record the pick list returns (anything answering the column names).
Article articleFromRow(dravlink::Object &row);

enum class LookupOutcome {
    NoSearch,  // the line names nothing to look for
    NotFound,  // no article (also when the line is Invalid): the alarm
    Failed,    // the statement failed (shown already, e.g. a lost connection): no alarm
    Cancelled, // several articles and the pick list was cancelled
    Taken,     // `article` holds the article
};

struct ArticleLookup
{
    LookupOutcome outcome = LookupOutcome::NoSearch;
    Article article;
};

// Shows the rows of the lookup for one to be chosen (PSELECT) and returns its
// record, whose member Ok tells whether a row was chosen.
using ArticleChooser = std::function<TTypePtr(const dravlink::TResultPtr &rows)>;

// Runs the lookup on the program-wide connection: one row is taken, several go
// to `choose`. The result set is released before returning.
ArticleLookup lookupArticle(const SearchText &search, const ArticleChooser &choose);

} // namespace kelvora
