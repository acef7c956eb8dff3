// Reading the order screen's search line: the quantity, the kind of search and
// what it looks for.

#include "waiter/article_search.h"

#include "core/codepage.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelvora;
using dravlink::Decimal;

TEST(SearchText, QuantityKindAndValueOfEachForm)
{
    const struct
    {
        std::string typed;
        std::string quantity; // "" for an Invalid line, which has none
        SearchKind kind;
        std::string value;
    } cases[] = {
        {"3*COLA", "3", SearchKind::Name, "COLA%"},
        {"  3 * cola  ", "3", SearchKind::Name, "COLA%"},
        {"2.5*COLA", "2.5", SearchKind::Name, "COLA%"},
        {"1,5*kafa", "1.5", SearchKind::Name, "KAFA%"},                    // the decimal comma
        {",5*KAFA", "0.5", SearchKind::Name, "KAFA%"},
        {"0,125*123", "0.125", SearchKind::Code, "000123"},
        {"COLA", "1", SearchKind::Name, "COLA%"},
        {"*COLA", "1", SearchKind::Name, "COLA%"},
        {"123", "1", SearchKind::Code, "000123"},
        {"000123", "1", SearchKind::Code, "000123"},
        {"4*5", "4", SearchKind::Code, "000005"},
        {"1234567", "1", SearchKind::Barcode, "1234567"},                  // seven digits not starting with 2
        {"8600000000005", "1", SearchKind::Barcode, "8600000000005"},
        {"2001234004505", "0.45", SearchKind::ScaleBarcode, "2001234"},
        {"*2001234004505", "0.45", SearchKind::ScaleBarcode, "2001234"},
        // A quantity typed before a scale barcode is neither dropped nor applied.
        {"5*2001234004505", "", SearchKind::Invalid, ""},
        {"1*2001234004505", "", SearchKind::Invalid, ""},
        {"0*2001234004505", "", SearchKind::Invalid, ""},
        {"3*COLA*ZERO", "3", SearchKind::Name, "COLA*ZERO%"},             // only the first "*" separates
        {"3*", "3", SearchKind::None, ""},
        {"*", "1", SearchKind::None, ""},
        {"", "1", SearchKind::None, ""},
        // No clean number before the separator: never another quantity.
        {"1e3*KAFA", "", SearchKind::Invalid, ""},
        {"1x*KAFA", "", SearchKind::Invalid, ""},
        {"x*COLA", "", SearchKind::Invalid, ""},
        {"1,5,0*KAFA", "", SearchKind::Invalid, ""},
        {"1.5,0*KAFA", "", SearchKind::Invalid, ""},
        {"1 5*KAFA", "", SearchKind::Invalid, ""},
        {"-2*KAFA", "", SearchKind::Invalid, ""},
        {".*KAFA", "", SearchKind::Invalid, ""},
        {"x*2001234004505", "", SearchKind::Invalid, ""},
        // No line quantity: nothing once rounded to thousandths, or more than the
        // fiscal devices' quantity fields hold.
        {"0*COLA", "", SearchKind::Invalid, ""},
        {"0*", "", SearchKind::Invalid, ""},
        {"0,0*COLA", "", SearchKind::Invalid, ""},
        {"0.0004*COLA", "", SearchKind::Invalid, ""},
        {"0.0005*COLA", "0.0005", SearchKind::Name, "COLA%"},         // stored as 0.001
        {"99999,999*COLA", "99999.999", SearchKind::Name, "COLA%"},
        {"99999.9995*COLA", "", SearchKind::Invalid, ""},             // 100000.000 once rounded
        {"100000*COLA", "", SearchKind::Invalid, ""},
        {"1234567890*COLA", "", SearchKind::Invalid, ""},
        {"12345678901234567890*COLA", "", SearchKind::Invalid, ""},
        {"2001234", "", SearchKind::Invalid, ""},                     // a scale barcode without grams
        {"2001234000005", "", SearchKind::Invalid, ""},               // nothing weighed
        {"2001234000015", "0.001", SearchKind::ScaleBarcode, "2001234"},
        // A second separator leaves two things to look up.
        {"3@@000005", "", SearchKind::Invalid, ""},
        {"3@COLA@000005", "", SearchKind::Invalid, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const SearchText s = parseSearchText(c.typed);
        if (!c.quantity.empty()) {
            EXPECT_EQ(s.quantity, Decimal::parse(c.quantity));
        }
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.value, c.value);
    }
}

TEST(SearchText, SerbianLettersStartANameSearchInCapitals)
{
    const SearchText s = parseSearchText(cp852("2*čaj"));
    EXPECT_EQ(s.kind, SearchKind::Name);
    EXPECT_EQ(s.quantity, Decimal(2));
    EXPECT_EQ(s.value, cp852("ČAJ%"));
}

// What the search field held when an article button (till code 000005) was
// pressed: the button's article with the typed quantity, or the alarm.
TEST(SearchText, ArticleButtonTakesTheTypedQuantityOrIsInvalid)
{
    const struct
    {
        std::string field;
        std::string quantity; // "" for the alarm
    } cases[] = {
        {"", "1"},
        {"3", "3"},
        {" 3 ", "3"},
        {"2*", "2"},
        {" 2 * ", "2"},
        {"2@", "2"},
        {"1,5*", "1.5"},
        {"0,5", "0.5"},
        {"*", "1"},
        {"COLA", ""},   // a word is no quantity
        {"2*COLA", ""}, // a search of its own, and then the button
        {"2**", ""},
        {"1e3", ""},
        {"1x*", ""},
        {"0", ""},
        {"0*", ""},
        {"0,0*", ""},
        {"0.0004*", ""},
        {"1234567890", ""},
        {"12345678901234567890*", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("[" + c.field + "]");
        const SearchText s = parseSearchText(articleButtonText(c.field, "000005"));
        if (c.quantity.empty()) {
            EXPECT_EQ(s.kind, SearchKind::Invalid);
            continue;
        }
        EXPECT_EQ(s.kind, SearchKind::Code);
        EXPECT_EQ(s.value, "000005");
        EXPECT_EQ(s.quantity, Decimal::parse(c.quantity));
    }
}

TEST(SearchText, StatementTakesTheValueOnlyAsALiteral)
{
    const SearchText s = parseSearchText("O'BRIEN");
    const std::string sql = articleSearchQuery(s)->Result();
    EXPECT_NE(sql.find("funkcije.sr_mala(a.naziv) like funkcije.sr_mala('O''BRIEN%')"), std::string::npos) << sql;
    EXPECT_EQ(sql.find('$'), std::string::npos) << sql;
}
