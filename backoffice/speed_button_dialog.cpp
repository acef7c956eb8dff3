/*
 * Lets the user pick the article and picture of one speed slot and saves the choice to subgrupa.
 * The grid's table Ds reads through the query object Qry; OnFormLoad changes the Sifra parameter
 * in Qry and refreshes Ds, so both must go on sharing that object. InpParam has to hold Grupa and
 * Sifra before the form loads, and OnOk reads them again as the slot's key. The article saved is
 * the one on the current row of Ds.
 */
#include "backoffice/speed_button_dialog.h"

#include "dravlink/statements.h"
#include "grid/dsbrowse.h"
#include "gui/image.h"
#include "gui/form_controls.h"

namespace kelvora {

using dravlink::Value;

TQueryPtr speedPickerQuery()
{
    // In the where clause sifra is the key column of artikli, not the output column of that name,
    // which shows orgsifra; the key itself goes out as id.
    TQueryPtr q = quickPanelQuery({"select orgsifra as sifra, naziv, sifra as id", "from artikli",
                                   "where sifra not in (select artikal from subgrupa) or sifra=$SIFRA",
                                   "order by oem2ansi(naziv) collate funkcije.srpski;"});
    q->set("Sifra", "*");
    return q;
}

TPanelSpd::TPanelSpd(QWidget *owner, QPoint pos, QSize size) : TQuickPanelDialog(owner, pos, size)
{
    Qry = speedPickerQuery();
    Ds = dravlink::TPgTable::New(nullptr, Value(Qry));
    Brw = new grid::TDsBrowse(this, {4, 4}, {320, 212});
    Brw->DataSet = Ds;
    Brw->FntSize = 10;
    Brw->ColNames = {"sifra", "naziv"};
    Brw->ColPictures = {Value(6), Value(30)};
    Brw->TabStop = true;

    addPictureAndButtons({.image = {328, 192},
                          .load = {364, 192},
                          .check = {328, 164},
                          .checkSize = {72, 20},
                          .statLine = {328, 68},
                          .statLineSize = {68, 4},
                          .ok = {328, 36},
                          .cancel = {328, 8}},
                         Brw);
}

void TPanelSpd::OnFormLoad()
{
    ChkSlika->SetData(false);
    // The slot is selected first and its article joined to it, so a slot whose article is gone
    // from artikli still gives a row with its picture, while a free slot gives none and leaves the
    // list as it was built.
    TQueryPtr q = quickPanelQuery({"select a.sifra, a.naziv, encode(g.slika,'hex') as slika",
                                   "from (select * from subgrupa where podgrupa=$GRUPA and sifra=$SIFRA) g",
                                   "left outer join artikli a on a.sifra=g.artikal;"});
    q->set("Grupa", InpParam->get("Grupa"));
    q->set("Sifra", InpParam->get("Sifra"));
    const dravlink::TResultPtr row = dravlink::PGUSE(Value(q));
    if (row && row->exist()) {
        const std::string article = quickPanelText(row->FieldGet(Value("sifra")));
        // The list was first read without the slot's own article, which counts as taken, so it
        // must be read again before the seek. The name is noted while the row found by id is
        // current, because the cursor is placed once more after the index changes to Naziv.
        Qry->set("Sifra", article);
        Ds->ReFresh();
        Ds->IndexOn(Value("id"));
        Ds->Seek(Value(article));
        const Value naziv = Ds->get("Naziv");
        Ds->IndexOn(Value("Naziv"));
        Ds->Seek(naziv);
        Brw->RefreshAll();
        showSavedPicture(row->FieldGet(Value("slika")));
    }
    dravlink::PGCLOSE(row);
}

void TPanelSpd::OnOk()
{
    if (Ds->Empty())
        return;
    saveSlot(quickPanelQuery({"select true from subgrupa", "where podgrupa=$GRUPA and sifra=$SIFRA;"}),
             quickPanelQuery({"update subgrupa set artikal=$ARTIKAL, slika=$SLIKA",
                              "where podgrupa=$GRUPA and sifra=$SIFRA;"}),
             quickPanelQuery({"insert into subgrupa (podgrupa,sifra,artikal,slika)",
                              "values ($GRUPA,$SIFRA,$ARTIKAL,$SLIKA);"}),
             [this](TQuery &q) {
                 q.set("Grupa", InpParam->get("Grupa"));
                 q.set("Sifra", InpParam->get("Sifra"));
             },
             [this](TQuery &q) { q.set("Artikal", Ds->get("Id")); }, Ds->get("Naziv"));
}

} // namespace kelvora
