// The report viewer over a copy of the demo database: every report the program
// calls, rendered to PDF and read back with pdftotext, and the viewer's failures.
// Receipts are made by porudzbina, goods documents with plain SQL.

#include "documents/goods_document.h"
#include "documents/receipt_print.h"
#include "documents/receipt_review.h"
#include "documents/report_call.h"
#include "documents/report_engine.h"

#include "core/codepage.h"
#include "gui/scripted_prompt.h"
#include "shell/remote_connect.h"
#include "waiter/settle_test_session.h"
#include "documents_test_support.h"
#include "gui/gui_harness.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QTableView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

using namespace kelvora;

namespace {

// The text of a PDF, its runs of blanks made one blank.
std::string pdfText(const QString &file)
{
    // The -layout option keeps the cells of a printed row on one text line, which the row readers
    // below depend on. The final "-" sends the text to standard output.
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", file, "-"});
    // A missing program, a run over 20 seconds and a bad exit code all end here. The message is
    // returned as if it were page text, so the failing comparison shows the cause.
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return "<pdftotext failed: " + p.readAllStandardError().toStdString() + ">";
    // Line breaks are kept and only blanks and tabs are joined. An indented line therefore begins
    // with exactly one blank, which is why the patterns below start with "^ ?".
    return std::regex_replace(p.readAllStandardOutput().toStdString(), std::regex("[ \t]+"), " ");
}

// Runs the real path from a report call to a PDF and reads the page back as text. A report that
// succeeds ends in the presenter set here, and one that fails ends in the scripted prompt; show()
// turns both into one string the tests can compare.
class GuiReports : public test::SettleSession
{
protected:
    void SetUp() override
    {
        test::SettleSession::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        // Installed before any report runs, so that message boxes are recorded instead of waiting
        // for a user.
        prompt = std::make_unique<gui::ScopedPrompt>(answers);
        // Each report gets its own numbered file, r1.pdf, r2.pdf and so on. A failed write leaves
        // the lambda early, and the text stays empty as show() had set it.
        previousPresenter = setReportPresenter([this](QWidget *, const RenderedReport &report) {
            const QString file = dir.filePath(QString("r%1.pdf").arg(++shown));
            ASSERT_TRUE(writeReportPdf(report, file));
            title = report.title;
            text = pdfText(file);
        });
    }

    void TearDown() override
    {
        // The presenter refers to this fixture, so it must be replaced before the fixture is
        // destroyed.
        setReportPresenter(previousPresenter);
        // The limit is a program-wide setting in milliseconds, which the test of slow queries
        // lowers to 200.
        setReportStatementTimeout(60000);
        prompt.reset();
        test::SettleSession::TearDown();
    }

    // Shows a report; the page's text, or the boxes shown instead.
    std::string show(const ReportCall &call)
    {
        // Both are emptied first, so the result can only come from this call and not from an
        // earlier report.
        text.clear();
        answers.clear();
        VIEWREPORT(nullptr, call);
        // A box takes precedence over page text, and the last one counts if there were several.
        if (!answers.empty())
            return "BOX " + answers.last().title + ": " + answers.last().text;
        return text;
    }

    // Stores a report of kind "1" titled "Proba", so calls must ask for kind "1" to find it. The
    // $d$ quoting lets a definition hold quotes and $NAME parameters unchanged; the definition
    // itself must not contain $d$.
    void define(const std::string &sifra, const std::string &sadrzaj)
    {
        ASSERT_TRUE(db->exec("insert into izvestaji (sifra, tip, naziv, sadrzaj) values ('" + sifra + "', '1', 'Proba', $d$"
                             + sadrzaj + "$d$);"));
    }

    // Shows whether a delete slipped into a report took effect: the demo database has 21 articles.
    int articles() { return std::stoi(query("select count(*) from artikli;")); }

    QTemporaryDir dir;
    // Declared before the prompt that refers to it, so it is destroyed after it.
    gui::ScriptedPrompt answers;
    std::unique_ptr<gui::ScopedPrompt> prompt;
    ReportPresenter previousPresenter;
    // Counts the reports that got as far as the presenter, and also numbers the PDF files.
    int shown = 0;
    std::string title;
    std::string text;
};

// The page has its blanks joined, so the wanted texts must use single blanks between columns.
// Every missing text is reported, each with the whole page.
void expectShows(const std::string &page, const std::vector<std::string> &wanted, const std::string &what)
{
    for (const std::string &w : wanted)
        EXPECT_NE(page.find(w), std::string::npos) << what << ": no \"" << w << "\" in\n" << page;
}

using dravlink::Decimal;
using Numbers = std::vector<Decimal>;

// The printed numbers of a line ("1,234.56", "2.500"; a name's "0,5" is none).
Numbers numbersOf(const std::string &line)
{
    // A decimal point is required, so line numbers, article codes and whole counts are passed
    // over. Thousands must be grouped by commas: "1,234.56" is read whole, while "1234.56" would
    // give only 234.56.
    static const std::regex number("-?\\d{1,3}(?:,\\d{3})*\\.\\d+");
    Numbers found;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), number); it != std::sregex_iterator(); ++it)
        found.push_back(Decimal::parse(std::regex_replace(it->str(), std::regex(","), "")));
    return found;
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The last `count` numbers of each item row (a line number and an article code first).
std::vector<Numbers> itemRows(const std::string &page, size_t count)
{
    std::vector<Numbers> rows;
    for (const std::string &line : linesOf(page)) {
        // With blanks joined, an item row looks like "1 000005 Coca-Cola ...": a line number, then
        // a code of six digits.
        if (!std::regex_search(line, std::regex("^ ?\\d+ \\d{6} ")))
            continue;
        const Numbers all = numbersOf(line);
        // Counted from the end, because an article name may itself contain something that reads as
        // a number. A row with too few numbers is dropped without notice, so callers check the
        // number of rows.
        if (all.size() >= count)
            rows.emplace_back(all.end() - static_cast<long>(count), all.end());
    }
    return rows;
}

// The numbers of the first line that begins with `word`.
Numbers lineAfter(const std::string &page, const std::string &word)
{
    // The word must be followed by a blank. If no line fits, the result is empty and the
    // comparison with the expected sums fails.
    for (const std::string &line : linesOf(page))
        if (std::regex_search(line, std::regex("^ ?" + word + " ")))
            return numbersOf(line);
    return {};
}

// The rows of the tax summary: rate, base, VAT, amount.
std::vector<Numbers> taxRows(const std::string &page)
{
    std::vector<Numbers> rows;
    // The calculation's own total line also holds four numbers, so only what follows the heading
    // may be collected.
    bool inSummary = false;
    for (const std::string &line : linesOf(page)) {
        if (line.find("Rekapitulacija poreza") != std::string::npos)
            inSummary = true;
        else if (inSummary && numbersOf(line).size() == 4)
            rows.push_back(numbersOf(line));
    }
    return rows;
}

// The VAT contained in an amount, to the para.
Decimal vatIn(const Decimal &amount, const Decimal &rate)
{
    // The amount includes the VAT: 14,000.00 at 20 gives 14,000 * 20 / 120 = 2,333.33. Rounding
    // comes once, at the very end.
    return (amount * rate / (Decimal(100) + rate)).round(2);
}

} // namespace

TEST_F(GuiReports, EveryReportOfTheProgramShowsItsValues)
{
    // Two receipts of waiter 01: one paid in cash, one left open for a transfer.
    const std::string o1 = addOrder(1, 1, "01", {{"000001", 1, "2", "150.00"}, {"000014", 1, "1", "850.00"}});
    // The payment matches the order: 2 * 150.00 + 850.00 = 1,150.00, all in cash.
    const std::string r1 = addReceipt(1, 1, "01", {o1}, "1150.00", "0", "0", "0", true);
    const std::string o2 = addOrder(1, 2, "01", {{"000009", 1, "1", "280.00"}, {"000020", 1, "1", "20.00"}});
    // 280.00 + 20.00 is entered as the open amount, which the transfer receipt prints as still to
    // be paid.
    const std::string r2 = addReceipt(1, 2, "01", {o2}, "0", "0", "0", "300.00", true);
    // A document key has twelve characters, such as 001250000001. A wrong one is stopped here,
    // before it turns up as a report without data.
    ASSERT_EQ(r1.size(), 12u);
    ASSERT_EQ(r2.size(), 12u);
    // A fiscal daily report's record.
    ASSERT_TRUE(exec("insert into kasa_dok (kid,objekat,vd,broj,tip,kasir,iznos) values ('001','001','250','000001','D','01',1450);"
                     "insert into kasa_report (kid,dokid,datum,vreme,broj,iznos,gotovina,kartica,t3) values "
                     "('001','001250000001','2024-05-17','23:10:00',17,1450.00,1150.00,300.00,1450.00);"));
    // A goods-received calculation from a supplier and a stock-taking, dated today.
    ASSERT_TRUE(exec(cp852("insert into partneri (sifra,pib,naziv,adresa,mesto) values ('00007','109876543','Pivara Zaječar','Industrijska 3','Zaječar');")
                     + "insert into dokument (kid,objekat,vd,datum,tip,partner,rac_broj,rac_datum,rac_valuta,napomena,owner_id,stt) values "
                     "('001','001','100',current_date,'U','00007','R-55/24',current_date,current_date,'Hitna isporuka','000000',true),"
                     "('001','001','001',current_date,'U',null,'Godisnji popis',current_date,current_date,'','000000',true);"
                     "insert into rpromet (kid,dokid,vd,tip,datum,sifra,ulaz,tarifa,stopa,ncena,ruc,osnovica,pdv,pcena,owner_id,fp) values "
                     "('001','001100000001','100','U',current_date,'000009',10,1,20,150,50,200,40,240,'000000',true),"
                     "('001','001001000001','001','U',current_date,'000005',24,1,20,null,null,183.3333,36.6667,220,'000000',null);"));
    // The stock-taking's first items were deleted: the gap in its item numbers is not printed.
    ASSERT_TRUE(exec("update rpromet set dokstav=dokstav+2 where dokid='001001000001';"));
    // The goods documents are dated by the server's current_date and not by the test's clock, so
    // the stock book's period is asked from the server too.
    const std::string today = query("select to_char(current_date,'YYYY-MM-DD');");
    // The receipts' keys as a list report takes them: each in single quotes, separated by commas.
    const std::string list = "'" + r1 + "','" + r2 + "'";

    // Expected texts follow from the rows above. The calculation's item has quantity 10, so 150,
    // 50, 40 and 240 per unit become 1,500.00, 500.00, 400.00 and 2,400.00. The cash invoice
    // splits 1,150.00 at 20 into 958.33 and 191.67. Its buyer's name contains markup, which has to
    // appear on paper as typed.
    const struct
    {
        ReportCall call;
        // Substrings of the page; their order on the page is not checked.
        std::vector<std::string> wanted;
    } cases[] = {
        {cashInvoiceCall(r1, {"101234567", "<b>Pera & \"Co\"</b>", "Pera", "Glavna 1", "Beograd", "00042"}),
         {"Restoran Kelvora", "GOTOVINSKI RAČUN br. 000001", "<b>Pera & \"Co\"</b>", "Fiskalni isečak br.: 00042",
          "Espresso", "2.000", "300.00", "Ćevapčići 10 kom", "850.00", "UKUPNO ZA NAPLATU 1,150.00",
          "20.00 958.33 191.67 1,150.00", "Gotovina: 1,150.00", "Marko Petrović"}},
        {receiptCall("V", r2), {"RAČUN br. 000002", "Pivo točeno 0,5", "Hleb", "20.00", "Za uplatu: 300.00 din.",
                                "160-0000000012345-67"}},
        {receiptCall("N", r1), {"NEFISKALNI RAČUN br. 000001", "Espresso", "1,150.00", "Ovo nije fiskalni račun."}},
        {receiptCall("D", "001250000001"), {"DNEVNI IZVEŠTAJ br. 17", "17.05.2024 23:10:00", "Gotovina 1,150.00",
                                            "Kartica 300.00", "UKUPNO 1,450.00", "T3 1,450.00"}},
        {receiptListCall(list), {"ZBIRNI RAČUN", "000001", "000002", "Espresso KOM 2.000 150.00 300.00",
                                 "Pivo točeno 0,5", "Ukupno za naplatu: 1,450.00 din. (2 računa)"}},
        {*recapitulationCall({r1, r2}, "17.05.2024 00:00:00", "17.05.2024 23:59:59"),
         {"REKAPITULACIJA PAZARA", "Period: od 17.05.2024 00:00:00 do 17.05.2024 23:59:59",
          "Marko Petrović 2 1,150.00 0.00 0.00 300.00 1,450.00", "UKUPNO 1,450.00", "Hleb"}},
        {ReportCall{"100", "1", {{"DOKID", "001100000001"}}},
         {"KALKULACIJA ROBE br. 000001", "Dobavljač: Pivara Zaječar, PIB 109876543", "R-55/24", "Pivo točeno 0,5", "10.000", "1,500.00",
          "500.00", "400.00", "2,400.00", "Hitna isporuka"}},
        {ReportCall{"001", "1", {{"DOKID", "001001000001"}}},
         {"POPIS ROBE br. 000001", "Godisnji popis", "1 000005 Coca-Cola 0,25", "24.000", "880.00", "5,280.00"}},
        {ReportCall{"LDPU", "1", {{"DATUMOD", today}, {"DATUMDO", today}, {"FP", "1"}, {"PERIOD", "0"}}},
         {"LDPU - KNJIGA", "fiskalni promet", "Espresso", "Ćevapčići 10 kom", "Pivo točeno 0,5",
          "2,800.00", "UKUPNO 580.00 910.00 2,800.00"}},
    };
    // Nothing here stops at the first failure, so one broken report does not hide the others.
    for (const auto &c : cases) {
        const std::string page = show(c.call);
        expectShows(page, c.wanted, c.call.key + "/" + c.call.kind);
    }
    // The stock-taking's item has no fiscal flag: only the whole stock book counts it.
    const std::string all = show(ReportCall{"LDPU", "1", {{"DATUMOD", today}, {"DATUMDO", today}, {"FP", "-1"}, {"PERIOD", "1"}}});
    // FP "-1" selects all turnover. The value is 24 * 220 = 5,280.00.
    expectShows(all, {"sav promet", "Coca-Cola 0,25", "5,280.00"}, "LDPU all");
    // The same article must be absent when only fiscal turnover is asked for, because its flag is
    // null and not true.
    EXPECT_EQ(show(ReportCall{"LDPU", "1", {{"DATUMOD", today}, {"DATUMDO", today}, {"FP", "1"}, {"PERIOD", "0"}}})
                  .find("Coca-Cola"),
              std::string::npos);
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

// Items whose per-unit VAT and margin, kept to four decimals, used to print a para
// off: each row and the tax summary must add up as printed.
TEST_F(GuiReports, GoodsDocumentsAddUpToThePara)
{
    // Per-unit amounts as the item form writes them (kept to four decimals).
    const std::string item = "select kid, dokid, vd, 'U', current_date, sifra, ulaz, 1, stopa, ncena,"
                             " pcena - pcena*stopa/(100+stopa) - ncena, pcena - pcena*stopa/(100+stopa),"
                             " pcena*stopa/(100+stopa), pcena, '000000', true from (values ";
    // Both inserts share this column list, so its order must agree with the select in item.
    const std::string columns = "insert into rpromet (kid,dokid,vd,tip,datum,sifra,ulaz,tarifa,stopa,ncena,ruc,osnovica,"
                                "pdv,pcena,owner_id,fp) ";
    // The ::numeric casts in each first row give the columns their type. Without them the
    // stock-taking's purchase prices, all null, would be taken as text and the arithmetic would
    // fail. Prices such as 99.99 and 333.00 are used because their VAT per unit does not come out
    // in whole paras.
    ASSERT_TRUE(exec("insert into dokument (kid,objekat,vd,datum,tip,rac_broj,rac_datum,rac_valuta,napomena,owner_id,stt)"
                     " values ('001','001','100',current_date,'U','R-1',current_date,current_date,'','000000',true),"
                     " ('001','001','001',current_date,'U','Popis',current_date,current_date,'','000000',true);"
                     + columns + item
                     + "('001','001100000001','100','000009',1::numeric,20::numeric,60.00,99.99),"
                       "('001','001100000001','100','000005',2.5,20,80.00,99.99),"
                       "('001','001100000001','100','000001',1.5,10,55.55,333.00),"
                       "('001','001100000001','100','000014',2,0,30.00,50.00),"
                       "('001','001100000001','100','000020',1,20,6000.00,14000.00)"
                       ") v(kid,dokid,vd,sifra,ulaz,stopa,ncena,pcena);"
                     + columns + item
                     + "('001','001001000001','001','000005',0.75::numeric,20::numeric,null::numeric,333.00),"
                       "('001','001001000001','001','000001',3,20,null,99.99),"
                       "('001','001001000001','001','000014',1.5,10,null,333.00)"
                       ") v(kid,dokid,vd,sifra,ulaz,stopa,ncena,pcena);"));

    // The calculation: quantity, purchase price and value, margin, rate, VAT, sale price and value.
    const std::string kalk = show(ReportCall{"100", "1", {{"DOKID", "001100000001"}}});
    // Eight numbers are read from the end of each row, in the order in which they are unpacked
    // below.
    const std::vector<Numbers> rows = itemRows(kalk, 8);
    ASSERT_EQ(rows.size(), 5u) << kalk;
    // Kept in the order of the printed total line: purchase value, margin, VAT, sale value.
    Numbers sums(4);
    std::map<Decimal, std::pair<Decimal, Decimal>> byRate; // rate: VAT, sale value
    for (const Numbers &r : rows) {
        const Decimal &kol = r[0], &ncena = r[1], &nvred = r[2], &ruc = r[3], &stopa = r[4], &pdv = r[5],
                      &pcena = r[6], &pvred = r[7];
        SCOPED_TRACE(pvred.toString());
        EXPECT_EQ(nvred, (kol * ncena).round(2));
        // Values are recomputed from the printed quantity and price, so a reader with a calculator
        // gets the same figures.
        EXPECT_EQ(pvred, (kol * pcena).round(2));
        // The VAT is taken from the rounded row value and not from the stored amount per unit
        // multiplied by the quantity.
        EXPECT_EQ(pdv, vatIn(pvred, stopa));
        // Since both values and the VAT are fixed by now, the margin has to be what is left;
        // rounding it on its own could miss the sum by a para.
        EXPECT_EQ(nvred + ruc + pdv, pvred);
        sums[0] += nvred;
        sums[1] += ruc;
        sums[2] += pdv;
        sums[3] += pvred;
        // The first item of a rate creates its entry, and the others add to it, so the summary can
        // be checked rate by rate.
        byRate[stopa].first += pdv;
        byRate[stopa].second += pvred;
    }
    // The totals must be the sums of the rounded rows, not rounded sums of exact values.
    EXPECT_EQ(lineAfter(kalk, "UKUPNO"), sums) << kalk;

    const std::vector<Numbers> tax = taxRows(kalk);
    // One summary row for each rate used, here 20, 10 and 0; goods at rate 0 need their row as
    // well.
    ASSERT_EQ(tax.size(), byRate.size()) << kalk;
    Decimal taxPdv, taxIznos;
    for (const Numbers &t : tax) {
        SCOPED_TRACE(t[0].toString());
        EXPECT_EQ(t[1] + t[2], t[3]);
        // The VAT must be the sum of the items' VAT. Working it out again from the total of the
        // rate could differ by a para.
        EXPECT_EQ(t[2], byRate[t[0]].first);
        EXPECT_EQ(t[3], byRate[t[0]].second);
        taxPdv += t[2];
        taxIznos += t[3];
    }
    // Closes the circle: the summary and the item table must arrive at the same VAT and sale
    // value.
    EXPECT_EQ(taxPdv, sums[2]);
    EXPECT_EQ(taxIznos, sums[3]);
    // The line of the complaint: 6,000.00 + 5,666.67 + 2,333.33 = 14,000.00.
    expectShows(kalk, {"6,000.00 5,666.67 20.00 2,333.33 14,000.00 14,000.00"}, "kalkulacija");

    // The stock-taking: quantity, price, rate, VAT and value.
    const std::string popis = show(ReportCall{"001", "1", {{"DOKID", "001001000001"}}});
    // Five numbers this time, since a stock-taking prints no purchase price and no margin.
    const std::vector<Numbers> counted = itemRows(popis, 5);
    ASSERT_EQ(counted.size(), 3u) << popis;
    Numbers totals(2);
    for (const Numbers &r : counted) {
        SCOPED_TRACE(r[4].toString());
        EXPECT_EQ(r[4], (r[0] * r[1]).round(2));
        // For 1.5 pieces at 333.00 and rate 10 the value is 499.50, and the VAT in it is 499.50 *
        // 10 / 110 = 45.41.
        EXPECT_EQ(r[3], vatIn(r[4], r[2]));
        totals[0] += r[3];
        totals[1] += r[4];
    }
    EXPECT_EQ(lineAfter(popis, "UKUPNO"), totals) << popis;
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

// The calculation screen shows what is printed: each row's values and the footers,
// which are the sums of the rows shown, on lines whose products are not whole paras.
TEST_F(GuiReports, TheCalculationScreenShowsWhatIsPrinted)
{
    // The quantities and prices give products with more than two decimals, for example 0.333 *
    // 1234.56 = 411.10848, shown as 411.11. A footer that added the exact products could then
    // differ from the rows on the screen.
    ASSERT_TRUE(exec("insert into dokument (kid,objekat,vd,datum,tip,rac_broj,rac_datum,rac_valuta,napomena,owner_id,stt)"
                     " values ('001','001','100',current_date,'U','R-1',current_date,current_date,'','000000',true);"
                     "insert into rpromet (kid,dokid,vd,tip,datum,sifra,ulaz,tarifa,stopa,ncena,ruc,osnovica,pdv,pcena,"
                     "owner_id,fp) select '001', '001100000001', '100', 'U', current_date, sifra, ulaz, 1, stopa, ncena,"
                     " pcena - pcena*stopa/(100+stopa) - ncena, pcena - pcena*stopa/(100+stopa),"
                     " pcena*stopa/(100+stopa), pcena, '000000', true from (values "
                     "('000009', 7::numeric, 10::numeric, 123.45::numeric, 171.99::numeric),"
                     "('000005', 3, 20, 0.07, 0.13),"
                     "('000001', 1.5, 10, 999.99, 1499.99),"
                     "('000014', 0.333, 20, 1234.56, 1851.83),"
                     "('000020', 11, 20, 33.33, 49.97)) v(sifra, ulaz, stopa, ncena, pcena);"));

    // This order is used for the screen's cells, the footers and the numbers picked from the
    // print, so all three must change together.
    const std::vector<std::string> names = {"nvred", "ruc", "pdv", "pvred"};
    TDokKalk screen;
    // The document type and its name are set before Create, which already fills the item grid
    // checked below.
    screen.Vd = "100";
    screen.VdNaziv = "Kalkulacija robe";
    screen.Create();
    std::map<std::string, int> at;
    // Maps each column name to its position counted from 1; the model below counts from 0, hence
    // the - 1.
    for (int c = 1; c <= screen.BrwStv->columnCount(); ++c)
        at[screen.BrwStv->column(c).name] = c;
    const QAbstractItemModel *model = screen.BrwStv->view()->model();
    ASSERT_EQ(model->rowCount(), 5);
    std::vector<Numbers> shown;
    Numbers sums(4);
    for (int row = 0; row < 5; ++row) {
        Numbers values;
        for (size_t i = 0; i < names.size(); ++i) {
            const QModelIndex cell = model->index(row, at[names[i]] - 1);
            // Takes the text the user sees and not the stored value behind it. A cell without a
            // number makes at() throw, so an empty column cannot pass as zero.
            values.push_back(numbersOf(model->data(cell, Qt::DisplayRole).toString().toStdString()).at(0));
            sums[i] += values.back();
        }
        shown.push_back(values);
    }
    Numbers footers;
    for (const std::string &name : names)
        footers.push_back(numbersOf(test::footer(*screen.BrwStv, name)).at(0));
    // The footers must equal the sums of the values as displayed.
    EXPECT_EQ(footers, sums);
    screen.Destroy();

    // Printed: quantity, purchase price and value, margin, rate, VAT, sale price and value.
    const std::string kalk = show(ReportCall{"100", "1", {{"DOKID", "001100000001"}}});
    std::vector<Numbers> printed;
    // Of the eight printed numbers these are purchase value, margin, VAT and sale value, in the
    // order of names. The comparison below also requires the screen and the print to list the
    // items in the same order.
    for (const Numbers &r : itemRows(kalk, 8))
        printed.push_back({r[2], r[3], r[5], r[7]});
    EXPECT_EQ(shown, printed) << kalk;
    EXPECT_EQ(lineAfter(kalk, "UKUPNO"), footers) << kalk;
}

TEST_F(GuiReports, ReprintWithATypedBuyerPrintsTheBuyerInItsPlaces)
{
    const std::string order = addOrder(1, 1, "01", {{"000001", 1, "2", "150.00"}});
    const std::string receipt = addReceipt(1, 1, "01", {order}, "300.00", "0", "0", "0", true);
    // The review opens on the current day of the test's clock, so the receipt is moved to that day
    // to be listed.
    ASSERT_TRUE(exec("update kasa_dok set datum='2024-05-17 12:00:00' where dokid='" + receipt + "';"));
    TRacuni review;
    review.Create();
    // With no receipt in the list, Print returns without opening the dialog, and the handler below
    // would never run.
    ASSERT_FALSE(review.DsDok->Empty());

    // Typed straight into the buyer's fields, the list mode left as it opened.
    bool fieldsUsable = false;
    test::whenShown<TGotovinski>([&](TGotovinski &dialog) {
        // Read before typing. It remains false if the dialog never opens, so the check after Print
        // covers that case too.
        fieldsUsable = dialog.ChkTip->isChecked() && dialog.GrpPodaci->isEnabled();
        // Keys to a disabled field go nowhere.
        const auto typeInto = [](QLineEdit *edit, const std::string &text) {
            // Keys are sent one at a time because setText would fill even a disabled field and
            // hide the problem. The cast keeps a character from becoming a negative key code.
            for (char c : text)
                test::pressKey(edit, static_cast<unsigned char>(c));
        };
        typeInto(dialog.EdtNaziv, "Kafana Zora doo");
        typeInto(dialog.EdtPib, "104455667");
        typeInto(dialog.EdtAdresa, "Dunavska 7");
        typeInto(dialog.EdtMesto, "Novi Sad");
        typeInto(dialog.EdtIsecak, "0077");
        dialog.BtnPrint->click();
    });
    // The viewer is not replaced in this fixture, so the call goes through the real report, and
    // the page's text is ready when Print returns.
    review.Print();

    EXPECT_TRUE(fieldsUsable);
    expectShows(text, {"GOTOVINSKI RAČUN", "Kupac: Kafana Zora doo", "Adresa: Dunavska 7, Novi Sad",
                       "PIB kupca: 104455667", "Fiskalni isečak br.: 0077"},
                "cash invoice");
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(GuiReports, FailuresAreShownAsTheirOwnBoxes)
{
    // In a definition, "data x" opens a query named x, "page" opens the layout, and each block is
    // closed by "end". This one reads a table that does not exist.
    define("LOSE", "data x\nselect nema from nigde\nend\npage\nend\n");
    // Advancing a sequence is a write, though it looks like a plain select.
    define("PISE", "data x\nselect nextval('artikli_oid_seq') as n\nend\npage\n{x.n}\nend\n");
    // Here the delete hides inside a with clause. The server must refuse it, since the statement
    // as a whole begins and ends like a query.
    define("BRISE", "data x\nwith d as (delete from artikli returning 1) select count(*) as n from d\nend\npage\nend\n");
    define("LOSPARAM", "param D date\ndata x\nselect $D as d\nend\npage\nend\n");
    // The page is never closed, so this report fails while its definition is read and before any
    // query is sent.
    define("DEF", "page\n");

    // An empty or blank code has its own message. A code containing a quote, or a known code with
    // the wrong kind, is simply not found and causes no SQL error. Failures in a query name the
    // query, "Upit x", above the server's text, and 17.13.2024 is refused because there is no
    // month 13.
    const struct
    {
        ReportCall call;
        std::string box;
    } cases[] = {
        {{"", "", {}}, "BOX Greska: Nevalidno zadat naziv izvestaja."},
        {{"   ", "1", {}}, "BOX Greska: Nevalidno zadat naziv izvestaja."},
        {{"NEMA", "1", {}}, "BOX Greska: Trazeni izvestaj nepostoji."},
        {{"O'NEMA", "1'", {}}, "BOX Greska: Trazeni izvestaj nepostoji."},
        {{"LOSE", "", {}}, "BOX Greska: Trazeni izvestaj nepostoji."},
        {{"LOSE", "1", {}}, "BOX Greska: Greska pri izvrsavanju reporta !\r\nUpit x\r\nERROR:  relation \"nigde\" does not exist"},
        {{"PISE", "1", {}}, "BOX Greska: Greska pri izvrsavanju reporta !\r\nUpit x\r\n"
                            "ERROR:  cannot execute nextval() in a read-only transaction"},
        {{"BRISE", "1", {}}, "BOX Greska: Greska pri izvrsavanju reporta !\r\nUpit x\r\n"
                             "ERROR:  cannot execute SELECT in a read-only transaction"},
        {{"LOSPARAM", "1", {{"D", "17.13.2024"}}}, "BOX Greska: Greska pri izvrsavanju reporta !\r\nUpit x\r\n"
                                                   "D: Vrednost \"17.13.2024\" nije datum."},
        {{"DEF", "1", {}}, "BOX Greska: Greska pri izvrsavanju reporta !\r\nDefinicija\r\nRed 1: nedostaje \"end\"."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(show(c.call), c.box) << c.call.key;
    // All articles are still there, so the delete had no effect.
    EXPECT_EQ(articles(), 21);
    // None of the failures produced a page.
    EXPECT_EQ(shown, 0);

    // A blank code never reaches the database.
    setOPg(nullptr);
    // With no connection set, the answer is still the message about the code, so the code is
    // checked first.
    EXPECT_EQ(show({" ", "", {}}), "BOX Greska: Nevalidno zadat naziv izvestaja.");
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
    // The connection goes back before the fixture is taken down.
    setOPg(pg);
}

TEST_F(GuiReports, ValuesPrintLiterallyAndCannotChangeAQuery)
{
    // NAZIV is printed twice, once by way of the query and once straight from the parameter,
    // because the two take different routes to the page. KORISNIK and POSLSHEMA are not declared
    // or passed; the program supplies them.
    define("ECHO", "param NAZIV text\nparam LISTA list\n"
                   "data x\nselect $NAZIV as naziv, cardinality($LISTA) as n\nend\n"
                   "page\n<p>[{x.naziv}] [{$NAZIV}] {x.n} {$KORISNIK} {$POSLSHEMA}</p>\nend\n");
    // Tries to leave a quoted SQL text, comment out the rest and bring markup onto the page, all
    // in one value.
    const std::string evil = "'); delete from artikli; -- <b>x</b> & \"y\"";
    // In the list a doubled quote stands for a quote inside an element. There are thus two
    // elements, "a');delete from artikli;--" and "b", and the page must print the count 2.
    const std::string page = show({"ECHO", "1", {{"NAZIV", evil}, {"LISTA", "'a'');delete from artikli;--','b'"}}});
    expectShows(page, {"[" + evil + "] [" + evil + "] 2 01 posl"}, "echo");
    EXPECT_EQ(articles(), 21);
    // A list that is not a list of quoted texts is refused before any query.
    EXPECT_NE(show({"ECHO", "1", {{"LISTA", "'a') or (true"}}}).find("Lista nije ispravno zadata."), std::string::npos);
    // The title is the report's name from the table. The refused call never reached the presenter,
    // so the title is still that of the first one.
    EXPECT_EQ(title, "Proba");
}

TEST_F(GuiReports, SlowQueriesTimeOutOrAreCancelled)
{
    define("SPORO", "data x\nselect pg_sleep(5)\nend\npage\nend\n");
    // 200 milliseconds against a query of five seconds, so the limit is certain to be hit first.
    setReportStatementTimeout(200);
    EXPECT_EQ(show({"SPORO", "1", {}}),
              "BOX Greska: Greska pri izvrsavanju reporta !\r\nUpit x\r\nERROR:  canceling statement due to statement timeout");

    // Raised again so that the query below cannot be ended by the limit before it is cancelled.
    setReportStatementTimeout(60000);
    std::string error;
    // The definition is parsed and computed without the viewer, because the test has to supply its
    // own callback for going on or cancelling.
    const std::optional<ReportDefinition> def = parseReportDefinition("data x\nselect pg_sleep(5)\nend\npage\nend\n", error);
    ASSERT_TRUE(def);
    // Cancelled once the server is seen running the slow query.
    const std::string sleeping = "select count(*) from pg_stat_activity where application_name='kelvora-izvestaj'"
                                 " and datname=current_database() and state='active' and query like '%pg_sleep%';";
    int asked = 0;
    int askedWhenSleeping = 0;
    // The callback is asked again and again while the query runs; true means go on and false means
    // cancel. It looks through the test's own connection, since the report runs on a separate one.
    // Waiting until the query is seen as active keeps the cancel from arriving before there is
    // anything to stop.
    const ReportOutcome outcome = computeReport("x", *def, {}, [&] {
        ++asked;
        if (askedWhenSleeping == 0 && query(sleeping) == "1")
            askedWhenSleeping = asked;
        return askedWhenSleeping == 0;
    });
    EXPECT_EQ(outcome.status, ReportOutcome::Cancelled);
    // askedWhenSleeping holds the number of the call that answered false, so equal numbers mean it
    // was the last.
    EXPECT_EQ(asked, askedWhenSleeping) << "not asked again once cancelled";
    // The server stopped the query on the request, not at its end or on a time limit.
    EXPECT_EQ(outcome.operation, "Upit x");
    // The server words a cancel on request differently from a statement timeout, which proves
    // which of the two took place.
    EXPECT_EQ(outcome.description, "ERROR:  canceling statement due to user request");
    // The program's own connection is untouched by the report's, and the report's is
    // closed: its server process leaves a moment after the close. Other tests side by
    // side run reports on databases of their own.
    const std::string reportSessions = "select count(*) from pg_stat_activity where application_name='kelvora-izvestaj'"
                                       " and datname=current_database();";
    // One that never leaves is caught by the test's own time limit.
    while (query(reportSessions) != "0")
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(GuiReports, MasterDatabaseThatCannotBeReachedGivesNothing)
{
    // A host that begins with a slash is a directory for a local socket to PostgreSQL's client
    // library. The directory does not exist, so the connection fails at once and without any
    // network.
    SysPos()->set("Master_Host", "/nonexistent/kelvora ");
    SysPos()->set("Master_Db", "kasa");
    SysPos()->set("Master_User", "tovik");
    SysPos()->set("Master_Pass", "tajna");
    EXPECT_EQ(REMOTECONNECT(), nullptr);
    // The failure is reported only by the null result; neither the prompt nor a message box may
    // appear.
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
    // The attempt must leave the program's main connection open and usable.
    EXPECT_TRUE(pg->Connected());
    EXPECT_EQ(query("select 1;"), "1");
}

TEST_F(GuiReports, PreviewSavesThePageAsPdf)
{
    define("ECHO", "param NAZIV text\npage\n<h1>{$NAZIV}</h1>\nend\n");
    // Without a presenter the viewer opens its real preview window.
    setReportPresenter(nullptr);
    // Named without an extension; the export has to add ".pdf", as the last check expects.
    const QString file = dir.filePath("izvestaj");
    // The answer to the file prompt is prepared now, because the prompt comes up while VIEWREPORT
    // is still running.
    answers.chooseFile(file.toStdString());
    bool seen = false;
    // VIEWREPORT blocks in the preview's own event loop, so only a timer running inside that loop
    // can operate the window.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // There may be no modal window yet, or a different one; the cast then gives null and the
        // next tick tries again.
        auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!preview || !preview->isVisible())
            return;
        // Stopped before the export, so that a further tick cannot start the same steps twice.
        poll.stop();
        seen = true;
        EXPECT_EQ(preview->windowTitle().toStdString(), "Proba");
        auto *pdf = preview->findChild<QAction *>("pdfExport");
        // EXPECT and not ASSERT, because the lambda has to reach reject() below or the preview
        // would stay open.
        EXPECT_NE(pdf, nullptr);
        if (pdf)
            pdf->trigger();
        preview->reject();
    });
    poll.start();
    // A watchdog, so that a preview left open fails instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    // Fifteen seconds. If this closes the window, seen is still false and the test fails.
    watchdog.start(15000);
    // The markup belongs to the value and not to the definition, so it must show up in the saved
    // file as plain characters.
    VIEWREPORT(nullptr, {"ECHO", "1", {{"NAZIV", "Sve je <u>u redu</u>"}}});
    EXPECT_TRUE(seen);
    // Guards last(), which needs at least one recorded answer.
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.last().kind, gui::ScriptedPrompt::Kind::SaveFile);
    EXPECT_NE(pdfText(file + ".pdf").find("Sve je <u>u redu</u>"), std::string::npos);
}
