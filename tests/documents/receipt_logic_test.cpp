// The plain logic of the receipt review, its reprint and the issued-receipt
// tree: statements, period texts, titles, marks, totals, report calls and node
// texts, without a window or a database.

#include "core/codepage.h"
#include "core/thash.h"
#include "documents/receipt_print.h"
#include "documents/receipt_review.h"
#include "documents/receipt_tree.h"
#include "gui/keys.h"

#include <gtest/gtest.h>

using namespace kelvora;
using dravlink::Date;
using dravlink::Decimal;
using dravlink::Value;

namespace {

// Amounts are parsed from text, so the values compared below are exact decimals: "0.25" never
// passes through a binary fraction.
Decimal num(const char *text)
{
    return Decimal::parse(text);
}

// A receipt list as the review loads it: stt, dokid, tip and the amounts.
std::shared_ptr<THash> receiptList(const std::vector<std::string> &keys)
{
    // A field is given as name, type, width and decimals. Names are in upper case here and in
    // lower case in Append and get, so the tests rely on field lookup ignoring case.
    auto hs = THash::New(Value::array({Value::array({"STT", "L", 1, 0}), Value::array({"DOKID", "C", 12, 0}),
                                       Value::array({"TIP", "C", 22, 0}), Value::array({"IZNOS", "N", 12, 2}),
                                       Value::array({"GOT", "N", 12, 2}), Value::array({"CEK", "N", 12, 2}),
                                       Value::array({"KRE", "N", 12, 2}), Value::array({"OST", "N", 12, 2})}));
    hs->Create();
    int n = 0;
    // Row n gets iznos 10.50 * n and cek n, while got stays 10.50 and kre 0.25. Three rows
    // therefore add up to 63.00, 6, 31.50 and 0.75, the figures the totals test expects. No keys
    // give a list with fields and no rows.
    for (const std::string &k : keys) {
        ++n;
        hs->Append({"stt", "dokid", "tip", "iznos", "got", "cek", "kre", "ost"},
                   {false, k, "S Prodaja", Value(num("10.50") * Decimal(n)), Value(num("10.50")), Value(Decimal(n)),
                    Value(num("0.25")), Value(Decimal(0))});
    }
    // Tests start on the first row, whatever row the appending left current.
    hs->GoTop();
    return hs;
}

// Reads the stt column in row order, counting rows from 1. It moves the current row and leaves it
// on the last one, so a test must check RecNo before calling this and set the row again
// afterwards.
std::vector<bool> marks(dravlink::DataSet &ds)
{
    std::vector<bool> m;
    for (int i = 1; i <= ds.RowCount(); ++i) {
        ds.GoTo(i);
        m.push_back(ds.get("stt").toBool());
    }
    return m;
}

} // namespace

TEST(ReceiptReview, StatementsAreTheLinesEndedByCrLf)
{
    const std::string receipts = receiptStatement();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(receipts.rfind("select false as stt, d.stt_fp as fp, d.dokid, d.broj,", 0), 0u);
    // '**' is the code of the first entry of the cashier list checked below. With it the condition
    // is true for all cashiers, otherwise kasir must be equal.
    EXPECT_NE(receipts.find("\r\nand case when $KASIR<>'**' then kasir=$KASIR else true end\r\n"), std::string::npos);
    // The case has no else branch: a $FP other than -1, 0 or 1 gives null, and the query then
    // returns no rows.
    EXPECT_NE(receipts.find("\r\nand case $FP when -1 then true when 0 then stt_fp=false when 1 then stt_fp=true end ) d\r\n"),
              std::string::npos);
    // The outer join keeps a receipt whose tip has no row in tipovi; its type columns are then
    // null.
    EXPECT_NE(receipts.find("\r\nleft outer join tipovi   t on t.sifra=d.tip\r\norder by d.dokid desc;\r\n"),
              std::string::npos);
    EXPECT_EQ(receiptItemStatement(),
              "select s.dokstav as rbroj, a.sifra as id, a.orgsifra as sifra, a.naziv, a.jm, s.tarifa, s.stopa, s.kol, "
              "s.cena, s.iznos\r\n"
              "from (select * from kasa_stav where kid=$KLIJENT and dokid=$DOKID) s\r\n"
              "left outer join artikli a on a.sifra=s.sifra\r\n"
              "order by dokstav;\r\n");
    // The where clause tests the full sifra; the cut to two characters applies only to the
    // selected column.
    EXPECT_EQ(cashierListStatement(),
              "select '** Svi Kasiri' as naziv, '**'::char(2) as sifra\r\nunion\r\n"
              "select trim(sifra)||' '||trim(ime)||' '||trim(prezime) as naziv, sifra::char(2) as sifra\r\n"
              "from korisnik\r\nwhere sifra<>'000000'\r\norder by sifra;\r\n");
}

TEST(ReceiptReview, PeriodTextsAndTitles)
{
    // A period may cross midnight: these two texts bound one working day from 08:00:00 to 07:59:59
    // on the next date.
    EXPECT_EQ(periodText(Date::fromYmd(2014, 9, 10), "08:00:00"), "2014-09-10 08:00:00");
    EXPECT_EQ(periodText(Date::fromYmd(2014, 9, 11), "07:59:59"), "2014-09-11 07:59:59");
    // An empty date gives no valid timestamp: the statement is refused, nothing found.
    EXPECT_EQ(periodText(Date(), "00:00:00"), "    -  -   00:00:00");

    // The letter č has other bytes in code page 852 than in this source, so the expected titles
    // are converted before they are compared.
    EXPECT_EQ(reviewTitle(FpFiscal), cp852("Pregled računa"));
    EXPECT_EQ(reviewTitle(FpNonFiscal), cp852("(N) Pregled računa"));
    EXPECT_EQ(reviewTitle(FpAll), cp852("(S) Pregled računa"));

    EXPECT_EQ(fiscalFilterForKey(gui::key::AltF), FpFiscal);
    EXPECT_EQ(fiscalFilterForKey(gui::key::AltN), FpNonFiscal);
    EXPECT_EQ(fiscalFilterForKey(gui::key::AltS), FpAll);
    EXPECT_FALSE(fiscalFilterForKey(gui::key::Esc));
    // The plain letter is no shortcut; only the Alt combination picks a filter.
    EXPECT_FALSE(fiscalFilterForKey('F'));
}

TEST(ReceiptReview, MarksKeepTheCurrentRow)
{
    auto ds = receiptList({"001255000005", "001255000004", "001255000003", "001255000002"});
    ds->GoTo(3);
    // The result tells whether the key was one of the marking keys.
    EXPECT_TRUE(markReceipts(*ds, gui::key::Space));
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(marks(*ds), (std::vector<bool>{false, false, true, false}));

    // marks() has left row 4 current, so row 3 is chosen again; otherwise the next position check
    // would prove nothing.
    ds->GoTo(3);
    markReceipts(*ds, gui::key::Tab);
    EXPECT_EQ(ds->RecNo(), 3);
    // Tab inverts the marks: the one marked row is cleared and the other three become marked.
    EXPECT_EQ(marks(*ds), (std::vector<bool>{true, true, false, true}));

    markReceipts(*ds, gui::key::CtrlA);
    EXPECT_EQ(marks(*ds), (std::vector<bool>{true, true, true, true}));
    markReceipts(*ds, gui::key::CtrlD);
    EXPECT_EQ(marks(*ds), (std::vector<bool>{false, false, false, false}));

    EXPECT_FALSE(markReceipts(*ds, 'x'));

    auto empty = receiptList({});
    // On an empty list the key still counts as handled, and no row comes into being.
    EXPECT_TRUE(markReceipts(*empty, gui::key::Space));
    EXPECT_EQ(empty->RowCount(), 0);
}

TEST(ReceiptReview, TotalsCoverEveryRowAndGoBackToTheFirst)
{
    auto ds = receiptList({"001255000003", "001255000002", "001255000001"});
    // Starting on row 2 shows that the sum does not begin at the current row: rows 2 and 3 alone
    // would give 52.50 for iznos.
    ds->GoTo(2);
    const ReceiptTotals t = sumReceipts(*ds);
    EXPECT_EQ(t.iznos, num("63.00"));
    EXPECT_EQ(t.got, num("31.50"));
    EXPECT_EQ(t.cek, Decimal(6));
    EXPECT_EQ(t.kre, num("0.75"));
    EXPECT_EQ(t.ost, Decimal(0));
    // Unlike marking, summing does not restore the row that was current before.
    EXPECT_EQ(ds->RecNo(), 1);

    auto empty = receiptList({});
    EXPECT_EQ(sumReceipts(*empty).iznos, Decimal(0));
}

TEST(ReceiptReview, RecapitulationTakesEveryListedKey)
{
    auto ds = receiptList({"001255000003", "001255000002", "001255000001"});
    ds->GoTo(2);
    // One row is marked so that the full list expected below proves that marks do not narrow the
    // recapitulation.
    markReceipts(*ds, gui::key::Space);
    const std::vector<std::string> keys = receiptKeys(*ds);
    EXPECT_EQ(ds->RecNo(), 2);
    const auto call = recapitulationCall(keys, "2024-05-17 00:00:00", "2024-05-17 23:59:59");
    // This must stop the test on failure, because the next check dereferences the result.
    ASSERT_TRUE(call);
    // Keys are quoted one by one and joined by commas without spaces, in row order.
    EXPECT_EQ(*call, (ReportCall{"PAZAR", "1",
                                 {{"DOKLISTA", "'001255000003','001255000002','001255000001'"},
                                  {"STAMPOD", "2024-05-17 00:00:00"},
                                  {"STAMPDO", "2024-05-17 23:59:59"}}}));
    EXPECT_FALSE(recapitulationCall({}, "a", "b"));
}

TEST(ReceiptPrint, PlanByTypeLetterAndOpenAmount)
{
    struct Case
    {
        const char *tip;
        const char *ost;
        ReceiptPrintPlan plan;
    };
    // For type N the sign of ost decides: 0.00 gives S, 0.01 gives V and -0.01 gives N, so one
    // hundredth is enough to change the plan. Type S keeps the same plan for zero, positive and
    // negative amounts.
    const Case cases[] = {
        {"S Prodaja", "0.00", {"S", true, false}},
        {"S Prodaja", "12.00", {"S", true, false}},
        {"S Prodaja", "-3.00", {"S", true, false}},
        {"N Na racun", "0.00", {"S", true, false}},
        {"N Na racun", "0.01", {"V", false, false}},
        {"N Na racun", "-0.01", {"N", false, false}},
        {"P Predracun", "5.00", {"P", false, true}},
        {"D Dnevni izvestaj", "0.00", {"D", false, false}},
        {"R Reklamacija", "0.00", {"R", false, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(receiptPrintPlan(c.tip, num(c.ost)), c.plan) << c.tip << " " << c.ost;
}

TEST(ReceiptPrint, ReportCalls)
{
    EXPECT_EQ(cashInvoiceCall("001255000007", {"101", "Firma", "Vlasnik", "Adresa 1", "Beograd", "42"}),
              (ReportCall{"RACUN", "S",
                          {{"DOKID", "001255000007"}, {"PIB", "101"}, {"NAZIV", "Firma"}, {"VLASNIK", "Vlasnik"},
                           {"ADRESA", "Adresa 1"}, {"MESTO", "Beograd"}, {"ISECAK", "42"}}}));
    const ReportCall empty = cashInvoiceCall("001255000007", {});
    // The loop below indexes up to 6, so a shorter list must end the test here.
    ASSERT_EQ(empty.params.size(), 7u);
    // Index 0 is DOKID. Buyer fields left blank are still passed, as empty texts, so the report
    // gets the same seven parameters.
    for (size_t i = 1; i < 7; ++i)
        EXPECT_EQ(empty.params[i].second, "");
    EXPECT_EQ(receiptCall("V", "001255000001"), (ReportCall{"RACUN", "V", {{"DOKID", "001255000001"}}}));
    // The list is passed on with its quotes as they are, in the form markedReceiptList returns.
    EXPECT_EQ(receiptListCall("'a','b'"), (ReportCall{"RACUN", "P", {{"DOKLISTA", "'a','b'"}}}));
}

TEST(ReceiptPrint, MarkedListInRowOrderOrTheCurrentReceipt)
{
    auto ds = receiptList({"001255000004", "001255000003", "001255000002", "001255000001"});
    ds->GoTo(2);
    // With nothing marked, the current receipt is taken as a list of one.
    EXPECT_EQ(markedReceiptList(*ds), "'001255000003'");
    EXPECT_EQ(ds->RecNo(), 2);

    // Row 4 is marked before row 1, yet the result must follow the rows and not the order of
    // marking. Row 3, current but unmarked, must stay out.
    ds->GoTo(4);
    markReceipts(*ds, gui::key::Space);
    ds->GoTo(1);
    markReceipts(*ds, gui::key::Space);
    ds->GoTo(3);
    EXPECT_EQ(markedReceiptList(*ds), "'001255000004','001255000001'");
    EXPECT_EQ(ds->RecNo(), 3);
}

TEST(ReceiptTree, NodeTexts)
{
    // The amount is right-aligned in 12 places after one space: 1,234.50 has 8 characters, so 4
    // spaces of padding and the separator make 5.
    EXPECT_EQ(dayNodeText(Date::fromYmd(2014, 9, 11), num("1234.5")), "11.09.2014     1,234.50");
    // Trailing spaces of the stored fields are trimmed. The joined name is then padded to 20
    // places: "Marko Petrovic" has 14 characters and gets 6 spaces.
    EXPECT_EQ(cashierNodeText("marko  ", "Marko ", "Petrovic ", num("250.00")),
              "(marko) Marko Petrovic" + std::string(6, ' ') + " " + "      250.00");
    // No korisnik row: empty user and names.
    EXPECT_EQ(cashierNodeText("", "", "", num("10")), "() " + std::string(20, ' ') + " " + "       10.00");
    // A name longer than 20 characters is cut, here inside the first name, so the amounts stay
    // aligned.
    EXPECT_EQ(cashierNodeText("ana", "Anastasija-Aleksandra", "Jovanovic", num("1")),
              "(ana) Anastasija-Aleksandr         1.00");
    // The fraction of a second is dropped, and 1,000,000.00 fills the 12 places exactly.
    EXPECT_EQ(documentNodeText("R-", "000012", "14:30:05.123", num("1000000")), "R-000012 14:30:05 1,000,000.00");
    EXPECT_EQ(documentNodeText("P-", "000003", "09:01:00", num("0.5")), "P-000003 09:01:00         0.50");

    EXPECT_EQ(dottedKey("001255000001"), "001.255.000001");
    EXPECT_EQ(documentTitle("R", "001255000001"), "R-001.255.000001");
    EXPECT_EQ(documentTitle("P", "001258000002"), "P-001.258.000002");
    // Without a key the title is empty; the letter and the dash are not shown on their own.
    EXPECT_EQ(documentTitle("D", ""), "");
    EXPECT_EQ(documentTitle("K", ""), "");
}

TEST(ReceiptTree, StatementsAreTheLinesEndedByCrLf)
{
    // Both ends of the period are included, and a day whose total is zero or negative does not
    // appear.
    EXPECT_EQ(treeDayStatement(),
              "select datum::date as datum, sum(iznos) as iznos\r\nfrom kasa_dok\r\n"
              "where vd='255' and tip='S' and (datum>=$STAMPOD::timestamp and datum<=$STAMPDO::timestamp)\r\n"
              "group by datum::date\r\nhaving sum(iznos)>0\r\norder by datum::date;\r\n");
    EXPECT_EQ(treeOrderStatement(),
              "select dokid, broj, datum::time as vreme, iznos\r\nfrom kasa_dok\r\n"
              "where vd='258' and tip='S' and lnk_dokid=$DOKID\r\norder by broj;\r\n");
}
