// The article search against the database: every form of the search line finds
// its article with its quantity; inactive, unpriced and unknown articles are not
// found; several matches go to the pick list in name order.

#include "waiter/article_search.h"

#include "order_test_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;

namespace {

class ArticleSearchTest : public OrderSession
{
protected:
    void SetUp() override
    {
        OrderSession::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(exec("insert into artikli (sifra, orgsifra, tip, naziv, jm, tarifa, cena, status) values"
                         " ('000101', '000123', 'P', 'Cola 0,33', 'KOM', 2, 120.00, true),"
                         " ('000102', '000124', 'P', 'Sir gauda', 'KG', 9, 1000.00, true),"
                         " ('000103', '000125', 'P', 'Cola bez cene', 'KOM', 1, 0, true),"
                         " ('000104', '000126', 'P', 'Cola stara', 'KOM', 1, 120.00, false);"
                         "insert into artikli_barkod (sifra, barkod, status) values"
                         " ('000101', '1234567', true),"
                         " ('000102', '2001234', true),"
                         " ('000101', '2009999', false);"));
    }

    // The lookup with a chooser that must not be called.
    ArticleLookup find(const std::string &typed)
    {
        return lookupArticle(parseSearchText(typed), [](const dravlink::TResultPtr &) {
            ADD_FAILURE() << "the pick list opened";
            return TTypePtr();
        });
    }
};

} // namespace

TEST_F(ArticleSearchTest, EachFormFindsItsArticleWithItsQuantity)
{
    const struct
    {
        std::string typed;
        std::string id;
        std::string quantity;
    } cases[] = {
        {"3*COLA", "000101", "3"},
        {"3 * cola", "000101", "3"},
        {"2.5*COLA", "000101", "2.5"},
        {"0,5*COLA", "000101", "0.5"},
        {"123", "000101", "1"},
        {"000123", "000101", "1"},
        {"1234567", "000101", "1"},
        {"8600000000005", "000005", "1"},
        {"2001234004505", "000102", "0.45"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const SearchText search = parseSearchText(c.typed);
        const ArticleLookup lookup = find(c.typed);
        ASSERT_EQ(lookup.outcome, LookupOutcome::Taken);
        EXPECT_EQ(lookup.article.id, c.id);
        EXPECT_EQ(search.quantity, Decimal::parse(c.quantity));
    }
    EXPECT_EQ(boxes->count(), 0u);

    // A scale label carries its own weight: a quantity typed before it is refused with
    // the alarm, never dropped for the label's weight.
    EXPECT_EQ(find("5*2001234004505").outcome, LookupOutcome::NotFound);

    const Article cola = find("COLA").article;
    EXPECT_EQ(cola.sifra, "000123");
    EXPECT_EQ(cola.cena.toString(), "120.00");
    EXPECT_EQ(cola.tarifa.toInt(), 2);
    EXPECT_EQ(cola.stopa, Decimal(10));
    EXPECT_EQ(cola.jm, "KOM");
    // A tax class without a rate row gives the rate 0.
    EXPECT_EQ(find("124").article.stopa, Decimal(0));
}

TEST_F(ArticleSearchTest, InactiveUnpricedAndUnknownArticlesAreNotFound)
{
    for (const char *typed : {"COLA B", "COLA S", "125", "126", "999", "1234568", "2009999004505", "X"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(find(typed).outcome, LookupOutcome::NotFound);
    }
    EXPECT_EQ(find("3*").outcome, LookupOutcome::NoSearch);
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(ArticleSearchTest, SeveralMatchesGoToThePickListInNameOrder)
{
    std::vector<std::string> listed;
    bool choose = false;
    const auto chooser = [&](const dravlink::TResultPtr &rows) {
        listed.clear();
        for (rows->GoTop(); !rows->Eof(); rows->Skip())
            listed.push_back(rows->get("id").toText());
        TTypePtr record = TType::New();
        rows->GoTo(1);
        if (choose) {
            for (const auto &[name, value] : rows->GetData())
                record->set(name, value);
        }
        record->set("Ok", choose);
        return record;
    };

    EXPECT_EQ(lookupArticle(parseSearchText("pivo"), chooser).outcome, LookupOutcome::Cancelled);
    EXPECT_EQ(listed, (std::vector<std::string>{"000010", "000009"})); // flaša before točeno

    choose = true;
    const ArticleLookup taken = lookupArticle(parseSearchText("2*pivo"), chooser);
    ASSERT_EQ(taken.outcome, LookupOutcome::Taken);
    EXPECT_EQ(taken.article.id, "000009");
    EXPECT_EQ(taken.article.cena.toString(), "280.00");
}
