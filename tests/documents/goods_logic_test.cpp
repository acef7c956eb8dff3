// The plain logic of the goods documents and the stock book: numbers, filter
// bounds, item amounts, totals and report calls, without a window or a database.

#include "core/thash.h"
#include "documents/goods_document.h"
#include "documents/receipt_review.h"
#include "documents/stock_book.h"

#include <gtest/gtest.h>

using namespace kelvora;
using dravlink::Date;
using dravlink::Decimal;
using dravlink::Value;

namespace {

Decimal num(const char *text)
{
    return Decimal::parse(text);
}

} // namespace

TEST(GoodsDocuments, NextNumberAndNumberBounds)
{
    struct Case
    {
        Value highest;
        const char *next;
    };
    const Case cases[] = {
        {Value(""), "000001"},      // no header of the kind yet
        {Value(), "000001"},        // nothing read at all
        {Value("000009"), "000010"}, // the text as a number, not as text
        {Value("000099"), "000100"},
        {Value("999998"), "999999"},
        {Value(Decimal(41)), "000042"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextDocumentNumber(c.highest), c.next) << c.highest.toDisplay();

    EXPECT_EQ(numberBound("5"), "000005");
    EXPECT_EQ(numberBound(" 12   "), "000012");
    EXPECT_EQ(numberBound(""), "000000");
    EXPECT_EQ(numberBound("123456"), "123456");
    EXPECT_LT(numberBound("9"), numberBound("10")); // compared as text, in number order
}

TEST(GoodsDocuments, ItemAmountsPerUnit)
{
    struct Case
    {
        const char *pcena, *stopa, *ncena;
        const char *pdv, *osnovica, *ruc;
    };
    const Case cases[] = {
        {"120", "20", "80", "20", "100", "20"},
        {"120.00", "0.00", "100", "0", "120", "20"}, // no VAT: the base is the price
        {"220", "20", "100", "36.6666666667", "183.3333333333", "83.3333333333"},
        {"110", "10", "0", "10", "100", "100"},
        {"50", "-100", "0", "0", "50", "50"}, // never divides by zero
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pcena + std::string(" at ") + c.stopa);
        const ItemAmounts a = itemAmounts(num(c.pcena), num(c.stopa), num(c.ncena));
        EXPECT_EQ(a.pdv, num(c.pdv));
        EXPECT_EQ(a.osnovica, num(c.osnovica));
        EXPECT_EQ(a.ruc, num(c.ruc));
    }
}

TEST(GoodsDocuments, TotalsOfTheItemList)
{
    // A stock-taking's list has no nvred and ruc: those stay zero.
    auto hs = THash::New(Value::array({Value::array({"PDV", "N", 15, 4}), Value::array({"PVRED", "N", 15, 4})}));
    hs->Create();
    hs->Append({"pdv", "pvred"}, {Value(num("40.0000")), Value(num("240.0000"))});
    hs->Append({"pdv", "pvred"}, {Value(num("36.6667")), Value(num("220.0000"))});
    hs->GoTo(2);
    GoodsTotals t = sumGoodsItems(*hs);
    EXPECT_EQ(hs->RecNo(), 1);
    EXPECT_EQ(t.pdv, num("76.6667"));
    EXPECT_EQ(t.pvred, num("460"));
    EXPECT_TRUE(t.nvred.isZero());
    EXPECT_TRUE(t.ruc.isZero());
    t.add(*hs, -1);
    EXPECT_EQ(t.pdv, num("36.6667"));
    EXPECT_EQ(t.pvred, num("220"));

    EXPECT_EQ(filterTitle("Popis robe", 1), "Popis robe");
    EXPECT_EQ(filterTitle("Popis robe", 0), "(N) Popis robe");
    EXPECT_EQ(filterTitle("Popis robe", -1), "(S) Popis robe");
}

TEST(GoodsDocuments, StatementsAndReportCalls)
{
    for (GoodsKind kind : {GoodsKind::Calculation, GoodsKind::StockTaking}) {
        for (const std::string &s : {goodsHeaderStatement(kind), goodsItemStatement(kind)}) {
            EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
            // The row identity is the oid column of select *.
            EXPECT_EQ(s.find("*, oid"), std::string::npos);
            EXPECT_NE(s.find("#OID"), std::string::npos);
        }
    }
    EXPECT_NE(goodsHeaderStatement(GoodsKind::Calculation).find("$PARTNER"), std::string::npos);
    EXPECT_EQ(goodsHeaderStatement(GoodsKind::StockTaking).find("partner"), std::string::npos);
    EXPECT_EQ(goodsItemStatement(GoodsKind::StockTaking).find("ncena"), std::string::npos);

    TQueryPtr next = nextNumberQuery("001", "002", "100");
    EXPECT_EQ(next->Result(), "select max(broj) as broj\r\nfrom dokument\r\n"
                              "where kid='001' and objekat='002' and vd='100';\r\n");

    EXPECT_EQ(goodsDocumentReport("001", "001001000003"), (ReportCall{"001", "1", {{"DOKID", "001001000003"}}}));
    EXPECT_EQ(stockBookReport(Date::fromYmd(2024, 5, 1), Date::fromYmd(2024, 5, 10), -1, true),
              (ReportCall{"LDPU", "1",
                          {{"DATUMOD", "2024-05-01"}, {"DATUMDO", "2024-05-10"}, {"FP", "-1"}, {"PERIOD", "1"}}}));
    EXPECT_EQ(stockBookReport(Date::fromYmd(2024, 5, 17), Date::fromYmd(2024, 5, 17), 0, false).params[3],
              (std::pair<std::string, std::string>{"PERIOD", "0"}));
}
