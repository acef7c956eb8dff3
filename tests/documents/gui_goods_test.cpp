// The goods-received calculations, the stock-takings and the stock book over a
// copy of the demo database, offscreen: client 001, outlet 001, the clock at
// 17.05.2024 14:30:05. Forms are filled through their editors, questions
// answered by a script, report calls recorded.

#include "documents/goods_document.h"
#include "documents/stock_book.h"

#include "core/codepage.h"
#include "dravlink/tpgtable.h"
#include "grid/dialog_edit.h"
#include "grid/dsbrowse.h"
#include "grid/numselect.h"
#include "grid/qryselect.h"
#include "grid/selselect.h"
#include "grid/strselect.h"
#include "gui/arlistbox.h"
#include "gui/date_picker.h"
#include "gui/dslistbox.h"
#include "gui/edit_string.h"
#include "gui/gui_harness.h"
#include "gui/keys.h"
#include "gui/scripted_prompt.h"
#include "gui/text.h"
#include "gui/form_controls.h"
#include "waiter/settle_test_session.h"
#include "documents_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using test::column;
using test::footer;
using test::whenShown;
using test::whenModal;
using test::pressKey;

namespace {

// Titles are compared in code page 852, the encoding of the program's own texts.
std::string title(const QWidget &window)
{
    return gui::qStringToCp852(window.windowTitle());
}

// The item form's fields, filled as the user would.
void chooseArticle(grid::TDialogEdit &form, const char *code)
{
    auto *article = dynamic_cast<grid::TSelSelect *>(form.Item(1));
    ASSERT_NE(article, nullptr);
    article->SetData(code);
    article->FocusOut();
}

// Field numbers depend on the form. In a calculation 3 is the quantity, 4 the purchase price and 5
// the selling price; in a stock-taking 3 is the quantity and 4 the selling price.
void setNumber(grid::TDialogEdit &form, int field, const char *value)
{
    auto *number = dynamic_cast<grid::TNumSelect *>(form.Item(field));
    ASSERT_NE(number, nullptr);
    number->SetData(Value(Decimal::parse(value)));
}

// Gives the value as displayed, so a price typed as 120 is compared as "120.00".
std::string numberShown(grid::TDialogEdit &form, int field)
{
    return grid::TDialogEdit::editorData(form.Item(field)).toDisplay();
}

// The editor of field 2 yields a whole row; Sifra is the code of the rate, 1 for instance, not its
// percentage, which is 20 there.
std::string rateChosen(grid::TDialogEdit &form)
{
    return grid::TDialogEdit::editorData(form.Item(2)).get("Sifra").toDisplay();
}

// Every test starts from the session's database with two suppliers added, scripted answers and an
// empty list of report calls.
class GuiGoods : public test::SettleSession
{
protected:
    void SetUp() override
    {
        test::SettleSession::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The recorder captures this fixture, so the earlier viewer is kept and put back in
        // TearDown before the fixture is gone.
        previousViewer = setReportViewer([this](QWidget *, const ReportCall &call) { reports.push_back(call); });
        // Codes and names run in opposite order, so a supplier list sorted by name can be told
        // from one sorted by code.
        ASSERT_TRUE(exec("insert into partneri (sifra,naziv) values ('00001','Zeta dobavljac'),"
                         " ('00002','Alfa dobavljac');"));
    }

    void TearDown() override
    {
        setReportViewer(previousViewer);
        test::SettleSession::TearDown();
    }

    // A header written as another workstation would; its key.
    std::string header(const char *vd, const char *broj, bool stt, const char *datum = "2024-05-17",
                       const char *partner = nullptr)
    {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. Without a
        // partner the column gets null, and the invoice number is derived from broj, R-000001 for
        // 000001.
        EXPECT_TRUE(exec(std::string("insert into dokument (kid,objekat,vd,broj,datum,tip,partner,rac_broj,owner_id,stt)"
                                     " values ('001','001','") + vd + "','" + broj + "','" + datum + "','U',"
                         + (partner ? "'" + std::string(partner) + "'" : "null") + ",'R-" + broj + "','000000',"
                         + (stt ? "true" : "false") + ");"));
        // The same key the database forms: outlet, document kind and number, so "100" and "000001"
        // give 001100000001.
        return std::string("001") + vd + broj;
    }

    // fp is pasted in as SQL, so it may be true, false or null. The document kind is cut out of
    // the key: characters 4 to 6 of 001100000001 are 100. The price is split at a rate of 20
    // percent, 120 into a base of 100 and a VAT of 20.
    void item(const std::string &dokid, const char *sifra, const char *ulaz, const char *pcena, const char *datum,
              const char *fp)
    {
        EXPECT_TRUE(exec("insert into rpromet (kid,dokid,vd,tip,datum,sifra,ulaz,tarifa,stopa,ncena,ruc,osnovica,"
                         "pdv,pcena,owner_id,fp) values ('001','" + dokid + "','" + dokid.substr(3, 3) + "','U','"
                         + datum + "','" + sifra + "'," + ulaz + ",1,20,0,0," + pcena + "/1.2," + pcena + "/6,"
                         + pcena + ",'000000'," + fp + ");"));
    }

    // Kind and name are set first so that they are in place when Create builds the window and its
    // list.
    template <class Screen>
    void open(Screen &screen, const char *vd, const char *naziv)
    {
        screen.Vd = vd;
        screen.VdNaziv = naziv;
        screen.Create();
        screen.show();
    }

    // Attached to expectations as their failure text, so that an unexpected question or message
    // box can be read in the test's output.
    std::string shownPrompts() const
    {
        std::string all;
        for (const auto &c : prompts.calls())
            all += c.title + ": " + c.text + "\n";
        return all + shownBoxes();
    }

    gui::ScriptedPrompt prompts;
    gui::ScopedPrompt usePrompts{prompts};
    test::ModalWatchdog watchdog{60};
    std::vector<ReportCall> reports;
    ReportViewer previousViewer;
};

// Follows one list through five entries in a row; each number expected depends on the headers
// saved before it.
TEST_F(GuiGoods, CalculationsAreNumberedAndANewOneIsListedAlone)
{
    TDokKalk screen;
    open(screen, "100", "Kalkulacija robe");
    EXPECT_EQ(title(screen), "Kalkulacija robe");
    EXPECT_EQ(screen.DsDok->RowCount(), 0);
    // With no header there are no items, and the footers must still show zeros instead of staying
    // blank.
    for (const char *c : {"nvred", "ruc", "pdv", "pvred"})
        EXPECT_EQ(footer(*screen.BrwStv, c), "0.00") << c;
    EXPECT_EQ(screen.BrwDok->leftFrozen(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(screen.BrwStv->leftFrozen(), (std::vector<int>{1, 2, 3}));
    // The date filter starts a week before the clock: the 17th less seven days is the 10th.
    EXPECT_EQ(screen.EdtDatumOd->GetData().toDate(), dravlink::Date::fromYmd(2024, 5, 10));
    EXPECT_EQ(screen.EdtPartner->GetData().toText(), "00002"); // first by name
    // Without a current header there is no document to print, so the viewer must not be called.
    screen.Report();
    EXPECT_TRUE(reports.empty());

    // The first one: 000001 under the key the database forms.
    std::string formTitle;
    bool ticked = false;
    // The reaction is set up before DokAdd, because DokAdd returns only once the form is closed.
    // What is to be checked is copied out, as the form is gone by then.
    whenShown<grid::TDialogEdit>([&](grid::TDialogEdit &f) {
        formTitle = f.Title();
        ticked = qobject_cast<QCheckBox *>(f.Item(7))->isChecked();
        dynamic_cast<grid::TSelSelect *>(f.Item(1))->SetData("00001");
        // The blanks in front of the number are typed on purpose: the stored value begins with
        // R-15 and is padded to 15 characters.
        dynamic_cast<grid::TStrSelect *>(f.Item(3))->SetData(Value("  R-15"));
        f.BtnOk->click();
    });
    screen.DokAdd();
    EXPECT_EQ(formTitle, "Kalkulacija:[hdr.UNOS] <000001>");
    EXPECT_TRUE(ticked);
    EXPECT_EQ(query("select dokid, broj, objekat, vd, tip, partner, rac_broj, owner_id, stt, datum from dokument;"),
              "001100000001|000001|001|100|U|00001|R-15           |000000|t|2024-05-17");
    EXPECT_EQ(column(*screen.DsDok, "broj"), (std::vector<std::string>{"000001"}));
    // After saving, the query's lower number bound is the new number, which is how the list comes
    // to show that header alone.
    EXPECT_EQ(screen.QryDok->GetNoIVar("BrojOd").toText(), "000001");

    // Up to 000009 saved elsewhere; the next one is 000010, saved with its
    // status cleared: the list shows it alone among the headers without status.
    for (const char *broj : {"000002", "000003", "000004", "000005", "000006", "000007", "000008", "000009"})
        header("100", broj, true);
    // Counting up from 000009 has to carry into the next digit and keep the six places.
    whenShown<grid::TDialogEdit>([&](grid::TDialogEdit &f) {
        formTitle = f.Title();
        qobject_cast<QCheckBox *>(f.Item(7))->setChecked(false);
        f.BtnOk->click();
    });
    screen.DokAdd();
    EXPECT_EQ(formTitle, "Kalkulacija:[hdr.UNOS] <000010>");
    EXPECT_EQ(column(*screen.DsDok, "dokid"), (std::vector<std::string>{"001100000010"}));
    // The query's status follows the saved header. Had it stayed at 1, the header just entered
    // would be missing from its own list.
    EXPECT_EQ(screen.QryDok->GetNoIVar("Status").toInt(), 0);
    EXPECT_EQ(title(screen), "(N) Kalkulacija robe");
    // No supplier was chosen this time, and that is stored as null, not as an empty code.
    EXPECT_EQ(query("select partner is null, stt from dokument where broj='000010';"), "t|f");

    // Another workstation saves 000011 while the form is open: this one takes
    // the number free when it is saved.
    whenShown<grid::TDialogEdit>([&](grid::TDialogEdit &f) {
        formTitle = f.Title();
        // Written after the title was formed with 000011, so the number shown is already taken
        // when "Ok" is clicked.
        header("100", "000011", false);
        f.BtnOk->click();
    });
    screen.DokAdd();
    EXPECT_EQ(formTitle, "Kalkulacija:[hdr.UNOS] <000011>");
    EXPECT_EQ(column(*screen.DsDok, "broj"), (std::vector<std::string>{"000012"}));
    EXPECT_EQ(query("select string_agg(broj, ',' order by broj) from dokument where broj > '000009';"),
              "000010,000011,000012");

    // Cancelled: nothing written.
    whenShown<grid::TDialogEdit>([](grid::TDialogEdit &f) { f.BtnOdustani->click(); });
    screen.DokAdd();
    // One header from the first entry, eight from elsewhere, then 000010, 000011 and 000012 make
    // twelve.
    EXPECT_EQ(query("select count(*) from dokument;"), "12");
    EXPECT_TRUE(prompts.empty()) << shownPrompts();
    EXPECT_TRUE(boxes->messages().empty()) << shownPrompts();
}

// Here the number is still free when it is read and is lost during the insert itself. The trigger
// fires before this station's row is stored and commits a rival 000002 over dblink, so the insert
// then meets an existing key and must be tried again. The rival row carries 000002 too; the
// condition on session_user is what keeps it from setting the trigger off once more.
TEST_F(GuiGoods, ANumberTakenBetweenReadingAndWritingGoesToTheNextFree)
{
    header("100", "000001", true);
    // Another workstation saves 000002 at the moment this one writes it: its
    // own committed insert, through a second connection.
    ASSERT_TRUE(db->exec("create function public.other_station() returns trigger language plpgsql"
                         " security definer as $$ begin"
                         " if session_user = 'tovik' and new.broj = '000002' then"
                         " perform dblink_exec('" + db->conninfo() + "', 'insert into dokument"
                         " (kid,objekat,vd,broj,tip,owner_id,stt) values"
                         " (''001'',''001'',''100'',''000002'',''U'',''000000'',true)');"
                         " end if; return new; end $$;"
                         "create trigger other_station before insert on dokument"
                         " for each row execute function public.other_station();"));
    TDokKalk screen;
    open(screen, "100", "Kalkulacija robe");
    std::string formTitle;
    whenShown<grid::TDialogEdit>([&](grid::TDialogEdit &f) {
        formTitle = f.Title();
        dynamic_cast<grid::TStrSelect *>(f.Item(3))->SetData(Value("R-77"));
        f.BtnOk->click();
    });
    screen.DokAdd();
    // The title keeps the number that was read at opening; only saving settles the final one.
    EXPECT_EQ(formTitle, "Kalkulacija:[hdr.UNOS] <000002>");
    // The row without an invoice number is the rival's. R-77 under 000003 shows that the entered
    // values survive the second attempt.
    EXPECT_EQ(query("select broj, rac_broj from dokument order by broj;"),
              "000001|R-000001       \n000002|\n000003|R-77           ");
    EXPECT_EQ(column(*screen.DsDok, "broj"), (std::vector<std::string>{"000003"}));
    EXPECT_TRUE(boxes->messages().empty()) << shownPrompts();
}

// The footers are kept by adding and subtracting items, so the test compares them with hand-worked
// sums and with a fresh read of the items.
TEST_F(GuiGoods, CalculationItemsKeepTheTotals)
{
    const std::string dokid = header("100", "000001", true);
    TDokKalk screen;
    open(screen, "100", "Kalkulacija robe");
    ASSERT_EQ(screen.DsDok->RowCount(), 1);

    // The article fills rate and price; a typed price survives passing the
    // article field again.
    std::string formTitle, rate, priceAfterArticle, priceKept;
    whenShown<grid::TDialogEdit>([&](grid::TDialogEdit &f) {
        formTitle = f.Title();
        chooseArticle(f, "000005");
        rate = rateChosen(f);
        priceAfterArticle = numberShown(f, 5);
        setNumber(f, 5, "120");
        // Leaves the article field a second time with the same article; the price of 220 must not
        // replace the 120 typed meanwhile.
        dynamic_cast<grid::TSelSelect *>(f.Item(1))->FocusOut();
        priceKept = numberShown(f, 5);
        setNumber(f, 3, "3");
        setNumber(f, 4, "80");
        f.BtnOk->click();
    });
    screen.StvAdd();
    EXPECT_EQ(formTitle, "Kalkulacija:[bdy.UNOS] <1>");
    EXPECT_EQ(rate, "1");
    EXPECT_EQ(priceAfterArticle, "220.00");
    EXPECT_EQ(priceKept, "120.00");
    // From a price of 120 at 20 percent: base 120 / 1.2 = 100, VAT 20, and margin 100 - 80 = 20.
    // These are stored per unit, not multiplied by the quantity.
    EXPECT_EQ(query("select dokid, dokstav, vd, tip, datum, sifra, ulaz, tarifa, stopa, ncena, ruc, osnovica, pdv,"
                    " pcena, owner_id, fp from rpromet;"),
              dokid + "|1|100|U|2024-05-17|000005|3.000|1|20.00|80.0000|20.0000|100.0000|20.0000|120.0000|000000|t");
    // Each footer is quantity times unit value: 3 x 80 = 240, 3 x 20 = 60 for both margin and VAT,
    // and 3 x 120 = 360.
    EXPECT_EQ(footer(*screen.BrwStv, "nvred"), "240.00");
    EXPECT_EQ(footer(*screen.BrwStv, "ruc"), "60.00");
    EXPECT_EQ(footer(*screen.BrwStv, "pdv"), "60.00");
    EXPECT_EQ(footer(*screen.BrwStv, "pvred"), "360.00");

    // "Ok" waits for a rate and an article; an unrounded VAT is summed as stored.
    std::vector<int> stillRunning;
    whenShown<grid::TDialogEdit>([&](grid::TDialogEdit &f) {
        formTitle = f.Title();
        f.BtnOk->click();
        // A result of 0 means that the form is still running, so "Ok" was turned down.
        stillRunning.push_back(f.ModalResult());
        chooseArticle(f, "000006");
        // Code 7 leaves the form without a chosen rate, so the second "Ok" gets past the article
        // and stops at the rate.
        dynamic_cast<grid::TQrySelect *>(f.Item(2))->SetData(Value(7), false);
        f.BtnOk->click();
        stillRunning.push_back(f.ModalResult());
        dynamic_cast<grid::TQrySelect *>(f.Item(2))->SetData(Value(1), false);
        setNumber(f, 3, "1");
        setNumber(f, 4, "100");
        setNumber(f, 5, "220");
        f.BtnOk->click();
    });
    screen.StvAdd();
    EXPECT_EQ(formTitle, "Kalkulacija:[bdy.UNOS] <2>");
    EXPECT_EQ(stillRunning, (std::vector<int>{0, 0}));
    ASSERT_EQ(prompts.calls().size(), 2u);
    EXPECT_EQ(prompts.calls()[0].text, "Izaberite artikal.");
    EXPECT_EQ(prompts.calls()[1].text, "Izaberite tarifu.");
    // The second item has a base of 220 / 1.2 = 183.3333, a VAT of 36.6667 and a margin of
    // 83.3333. Added to the first: 240 + 100 = 340, 60 + 83.3333 = 143.33, 60 + 36.6667 = 96.67
    // and 360 + 220 = 580.
    const std::vector<std::string> shown = {footer(*screen.BrwStv, "nvred"), footer(*screen.BrwStv, "ruc"),
                                            footer(*screen.BrwStv, "pdv"), footer(*screen.BrwStv, "pvred")};
    EXPECT_EQ(shown, (std::vector<std::string>{"340.00", "143.33", "96.67", "580.00"}));
    // DokDet reads the items again, so the footers afterwards come from the stored rows; they must
    // equal the running totals copied just before.
    screen.DokDet();
    EXPECT_EQ(shown, (std::vector<std::string>{footer(*screen.BrwStv, "nvred"), footer(*screen.BrwStv, "ruc"),
                                               footer(*screen.BrwStv, "pdv"), footer(*screen.BrwStv, "pvred")}));

    // A change moves the totals by the new less the old values; a quantity of
    // three decimals survives an untouched "Ok".
    ASSERT_TRUE(exec("update rpromet set ulaz=1.235 where dokstav=2;"));
    // The quantity was changed behind the screen's back. Without this read the old values
    // subtracted by the next change would not be those in the database.
    screen.DokDet();
    screen.DsStv->GoTo(2);
    whenShown<grid::TDialogEdit>([&](grid::TDialogEdit &f) {
        formTitle = f.Title();
        rate = rateChosen(f);
        f.BtnOk->click();
    });
    screen.StvUpd();
    EXPECT_EQ(formTitle, "Kalkulacija:[bdy.ISPR] <2>");
    EXPECT_EQ(rate, "1");
    // The form must hand back 1.235 and not a quantity rounded to two places.
    EXPECT_EQ(query("select ulaz from rpromet where dokstav=2;"), "1.235");

    screen.DsStv->GoTo(1);
    whenShown<grid::TDialogEdit>([&](grid::TDialogEdit &f) {
        setNumber(f, 3, "5");
        f.BtnOk->click();
    });
    screen.StvUpd();
    EXPECT_EQ(query("select ulaz, pcena from rpromet where dokstav=1;"), "5.000|120.0000");
    // Item 1 now gives 5 x 80 = 400 and item 2 gives 1.235 x 100 = 123.5.
    EXPECT_EQ(screen.NVred, Decimal::parse("400") + Decimal::parse("123.5"));
    // 5 x 120 = 600 and 1.235 x 220 = 271.70.
    EXPECT_EQ(footer(*screen.BrwStv, "pvred"), "871.70");

    // Delete: "Ne" keeps the item, "Da" removes it and lowers the totals.
    prompts.answer("Ne");
    // The current row is still item 1, the one just changed, so that is the item the question is
    // about.
    screen.StvDel();
    EXPECT_EQ(query("select count(*) from rpromet;"), "2");
    prompts.answer("Da");
    screen.StvDel();
    EXPECT_EQ(query("select dokstav from rpromet;"), "2");
    // Only item 2's 123.5 is left after 400 has been taken off.
    EXPECT_EQ(footer(*screen.BrwStv, "nvred"), "123.50");
    EXPECT_EQ(prompts.last().text, "Obrisati stavku ?");
    EXPECT_TRUE(boxes->messages().empty()) << shownPrompts();
}

// Shares its steps with the calculation but has fewer fields, so the field numbers in the form
// differ: 2 is the description and 4 the status box.
TEST_F(GuiGoods, StockTakingHasNoSupplierNoPurchasePriceAndPrints)
{
    header("100", "000001", true); // calculations are numbered apart
    TDokPopis screen;
    open(screen, "001", "Popis robe");
    EXPECT_EQ(title(screen), "Popis robe");
    // The supplier field is not created at all here, so its pointer is null and must not be used
    // for a stock-taking.
    EXPECT_EQ(screen.EdtPartner, nullptr);
    EXPECT_EQ(screen.DsDok->RowCount(), 0);

    std::string formTitle;
    bool focusOnOpis = false;
    whenShown<grid::TDialogEdit>([&](grid::TDialogEdit &f) {
        formTitle = f.Title();
        // The form's focus child: the window may not be active yet.
        focusOnOpis = f.focusWidget() == f.Item(2);
        dynamic_cast<grid::TStrSelect *>(f.Item(2))->SetData(Value("Magacin"));
        f.BtnOk->click();
    });
    screen.DokAdd();
    EXPECT_EQ(formTitle, "Popis:[hdr.UNOS] <000001>");
    EXPECT_TRUE(focusOnOpis);
    // The description is stored in rac_broj, the column that holds a calculation's invoice number.
    // Both invoice dates take the document's own date.
    EXPECT_EQ(query("select dokid, rac_broj, partner is null, rac_datum = datum and rac_valuta = datum from dokument"
                    " where vd='001';"),
              "001001000001|Magacin        |t|t");

    whenShown<grid::TDialogEdit>([&](grid::TDialogEdit &f) {
        formTitle = f.Title();
        chooseArticle(f, "000003");
        setNumber(f, 3, "2");
        setNumber(f, 4, "120");
        f.BtnOk->click();
    });
    screen.StvAdd();
    EXPECT_EQ(formTitle, "Popis:[bdy.UNOS] <1>");
    // The price of 120 is split into 100 and 20 as in a calculation, while purchase price, margin
    // and fiscal flag stay null.
    EXPECT_EQ(query("select ulaz, osnovica, pdv, pcena, ncena is null, ruc is null, fp is null from rpromet"
                    " where vd='001';"),
              "2.000|100.0000|20.0000|120.0000|t|t|t");
    // Two pieces: 2 x 20 of VAT and 2 x 120 of value.
    EXPECT_EQ(screen.Pdv, Decimal(40));
    EXPECT_EQ(screen.PVred, Decimal(240));
    EXPECT_EQ(footer(*screen.BrwStv, "pdv"), "40.00");
    EXPECT_EQ(footer(*screen.BrwStv, "pvred"), "240.00");

    screen.Report();
    // The report is named by the document kind and receives the document's key as its only
    // parameter.
    EXPECT_EQ(reports, (std::vector<ReportCall>{{"001", "1", {{"DOKID", "001001000001"}}}}));

    // Changing a stock-taking's status leaves its items alone.
    whenShown<grid::TDialogEdit>([&](grid::TDialogEdit &f) {
        formTitle = f.Title();
        qobject_cast<QCheckBox *>(f.Item(4))->setChecked(false);
        f.BtnOk->click();
    });
    screen.DokUpd();
    EXPECT_EQ(formTitle, "Popis:[hdr.ISPR] <000001>");
    // In a calculation the items' fp follows the header's status; here it must remain null
    // although the header went to false.
    EXPECT_EQ(query("select d.stt, r.fp is null from dokument d join rpromet r using (kid, dokid);"), "f|t");
    EXPECT_TRUE(boxes->messages().empty()) << shownPrompts();
}

// The article chosen as the user does it sets the item's tax rate and selling price:
// its code typed and Tab, or part of its name searched with the icon and picked
// from the list, on both screens.
TEST_F(GuiGoods, TheArticleChosenByKeyOrPickListSetsRateAndPrice)
{
    // The code typed below is orgsifra 7001, which differs from sifra 000901. Rate 2 and price
    // 89.90 differ from the values used elsewhere, so a default left in the form could not pass
    // for them.
    ASSERT_TRUE(exec("insert into artikli (sifra, orgsifra, tip, naziv, jm, tarifa, cena, status) values"
                     " ('000901', '7001', 'H', 'Hleb crni', 'KOM', 2, 89.90, true);"));
    // Each screen needs a header of its own kind, as an item is entered under the current one.
    header("100", "000001", true);
    header("001", "000001", true);
    struct Case {
        bool calculation;
        bool byIcon;
    };
    // Both screens are tried with both ways of choosing, each time with a newly built screen.
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        SCOPED_TRACE(std::string(c.calculation ? "calculation" : "stock-taking") + (c.byIcon ? ", icon" : ", Tab"));
        std::unique_ptr<TGoodsDocuments> screen;
        if (c.calculation) {
            screen = std::make_unique<TDokKalk>();
            open(*screen, "100", "Kalkulacija robe");
        } else {
            screen = std::make_unique<TDokPopis>();
            open(*screen, "001", "Popis robe");
        }
        // A stock-taking has no purchase price, so its selling price sits one field earlier.
        const int priceField = c.calculation ? 5 : 4;
        std::string name, rate, price, focused;
        whenShown<grid::TDialogEdit>([&](grid::TDialogEdit &f) {
            auto *article = dynamic_cast<grid::TSelSelect *>(f.Item(1));
            ASSERT_NE(article, nullptr);
            f.activateWindow();
            // The field must really hold the focus, as the choice takes effect when Tab or the
            // pick list moves away from it.
            article->TEdit->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            if (c.byIcon) {
                // "hleb" finds the demo's bread and this one: the second in the list.
                QTest::keyClicks(article->TEdit, "hleb");
                // Set up before the icon is clicked: the pick list is a second modal window opened
                // from inside the first, and the click does not return while it is open.
                whenModal([](QWidget *list) {
                    auto *rows = list->findChild<QTableView *>();
                    ASSERT_NE(rows, nullptr);
                    EXPECT_EQ(rows->model()->rowCount(), 2);
                    // The list opens on its first row, so one step down reaches the new article.
                    pressKey(rows, gui::key::Down);
                    pressKey(rows, gui::key::Enter);
                });
                QTest::mouseClick(article->TIcon, Qt::LeftButton);
                QApplication::processEvents();
            } else {
                QTest::keyClicks(article->TEdit, "7001");
                pressKey(article->TEdit, gui::key::Tab);
            }
            // Read while the form is still open, including the focus, which moves elsewhere once
            // it closes.
            name = gui::qStringToCp852(article->TLabel->text());
            rate = rateChosen(f);
            price = numberShown(f, priceField);
            focused = QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "";
            // Cancelling keeps the four cases apart, since no item is written.
            f.BtnOdustani->click();
        });
        screen->StvAdd();
        EXPECT_NE(name.find(std::string("Hleb crni")), std::string::npos) << name;
        EXPECT_EQ(rate, "2");
        EXPECT_EQ(price, "89.90");
        EXPECT_NE(focused, "CodeEdit") << "the focus stays in the article field";
        screen->Destroy();
    }
    EXPECT_TRUE(boxes->messages().empty()) << shownPrompts();
}

// Goes through what a header change must carry along: the items' date and flag, the list, the
// current header and the key used for the next item.
TEST_F(GuiGoods, HeaderChangeCarriesStatusAndDateAndKeepsAVanishedSupplier)
{
    // Code 00009 is not among the suppliers added in SetUp, so the form has no entry to show for
    // it.
    const std::string dokid = header("100", "000001", true, "2024-05-15", "00009"); // supplier no longer listed
    header("100", "000002", true);
    item(dokid, "000005", "2", "120", "2024-05-15", "true");
    TDokKalk screen;
    open(screen, "100", "Kalkulacija robe");
    ASSERT_EQ(screen.DsDok->RowCount(), 2);

    // Status cleared while the list shows status 1: the items follow the
    // header, and the header leaves the list.
    std::string formTitle;
    whenShown<grid::TDialogEdit>([&](grid::TDialogEdit &f) {
        formTitle = f.Title();
        // The date is changed with its field focused, as when a user edits it.
        f.Item(2)->setFocus();
        f.SetData(2, Value(dravlink::Date::fromYmd(2024, 5, 16)));
        qobject_cast<QCheckBox *>(f.Item(7))->setChecked(false);
        f.BtnOk->click();
    });
    screen.DokUpd();
    EXPECT_EQ(formTitle, "Kalkulacija:[hdr.ISPR] <000001>");
    // The supplier code is still 00009 although the form could not offer it, and the item has
    // taken over both the cleared status and the new date.
    EXPECT_EQ(query("select d.partner, d.stt, d.datum, r.fp, r.datum from dokument d join rpromet r using (kid, dokid);"),
              "00009|f|2024-05-16|f|2024-05-16");
    EXPECT_EQ(column(*screen.DsDok, "broj"), (std::vector<std::string>{"000002"}));
    // 000002 is current now and has no items; the row of the header that left must not stay on
    // view.
    EXPECT_EQ(screen.DsStv->RowCount(), 0);

    // The next item goes under the header now current, never under a blank key.
    whenShown<grid::TDialogEdit>([&](grid::TDialogEdit &f) {
        chooseArticle(f, "000006");
        setNumber(f, 3, "1");
        f.BtnOk->click();
    });
    screen.StvAdd();
    // The key belongs to 000002, the header that moved up when 000001 left the list.
    EXPECT_EQ(query("select dokid from rpromet where sifra='000006';"), "001100000002");

    // Delete: "Ne" keeps the header, "Da" removes it with its items.
    prompts.answer("Ne");
    // 000002 is the only header listed, so the question concerns it and its one item.
    screen.DokDel();
    EXPECT_EQ(query("select count(*) from dokument;"), "2");
    prompts.answer("Da");
    screen.DokDel();
    EXPECT_EQ(prompts.last().text, "Obrisati dokument ?");
    // What remains is 000001 with its own item, hidden by its status but untouched by the
    // deletion.
    EXPECT_EQ(query("select count(*) from dokument;") + "/" + query("select count(*) from rpromet;"), "1/1");
    EXPECT_EQ(screen.DsDok->RowCount(), 0);
    EXPECT_EQ(screen.DsStv->RowCount(), 0);
    EXPECT_TRUE(boxes->messages().empty()) << shownPrompts();
}

TEST_F(GuiGoods, FilterStripAndStatusKeys)
{
    // Each header differs in the one point a filter looks at: 000009 is dated the 1st, 000012 has
    // a supplier, and 000014 below has no status.
    for (const char *broj : {"000004", "000005", "000009", "000012", "000013"})
        header("100", broj, true, broj == std::string("000009") ? "2024-05-01" : "2024-05-17",
               broj == std::string("000012") ? "00001" : nullptr);
    header("100", "000014", false);
    TDokKalk screen;
    open(screen, "100", "Kalkulacija robe");
    // 000009 is listed although it is older than the preset start date, because a filter counts
    // only when its box is ticked.
    EXPECT_EQ(screen.DsDok->RowCount(), 5);

    // Typed bounds are padded; nothing takes effect before the search.
    screen.ChkBroj->setChecked(true);
    // Numbers are stored as text of six characters, so an unpadded "5" would sort after "000012"
    // and find nothing.
    screen.EdtBrojOd->SetData("5");
    screen.EdtBrojDo->SetData("12");
    EXPECT_EQ(screen.DsDok->RowCount(), 5);
    screen.Search();
    EXPECT_EQ(screen.QryDok->GetNoIVar("BrojOd").toText(), "000005");
    EXPECT_EQ(screen.QryDok->GetNoIVar("BrojDo").toText(), "000012");
    // Both bounds are included, while 000004 and 000013 fall just outside.
    EXPECT_EQ(column(*screen.DsDok, "broj"), (std::vector<std::string>{"000005", "000009", "000012"}));

    // Date bounds are inclusive; the supplier filter.
    screen.ChkDatum->setChecked(true);
    screen.EdtDatumOd->SetData(dravlink::Date::fromYmd(2024, 5, 17));
    screen.Search();
    // 000009 of the 1st drops out; the documents dated on the bound itself stay.
    EXPECT_EQ(column(*screen.DsDok, "broj"), (std::vector<std::string>{"000005", "000012"}));
    screen.ChkPartner->setChecked(true);
    screen.EdtPartner->SetData("00001", false);
    screen.Search();
    EXPECT_EQ(column(*screen.DsDok, "broj"), (std::vector<std::string>{"000012"}));
    // The column shows the supplier's name, not the code. Only its first 14 characters are
    // compared, the length of the name.
    EXPECT_EQ(screen.DsDok->get("partner").toText().substr(0, 14), "Zeta dobavljac");

    // Status keys change the status alone, whatever the strip shows.
    screen.ChkBroj->setChecked(false);
    screen.ChkDatum->setChecked(false);
    screen.ChkPartner->setChecked(false);
    // The boxes have just been cleared but no search was made, so the key still works with the
    // filters of the last search and lists 000012 alone.
    QTest::keyClick(&screen, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(title(screen), "(S) Kalkulacija robe");
    EXPECT_EQ(column(*screen.DsDok, "broj"), (std::vector<std::string>{"000012"}));
    screen.Search();
    // Now the cleared boxes count, and with both statuses shown all six headers appear.
    EXPECT_EQ(screen.DsDok->RowCount(), 6);
    screen.Key(gui::key::AltN);
    EXPECT_EQ(title(screen), "(N) Kalkulacija robe");
    // 000014 is the one header saved without status.
    EXPECT_EQ(column(*screen.DsDok, "broj"), (std::vector<std::string>{"000014"}));
    screen.Key(gui::key::AltF);
    EXPECT_EQ(title(screen), "Kalkulacija robe");
    EXPECT_EQ(screen.DsDok->RowCount(), 5);

    // The list runs by number, so row 2 is 000005.
    screen.DsDok->GoTo(2);
    screen.Report();
    EXPECT_EQ(reports, (std::vector<ReportCall>{{"100", "1", {{"DOKID", "001100000005"}}}}));
    EXPECT_TRUE(boxes->messages().empty()) << shownPrompts();
}

// The book is checked as whole rows of text, one for each article, so a wrong figure in any column
// shows up.
TEST_F(GuiGoods, StockBookInItsThreeFiscalViews)
{
    // Espresso (drink, 150): 10 received fiscally on the 16th, 4 counted (no
    // fiscal flag) today; sold today 3 on a fiscal and 2 on a non-fiscal
    // receipt. Cevapcici (food, 850): 5 received non-fiscally today, 1 sold fiscally.
    const std::string kalk = header("100", "000001", true, "2024-05-16");
    item(kalk, "000001", "10", "150", "2024-05-16", "true");
    const std::string nf = header("100", "000002", false);
    item(nf, "000014", "5", "850", "2024-05-17", "false");
    const std::string popis = header("001", "000001", true);
    item(popis, "000001", "4", "150", "2024-05-17", "null");
    // The last argument makes the receipt fiscal or not. The first receipt's total is 3 x 150 +
    // 850 = 1300.
    addReceipt(1, 1, "01", {addOrder(1, 1, "01", {{"000001", 1, "3", "150.00"}, {"000014", 1, "1", "850.00"}})},
               "1300.00", "0", "0", "0", true);
    addReceipt(1, 2, "01", {addOrder(1, 2, "01", {{"000001", 1, "2", "150.00"}})}, "300.00", "0", "0", "0", false);
    // The receipts were made on the day the clock shows.
    ASSERT_TRUE(exec("update rpromet set datum='2024-05-17' where tip='I';"));
    // Two lines on the first receipt and one on the second; this makes sure that the sales exist
    // and were given the new date.
    ASSERT_EQ(query("select count(*) from rpromet where tip='I';"), "3");
    // Another client's movement never counts.
    ASSERT_TRUE(exec("insert into dokument (kid,objekat,vd,broj,datum,tip,owner_id,stt) values"
                     " ('002','001','100','000001','2024-05-17','U','000000',true);"
                     "insert into rpromet (kid,dokid,vd,tip,datum,sifra,ulaz,fp) values"
                     " ('002','001100000001','100','U','2024-05-17','000002',7,true);"));

    TLdpu book;
    book.Create();
    EXPECT_EQ(title(book), "LDPU - Knjiga");
    // The start date opens disabled, as the book begins with a single day and not with a period.
    EXPECT_FALSE(book.EdtDatumOd->isEnabled());
    EXPECT_EQ(book.Brw->leftFrozen(), (std::vector<int>{1, 2, 3, 4}));

    // One line for each article: code, brought forward, received, total, stock, sold, drink, food
    // and value. Trailing zeros are removed so that 10.000 reads as 10, and the cursor goes back
    // to the top for whatever follows.
    const auto rows = [&book] {
        std::string all;
        for (int i = 1; i <= book.Ds->RowCount(); ++i) {
            book.Ds->GoTo(i);
            all += book.Ds->get("sifra").toText();
            for (const char *c : {"preneta", "nabavka", "ukupno", "zaliha", "prodaja", "pice", "hrana", "vrednost"})
                all += " " + book.Ds->get(c).toNumber().normalized().toString();
            all += "\n";
        }
        book.Ds->GoTop();
        return all;
    };
    const auto footers = [&book] {
        return footer(*book.Brw, "pice") + " " + footer(*book.Brw, "hrana") + " " + footer(*book.Brw, "vrednost");
    };

    struct View
    {
        int key;
        const char *title;
        const char *rows;
        const char *footers;
    };
    // Stock is total less sold, and value is what was received times the price. Fiscal Espresso:
    // 10 brought forward, 3 sold, 7 left, 3 x 150 = 450. Non-fiscal: nothing received and 2 sold
    // gives -2. Together: 10 + 4 = 14, less 5 leaves 9, and the value is 4 x 150 = 600. The
    // counted 4 have no flag, so they appear only in the combined view.
    const View views[] = {
        {gui::key::AltF, "LDPU - Knjiga", "000001 10 0 10 7 3 450 0 0\n000014 0 0 0 -1 1 0 850 0\n",
         "450.000 850.000 0.000"},
        {gui::key::AltN, "(N) LDPU - Knjiga", "000001 0 0 0 -2 2 300 0 0\n000014 0 5 5 5 0 0 0 4250\n",
         "300.000 0.000 4,250.000"},
        {gui::key::AltS, "(S) LDPU - Knjiga", "000001 10 4 14 9 5 750 0 600\n000014 0 5 5 4 1 0 850 4250\n",
         "750.000 850.000 4,850.000"},
    };
    // Compared before a key is pressed: the book opens in the fiscal view.
    EXPECT_EQ(rows(), views[0].rows);
    for (const View &v : views) {
        SCOPED_TRACE(v.title);
        book.Key(v.key);
        EXPECT_EQ(title(book), v.title);
        EXPECT_EQ(rows(), v.rows);
        EXPECT_EQ(footers(), v.footers);
    }

    // A period from the 16th: the received 10 count as received, not brought
    // forward. Changed dates print only after a search.
    book.LstTip->SetData(true);
    book.EdtDatumOd->SetData(dravlink::Date::fromYmd(2024, 5, 16));
    // Printed before the search on purpose: this call must still carry the dates and the mode of
    // the rows on view.
    book.Report();
    book.Search();
    // The view is still the combined one from the last key. With the 16th inside the period
    // nothing is brought forward, so 10 + 4 = 14 are received and the value is 14 x 150 = 2100.
    EXPECT_EQ(rows(), "000001 0 14 14 9 5 750 0 2100\n000014 0 5 5 4 1 0 850 4250\n");
    book.Report();
    ASSERT_EQ(reports.size(), 2u);
    // Both dates are still the 17th and PERIOD is 0, although the fields already say otherwise; FP
    // is -1 in the combined view.
    EXPECT_EQ(reports[0], (ReportCall{"LDPU", "1",
                                      {{"DATUMOD", "2024-05-17"}, {"DATUMDO", "2024-05-17"}, {"FP", "-1"},
                                       {"PERIOD", "0"}}}));
    EXPECT_EQ(reports[1].params[0].second, "2024-05-16");
    // PERIOD turns to 1 only now, after the search has taken over the changed mode.
    EXPECT_EQ(reports[1].params[3].second, "1");

    // Nothing in the period: no rows, zero footers.
    book.EdtDatumOd->SetData(dravlink::Date::fromYmd(2024, 4, 1));
    book.EdtDatumDo->SetData(dravlink::Date::fromYmd(2024, 4, 30));
    book.Search();
    EXPECT_EQ(book.Ds->RowCount(), 0);
    // The sums of the previous search must not remain under an empty list.
    EXPECT_EQ(footers(), "0.000 0.000 0.000");
    EXPECT_TRUE(boxes->messages().empty()) << shownPrompts();
}

} // namespace
