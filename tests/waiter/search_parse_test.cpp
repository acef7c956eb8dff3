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
        std::string quantity;
        SearchKind kind;
        std::string value;
    } cases[] = {
        {"3*COLA", "3", SearchKind::Name, "COLA%"},
        {"  3 * cola  ", "3", SearchKind::Name, "COLA%"},
        {"2.5*COLA", "2.5", SearchKind::Name, "COLA%"},
        {"COLA", "1", SearchKind::Name, "COLA%"},
        {"0*COLA", "0", SearchKind::Name, "COLA%"},
        {"x*COLA", "0", SearchKind::Name, "COLA%"},          // no number before the separator
        {"*COLA", "1", SearchKind::Name, "COLA%"},
        {"123", "1", SearchKind::Code, "000123"},
        {"000123", "1", SearchKind::Code, "000123"},
        {"4*5", "4", SearchKind::Code, "000005"},
        {"1234567", "1", SearchKind::Barcode, "1234567"},    // seven digits not starting with 2
        {"8600000000005", "1", SearchKind::Barcode, "8600000000005"},
        {"2001234004505", "0.45", SearchKind::ScaleBarcode, "2001234"},
        {"5*2001234004505", "0.45", SearchKind::ScaleBarcode, "2001234"}, // the weight wins
        {"2001234", "0", SearchKind::ScaleBarcode, "2001234"},            // no grams
        {"3*COLA*ZERO", "3", SearchKind::Name, "COLA*ZERO%"},             // only the first "*" separates
        {"3@@000005", "3", SearchKind::None, ""},                         // empty search part
        {"3*", "3", SearchKind::None, ""},
        {"*", "1", SearchKind::None, ""},
        {"", "1", SearchKind::None, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const SearchText s = parseSearchText(c.typed);
        EXPECT_EQ(s.quantity, Decimal::parse(c.quantity));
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

TEST(SearchText, ArticleButtonTakesTheTypedQuantity)
{
    EXPECT_EQ(articleButtonText(" 3 ", "000005"), "3@000005");
    EXPECT_EQ(articleButtonText("", "000005"), "@000005");

    const SearchText three = parseSearchText(articleButtonText("3", "000005"));
    EXPECT_EQ(three.quantity, Decimal(3));
    EXPECT_EQ(three.kind, SearchKind::Code);
    EXPECT_EQ(three.value, "000005");
    // A word in the field is no quantity: the button's article with quantity 0.
    const SearchText word = parseSearchText(articleButtonText("COLA", "000005"));
    EXPECT_EQ(word.quantity, Decimal(0));
    EXPECT_EQ(word.value, "000005");
}

TEST(SearchText, StatementTakesTheValueOnlyAsALiteral)
{
    const SearchText s = parseSearchText("O'BRIEN");
    const std::string sql = articleSearchQuery(s)->Result();
    EXPECT_NE(sql.find("funkcije.sr_mala(a.naziv) like funkcije.sr_mala('O''BRIEN%')"), std::string::npos) << sql;
    EXPECT_EQ(sql.find('$'), std::string::npos) << sql;
}
