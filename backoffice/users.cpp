/*
 * Lists the users in a grid and lets them be added, changed and deleted. Add and change hand their
 * data to a TKorEdit through InpParam, which must be filled before Create, and the list is read
 * again only when the form ends with 1. Deleting goes through the data set Ds itself.
 */
#include "backoffice/users.h"

#include "backoffice/user_form.h"
#include "gui/alert_box.h"
#include "gui/colors.h"
#include "gui/edit_string.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/icon.h"
#include "gui/resources.h"
#include "grid/dsbrowse.h"

namespace kelvora {

using dravlink::Value;

TQueryPtr userListQuery()
{
    TQueryPtr q = TQuery::New();
    // The column names double as the InpParam names that TKorEdit reads, since KorUpd hands over
    // the whole row; renaming one here would leave its field empty there.
    q->Query = "select sifra::char(2) as id, ime, prezime, username, password, uid, jmbg, lkbr, status, oid\r\n"
               "from korisnik\r\n"
               "where sifra<>'000000' #OID\r\n"
               "order by sifra;\r\n";
    return q;
}

TKorisnik::TKorisnik(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Korisnici"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBottomLeftGeometry(this, pos, size);
    setFixedSize(this->size());

    Qry = userListQuery();
    Ds = dravlink::TPgTable::New(nullptr, Value(Qry), "korisnik");

    Brw = new grid::TDsBrowse(this, {4, 4}, {384, 212});
    Brw->DataSet = Ds;
    Brw->FntSize = 12;
    Brw->ColNames = {"id", "ime", "prezime", "status"};
    Brw->ColPictures = {Value(2), Value(15), Value(15), Value("")};
    Brw->TabStop = true;
    gui::setBackgroundColor(Brw, gui::color::EntryBackground);

    const auto makeIcon = [this](int y, int number, void (TKorisnik::*action)()) {
        auto *icon = new gui::TIcon(this, {396, y}, {24, 24});
        icon->setIconNumber(number);
        icon->Activate = [this, action](QPoint, gui::TIcon &) { (this->*action)(); };
        return icon;
    };
    IcoAdd = makeIcon(192, gui::icon::Add, &TKorisnik::KorAdd);
    IcoUpd = makeIcon(152, gui::icon::Change, &TKorisnik::KorUpd);
    IcoDel = makeIcon(112, gui::icon::Delete, &TKorisnik::KorDel);
}

void TKorisnik::KorAdd()
{
    TKorEdit form(this);
    form.InpParam->set("Mode", "U");
    form.Create();
    form.centerOver();
    if (form.ShowModal(form.EdtKorIme) == 1) {
        Ds->ReFresh();
        // The list is ordered by code and a new user gets the highest one, so the new row is the
        // last.
        Ds->GoBottom();
        Brw->RefreshAll();
    }
    form.Destroy();
}

void TKorisnik::KorUpd()
{
    if (Ds->Empty())
        return;
    const int row = Ds->RecNo();
    TKorEdit form(this);
    // The row goes in before Mode, so that Mode is set on top of the data just handed over.
    form.InpParam->SetData(Ds->GetData());
    form.InpParam->set("Mode", "I");
    form.Create();
    form.centerOver();
    if (form.ShowModal(form.EdtKorIme) == 1) {
        Ds->ReFresh();
        // The code cannot be edited in the form, so a change does not move the row in the order
        // and its old number still finds it.
        Ds->GoTo(row);
        Brw->RefreshAll();
    }
    form.Destroy();
}

void TKorisnik::KorDel()
{
    if (Ds->Empty())
        return;
    // The answer is the number of the button counted from 1, so 2 is "Da"; any other answer
    // deletes nothing.
    if (gui::ALERTBOX(this, "Paznja", "Obrisati Korisnika ?", {"Ne", "Da"}, 12) == 2)
        Ds->Delete();
}

} // namespace kelvora
