/*
 * Edits the name and picture of the podgrupa row whose key is InpParam Sifra. The constructor
 * builds the name field and leaves the picture and the buttons to addPictureAndButtons; OnFormLoad
 * fills the fields from the stored row, and OnOk hands saveSlot the queries that write them back.
 */
#include "backoffice/group_button_dialog.h"

#include "dravlink/statements.h"
#include "gui/colors.h"
#include "gui/edit_string.h"
#include "gui/image.h"
#include "gui/form_controls.h"

namespace kelvora {

using dravlink::Value;

TPanelBtn::TPanelBtn(QWidget *owner, QPoint pos, QSize size) : TQuickPanelDialog(owner, pos, size)
{
    LblNaziv = new gui::Label(this, {4, 96}, {160, 20}, "Naziv");
    LblNaziv->setAutoFillBackground(true);
    gui::setBackgroundColor(LblNaziv, gui::color::PaleGray);
    gui::setForegroundColor(LblNaziv, gui::color::DarkRed);

    EdtNaziv = new gui::TEditString(this, {4, 76}, {160, 20});
    EdtNaziv->Length = 20;
    EdtNaziv->ClrUnSelected = gui::color::EntryBackground;
    EdtNaziv->setFocusPolicy(Qt::StrongFocus);

    addPictureAndButtons({.image = {8, 44},
                          .load = {36, 44},
                          .check = {80, 44},
                          .checkSize = {80, 24},
                          .statLine = {4, 32},
                          .statLineSize = {160, 4},
                          .ok = {4, 4},
                          .cancel = {96, 4}},
                         EdtNaziv);
}

void TPanelBtn::OnFormLoad()
{
    // Set before the query, so that a slot without a row starts with no picture and no tick.
    ChkSlika->SetData(false);
    ImgSlika->SetData("");
    // encode turns the binary picture into hexadecimal text, the form in which showSavedPicture
    // receives it.
    TQueryPtr q = quickPanelQuery({"select naziv, encode(slika,'hex') as slika", "from podgrupa", "where sifra=$SIFRA;"});
    q->set("Sifra", InpParam->get("Sifra"));
    const dravlink::TResultPtr row = dravlink::PGUSE(Value(q));
    if (row && row->exist()) {
        EdtNaziv->SetData(quickPanelText(row->FieldGet(Value("naziv"))));
        showSavedPicture(row->FieldGet(Value("slika")));
    }
    dravlink::PGCLOSE(row);
}

void TPanelBtn::OnOk()
{
    const std::string naziv = EdtNaziv->GetData();
    // The select looks for an existing row, the update and the insert serve the two outcomes. The
    // first function binds the key and the second the name; neither sets Slika. naziv is captured
    // by reference, so the second function must not be run after OnOk returns.
    saveSlot(quickPanelQuery({"select true from podgrupa", "where sifra=$SIFRA;"}),
             quickPanelQuery({"update podgrupa set naziv=$NAZIV, slika=$SLIKA", "where sifra=$SIFRA;"}),
             quickPanelQuery({"insert into podgrupa (sifra,naziv,slika)", "values ($SIFRA,$NAZIV,$SLIKA);"}),
             [this](TQuery &q) { q.set("Sifra", InpParam->get("Sifra")); },
             [&naziv](TQuery &q) { q.set("Naziv", naziv); }, naziv);
}

} // namespace kelvora
