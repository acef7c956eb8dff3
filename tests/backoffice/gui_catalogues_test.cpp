// The article catalogue with its barcodes, and the partner catalogue, over the
// demo data.

#include "backoffice/articles.h"
#include "backoffice/barcodes.h"
#include "backoffice/catalogue.h"
#include "backoffice/partners.h"
#include "backoffice_session.h"
#include "grid/dialog_edit.h"
#include "gui/edit_string.h"
#include "gui/form_controls.h"

using namespace kelvora;
using dravlink::Value;
using kelvora::test::BackOfficeSession;

namespace {

class GuiCatalogues : public BackOfficeSession
{
};

// Runs `act` on the edit form that opens next, then accepts it with "Ok".
void acceptForm(std::function<void(grid::TDialogEdit &)> act)
{
    // The handler runs only after acceptForm has returned, so it keeps its own copy of act.
    // Callers must therefore call acceptForm before the method that opens the form, and whatever
    // act captures by reference must outlive that method.
    test::whenModal([act](QWidget *modal) {
        auto *form = dynamic_cast<grid::TDialogEdit *>(modal);
        // If another window opens, this returns before "Ok" is clicked, and the test's watchdog
        // has to end that window.
        ASSERT_NE(form, nullptr);
        act(*form);
        test::clickButton(form, QStringLiteral("Ok"));
    });
}

} // namespace

TEST_F(GuiCatalogues, ArticlesOpenEmptyAndSearchByCodeOrName)
{
    TArtikli catalogue;
    catalogue.Create();
    EXPECT_EQ(catalogue.windowTitle(), QStringLiteral("Sifarnik artikala"));
    // Create loads no articles; rows appear only after a search.
    EXPECT_TRUE(catalogue.Ds->Empty());

    catalogue.EdtPretraga->SetData("   ");
    catalogue.Search();
    // Blank text lists everything, so the expected count is read from the table and does not
    // depend on the size of the demo data.
    EXPECT_EQ(catalogue.Ds->RowCount(), std::stoi(query("select count(*) from artikli;")));

    // The blanks around the text are dropped, and letter case does not matter in the name match.
    catalogue.EdtPretraga->SetData(" KAFA ");
    catalogue.Search();
    EXPECT_EQ(catalogue.Ds->RowCount(), std::stoi(query("select count(*) from artikli where naziv ilike '%kafa%';")));
    catalogue.EdtPretraga->SetData("000001");
    catalogue.Search();
    ASSERT_EQ(catalogue.Ds->RowCount(), 1);
    // Only the first eight characters are compared, since the stored name may go on after them.
    EXPECT_EQ(catalogue.Ds->Get(Value("naziv")).toText().substr(0, 8), "Espresso");
    EXPECT_TRUE(boxes->count() == 0) << shownPrompts();
    catalogue.Destroy();
}

TEST_F(GuiCatalogues, AddedArticleGetsTheNextCodeAndIsShownAlone)
{
    // The expected code is worked out before the article is added; afterwards the highest code
    // would already be the new one.
    const std::string next = nextCode(Value(query("select max(sifra) from artikli;")), 6);
    TArtikli catalogue;
    catalogue.Create();
    std::string title;
    Value initialTip, initialTax, initialStatus;
    test::ModalWatchdog watchdog(20);
    acceptForm([&](grid::TDialogEdit &form) {
        title = form.Title();
        // The defaults are read before any field is set, so they show what the form offers by
        // itself.
        initialTip = form.ValByName("arrTip");
        initialTax = form.ValByName("qryTarifa");
        initialStatus = form.ValByName("logStatus");
        form.SetData("strNaziv", Value("Limunada"));
        form.SetData("strJm", Value("KOM"));
        form.SetData("numCena", Value(Value::number("210.50")));
    });
    // This call opens the form and returns only after the handler above has accepted it.
    catalogue.ArtAdd();

    EXPECT_EQ(title, "Artikal:[UNOS]");
    // Fields chosen from a list hold the whole chosen entry as an object, so the code has to be
    // taken from its Id or Sifra.
    ASSERT_TRUE(initialTip.isObject());
    EXPECT_EQ(initialTip.toObject()->get("Id"), Value("P"));
    ASSERT_TRUE(initialTax.isObject());
    // The default rate depends on Kli_Obveznik, which SetUp sets to true.
    EXPECT_EQ(initialTax.toObject()->get("Sifra").toInt(), 1); // a VAT payer
    EXPECT_EQ(initialStatus, Value(true));
    // Joining the columns into one text checks the whole row at once, including that orgsifra
    // takes the same new code as sifra.
    EXPECT_EQ(query("select sifra||'|'||orgsifra||'|'||tip||'|'||trim(naziv)||'|'||jm||'|'||tarifa||'|'||cena||'|'||status"
                    " from artikli where sifra='" + next + "';"),
              next + "|" + next + "|P|Limunada|KOM|1|210.50|true");
    ASSERT_EQ(catalogue.Ds->RowCount(), 1);
    EXPECT_EQ(catalogue.Ds->Get(Value("sifra")), Value(next));
    catalogue.Destroy();
}

TEST_F(GuiCatalogues, ArticleChangeAndDelete)
{
    TArtikli catalogue;
    catalogue.Create();
    // No form handler is set at this point, so both calls must return by themselves when there is
    // no current row.
    catalogue.ArtUpd(); // empty grid: nothing opens
    catalogue.ArtDel();
    EXPECT_TRUE(prompts->empty());

    catalogue.EdtPretraga->SetData("000002");
    catalogue.Search();
    ASSERT_EQ(catalogue.Ds->RowCount(), 1);
    std::string title;
    test::ModalWatchdog watchdog(20);
    acceptForm([&](grid::TDialogEdit &form) {
        title = form.Title();
        form.SetData("numCena", Value(Value::number("199.99")));
    });
    catalogue.ArtUpd();
    EXPECT_EQ(title, "Artikal:[ISPR]");
    // The name is read along with the price to show that changing one field leaves the others as
    // they were.
    EXPECT_EQ(query("select cena||'|'||trim(naziv) from artikli where sifra='000002';"), "199.99|Kafa sa mlekom");

    // The answer is queued before the call that asks. "Ne" must keep the row, and only the later
    // "Da" removes it.
    prompts->answer(cp852("Ne"));
    catalogue.ArtDel();
    EXPECT_EQ(query("select count(*) from artikli where sifra='000002';"), "1");
    prompts->answer(cp852("Da"));
    catalogue.ArtDel();
    EXPECT_EQ(prompts->last().text, "Obrisati artikal ?");
    EXPECT_EQ(query("select count(*) from artikli where sifra='000002';"), "0");
    EXPECT_TRUE(catalogue.Ds->Empty());
    catalogue.Destroy();
}

TEST_F(GuiCatalogues, BarcodesOfOneArticle)
{
    TArtBcd dialog;
    // The article is handed over before Create, which already shows its name and loads its
    // barcodes.
    dialog.InpParam->set("Sifra", "000003");
    dialog.InpParam->set("Naziv", "Caj");
    dialog.Create();
    EXPECT_EQ(dialog.Lbl->text(), QStringLiteral("Caj"));
    // The article may already have barcodes in the demo data, so the later counts are relative to
    // this one.
    const int before = dialog.Ds->RowCount();

    dialog.Edt->SetData("   ");
    dialog.BcdAdd(); // nothing typed: nothing stored
    dialog.Edt->SetData("12345678");
    dialog.BcdAdd();
    dialog.BcdAdd(); // the same barcode twice is allowed
    EXPECT_EQ(dialog.Ds->RowCount(), before + 2);
    // The current record is the one just added, at the end of the list; the deletion below relies
    // on that.
    EXPECT_EQ(dialog.Ds->RecNo(), before + 2);
    EXPECT_EQ(query("select string_agg(trim(barkod)||'|'||status, ',') from artikli_barkod where sifra='000003' and barkod='12345678';"),
              "12345678|true,12345678|true");

    // Only the current row goes, even though two rows now hold the same barcode, so the count
    // falls from before + 2 to before + 1.
    dialog.BcdDel(); // no question
    EXPECT_TRUE(prompts->empty());
    EXPECT_EQ(dialog.Ds->RowCount(), before + 1);

    prompts->answer(cp852("Ne"));
    dialog.BcdDelAll();
    EXPECT_EQ(dialog.Ds->RowCount(), before + 1);
    prompts->answer(cp852("Da"));
    dialog.BcdDelAll();
    EXPECT_EQ(prompts->last().text, "Obrisati sve barkodove ?");
    EXPECT_TRUE(dialog.Ds->Empty());
    EXPECT_EQ(query("select count(*) from artikli_barkod where sifra='000003';"), "0");
    // Other articles keep theirs.
    EXPECT_NE(query("select count(*) from artikli_barkod;"), "0");
    dialog.Destroy();
}

TEST_F(GuiCatalogues, AScannersEnterAddsTheBarcodeAndWaitsForTheNext)
{
    TArtBcd dialog;
    dialog.InpParam->set("Sifra", "000003");
    dialog.InpParam->set("Naziv", "Caj");
    dialog.Create();
    dialog.show();
    dialog.activateWindow();
    dialog.Edt->setFocus();
    // The window system gives the focus some time after show(), and keys sent earlier could be
    // lost, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return dialog.Edt->hasFocus(); }, 15000));
    const int before = dialog.Ds->RowCount();

    for (const char *code : {"8600000000017", "8600000000024"}) {
        QTest::keyClicks(dialog.Edt, QString::fromLatin1(code));
        test::pressKey(dialog.Edt, 13);
        // Enter must bring the focus back to the field, or the next scanned code would go to
        // another control.
        EXPECT_TRUE(QTest::qWaitFor([&dialog] { return dialog.Edt->hasFocus(); }, 15000)) << code;
        // The field must also be blank again, otherwise the second code would be added to the
        // remains of the first. An empty field reads as thirteen blanks.
        EXPECT_EQ(dialog.Edt->GetData(), std::string(13, ' ')) << code;
    }
    // The count below is still before + 2, so this extra Enter added no row.
    test::pressKey(dialog.Edt, 13); // an empty field stores nothing
    EXPECT_EQ(dialog.Ds->RowCount(), before + 2);
    EXPECT_EQ(query("select string_agg(trim(barkod), ',' order by barkod) from artikli_barkod"
                    " where sifra='000003' and barkod in ('8600000000017', '8600000000024');"),
              "8600000000017,8600000000024");
    dialog.Destroy();
}

TEST_F(GuiCatalogues, PartnersAddSearchChangeDelete)
{
    TPartneri catalogue;
    catalogue.Create();
    EXPECT_EQ(catalogue.windowTitle(), QStringLiteral("Sifarnik partnera"));
    test::ModalWatchdog watchdog(20);

    // Before any search the new partner is stored without being shown.
    std::string title;
    acceptForm([&title](grid::TDialogEdit &form) {
        title = form.Title();
        form.SetData("strNaziv", Value("Mlekara Sabac"));
        form.SetData("strPib", Value("100200300"));
    });
    catalogue.ParAdd();
    EXPECT_EQ(title, "Partner:[UNOS]");
    // The table starts empty, so the first code is 00001. The length of vlasnik proves that a
    // field left blank is stored as text and not as null, because a null would make the whole
    // joined result null.
    EXPECT_EQ(query("select sifra||'|'||trim(pib)||'|'||trim(naziv)||'|'||length(vlasnik) from partneri;"),
              "00001|100200300|Mlekara Sabac|0");
    EXPECT_TRUE(catalogue.Ds->Empty());

    catalogue.EdtPretraga->SetData("");
    catalogue.Search();
    ASSERT_EQ(catalogue.Ds->RowCount(), 1);
    // The form accepts a partner with nothing filled in, and the record still gets its own code.
    acceptForm([](grid::TDialogEdit &) {}); // all blank
    catalogue.ParAdd();
    EXPECT_EQ(query("select max(sifra) from partneri;"), "00002");
    // After a search the new partner joins the rows on show and becomes the current one, unlike
    // the first partner, which was stored before any search.
    EXPECT_EQ(catalogue.Ds->RowCount(), 2);
    EXPECT_EQ(catalogue.Ds->RecNo(), 2);

    // The partner is found by the number stored in pib, with the blanks around it ignored.
    catalogue.EdtPretraga->SetData(" 100200300 ");
    catalogue.Search();
    ASSERT_EQ(catalogue.Ds->RowCount(), 1);
    // The handler replaces title, so the check below sees the caption of the change and not that
    // of the earlier entry.
    acceptForm([&title](grid::TDialogEdit &form) {
        title = form.Title();
        form.SetData("strMesto", Value("Sabac"));
    });
    catalogue.ParUpd();
    EXPECT_EQ(title, "Partner:[ISPR]");
    EXPECT_EQ(query("select trim(mesto) from partneri where sifra='00001';"), "Sabac");

    prompts->answer(cp852("Da"));
    catalogue.ParDel();
    // Only the partner found by the search is deleted; the blank one stays.
    EXPECT_EQ(query("select string_agg(sifra, ',') from partneri;"), "00002");
    catalogue.Destroy();
}
