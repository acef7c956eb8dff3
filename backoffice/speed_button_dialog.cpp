#include "backoffice/speed_button_dialog.h"

#include "backoffice/group_button_dialog.h"
#include "dravlink/literals.h"
#include "dravlink/statements.h"
#include "grid/dsbrowse.h"
#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/frames.h"
#include "gui/geometry.h"
#include "gui/image.h"
#include "shell/form_controls.h"

namespace kelvora {

using dravlink::Value;

namespace {

shell::PushButton *dialogButton(QWidget *parent, QPoint pos, QSize size, const char *caption, bool system)
{
    auto *button = new shell::PushButton(parent, pos, size, caption);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    if (system) {
        gui::setBackgroundColor(button, gui::color::ButtonFace);
        gui::setForegroundColor(button, gui::color::ButtonText);
    }
    return button;
}

std::string textOf(const Value &value)
{
    return value.isText() ? value.toText() : std::string();
}

} // namespace

TQueryPtr speedPickerQuery()
{
    TQueryPtr q = quickPanelQuery({"select orgsifra as sifra, naziv, sifra as id", "from artikli",
                                   "where sifra not in (select artikal from subgrupa) or sifra=$SIFRA",
                                   "order by naziv;"});
    q->set("Sifra", "*");
    return q;
}

TPanelSpd::TPanelSpd(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Grupa"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBackgroundColor(this, gui::color::White);
    gui::setBottomLeftGeometry(this, pos, size);

    Qry = speedPickerQuery();
    Ds = dravlink::TPgTable::New(nullptr, Value(Qry));
    Brw = new grid::TDsBrowse(this, {4, 4}, {320, 212});
    Brw->DataSet = Ds;
    Brw->FntSize = 10;
    Brw->ColNames = {"sifra", "naziv"};
    Brw->ColPictures = {Value(6), Value(30)};
    Brw->TabStop = true;

    ImgSlika = new gui::TImage(this, {328, 192}, {24, 24});
    ImgSlika->TransparentClr = gui::BgrColor{0, 0, 0};
    BtnSlika = dialogButton(this, {364, 192}, {36, 24}, "Ucitaj", false);
    BtnSlika->Activate = [this](shell::PushButton &) { ImgSlika->Load(); };
    ChkSlika = new shell::CheckBox(this, {328, 164}, {72, 20}, "Snimi sliku");
    ChkSlika->setFocusPolicy(Qt::StrongFocus);

    StatLine = new gui::TBoxRaised(this, {328, 68}, {68, 4});

    BtnOk = dialogButton(this, {328, 36}, {68, 24}, "Ok", true);
    BtnOk->Activate = [this](shell::PushButton &) { OnOk(); };
    BtnCancel = dialogButton(this, {328, 8}, {68, 24}, "Odustani", true);
    BtnCancel->Activate = [this](shell::PushButton &) { setModalResult(2); };

    setTabOrder(Brw, BtnSlika);
    setTabOrder(BtnSlika, ChkSlika);
    setTabOrder(ChkSlika, BtnOk);
    setTabOrder(BtnOk, BtnCancel);
}

void TPanelSpd::OnFormLoad()
{
    ChkSlika->SetData(false);
    TQueryPtr q = quickPanelQuery({"select a.sifra, a.naziv, encode(g.slika,'hex') as slika",
                                   "from (select * from subgrupa where podgrupa=$GRUPA and sifra=$SIFRA) g",
                                   "left outer join artikli a on a.sifra=g.artikal;"});
    q->set("Grupa", InpParam->get("Grupa"));
    q->set("Sifra", InpParam->get("Sifra"));
    const dravlink::TResultPtr row = dravlink::PGUSE(Value(q));
    if (row && row->exist()) {
        const std::string article = textOf(row->FieldGet(Value("sifra")));
        Qry->set("Sifra", article);
        Ds->ReFresh();
        Ds->IndexOn(Value("id"));
        Ds->Seek(Value(article));
        const Value naziv = Ds->get("Naziv");
        Ds->IndexOn(Value("Naziv"));
        Ds->Seek(naziv);
        Brw->RefreshAll();
        const std::string hex = textOf(row->FieldGet(Value("slika")));
        if (!hex.empty()) {
            ChkSlika->SetData(true);
            ImgSlika->SetData(dravlink::PGDECODE(hex));
        }
    }
    dravlink::PGCLOSE(row);
}

void TPanelSpd::OnOk()
{
    if (Ds->Empty())
        return;
    TQueryPtr exists = quickPanelQuery({"select true from subgrupa", "where podgrupa=$GRUPA and sifra=$SIFRA;"});
    exists->set("Grupa", InpParam->get("Grupa"));
    exists->set("Sifra", InpParam->get("Sifra"));
    const Value found = dravlink::PGGET(Value(exists));
    if (found.isNil())
        return; // the library has shown why; nothing is written

    TQueryPtr q = found.isLogical() && found.toBool()
                      ? quickPanelQuery({"update subgrupa set artikal=$ARTIKAL, slika=$SLIKA",
                                         "where podgrupa=$GRUPA and sifra=$SIFRA;"})
                      : quickPanelQuery({"insert into subgrupa (podgrupa,sifra,artikal,slika)",
                                         "values ($GRUPA,$SIFRA,$ARTIKAL,$SLIKA);"});
    const std::string image = ImgSlika->GetData();
    const std::optional<std::string> slika = quickPanelPicture(ChkSlika->GetData(), image);
    q->set("Grupa", InpParam->get("Grupa"));
    q->set("Sifra", InpParam->get("Sifra"));
    q->set("Artikal", Ds->get("Id"));
    q->set("Slika", slika ? Value(*slika) : Value());
    if (!dravlink::PGEXEC(Value(q))) {
        setModalResult(2);
        return;
    }
    OutParam->set("Naziv", Ds->get("Naziv"));
    OutParam->set("Image", image);
    setModalResult(1);
}

} // namespace kelvora
