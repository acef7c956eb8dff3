/*
 * Lists the barcodes of one article and adds or deletes them in artikli_barkod. The caller fills
 * InpParam first; OnFormLoad then puts its Sifra into Qry and refreshes Ds, which feeds the grid.
 * Sifra from InpParam is also written with each new barcode, so the rows added belong to the
 * article being listed. After a change the grid is redrawn with RefreshAll.
 */
#include "backoffice/barcodes.h"

#include "backoffice/catalogue.h"
#include "gui/alert_box.h"
#include "gui/colors.h"
#include "gui/edit_string.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/icon.h"
#include "gui/keys.h"
#include "gui/resources.h"
#include "grid/dsbrowse.h"
#include "gui/form_controls.h"

namespace kelvora {

using dravlink::Value;

namespace {

// Icon resources 161 and 162: delete one, delete all.
constexpr int DeleteOneIcon = 161;
constexpr int DeleteAllIcon = 162;

} // namespace

TQueryPtr barcodeQuery()
{
    TQueryPtr q = TQuery::New();
    q->Query = "select barkod, status, oid\r\n"
               "from artikli_barkod\r\n"
               "where sifra=$SIFRA #OID\r\n"
               "order by barkod;\r\n";
    // No rows are expected under "*"; OnFormLoad replaces it with the code of the article.
    q->set("Sifra", "*");
    return q;
}

// The field pads its text with blanks, so an untouched field is not an empty string: 13 blanks
// trim to "" and count as nothing entered.
bool isBarcodeEntered(const std::string &value)
{
    return !trimmedText(value).empty();
}

TArtBcd::TArtBcd(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Barkodovi"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBottomLeftGeometry(this, pos, size);
    setFixedSize(this->size());

    Lbl = new gui::Label(this, {4, 200}, {296, 20}, "Naziv");
    Lbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Lbl->setAutoFillBackground(true);
    gui::setBackgroundColor(Lbl, gui::color::PaleGray);
    gui::setForegroundColor(Lbl, gui::color::DarkRed);

    Edt = new gui::TEditString(this, {4, 168}, {168, 24});
    Edt->Picture = "@N";
    Edt->Length = 13;
    Edt->ClrUnSelected = gui::color::EntryBackground;
    Edt->setFocusPolicy(Qt::StrongFocus);
    // A scanner ends each code with Enter: the code is stored and the field
    // waits, empty, for the next one.
    Edt->KeyBoard = [this](int key, gui::TEditString &) {
        // Enter on a blank field does nothing, and other keys need no handling here.
        if (key != gui::key::Enter || !isBarcodeEntered(Edt->GetData()))
            return;
        // BcdAdd reads the field itself, so it has to run before SetData empties it.
        BcdAdd();
        Edt->SetData();
        // The call is queued and runs once the current key event is finished, so the field ends up
        // with the focus even if handling Enter moves it elsewhere.
        QMetaObject::invokeMethod(Edt, [this] { Edt->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    };

    const auto makeIcon = [this](int x, int number, void (TArtBcd::*action)()) {
        auto *icon = new gui::TIcon(this, {x, 168}, {24, 24});
        icon->setIconNumber(number);
        icon->Activate = [this, action](QPoint, gui::TIcon &) { (this->*action)(); };
        return icon;
    };
    IcoAdd = makeIcon(180, gui::icon::Add, &TArtBcd::BcdAdd);
    IcoDel = makeIcon(224, DeleteOneIcon, &TArtBcd::BcdDel);
    IcoDelAll = makeIcon(272, DeleteAllIcon, &TArtBcd::BcdDelAll);

    Qry = barcodeQuery();
    Ds = dravlink::TPgTable::New(nullptr, Value(Qry), "artikli_barkod");
    Brw = new grid::TDsBrowse(this, {4, 4}, {292, 160});
    Brw->DataSet = Ds;
    Brw->FntSize = 12;
    Brw->ColNames = {"barkod", "status"};
    Brw->ColPictures = {Value(13), Value("")};
    Brw->TabStop = true;
    gui::setBackgroundColor(Brw, gui::color::EntryBackground);
}

void TArtBcd::OnFormLoad()
{
    const Value naziv = InpParam->get("Naziv");
    // A missing or non-text name shows as an empty caption.
    Lbl->SetCaption(naziv.isText() ? naziv.toText() : std::string());
    // Sifra must be set before ReFresh, otherwise the query would still look for "*".
    Qry->set("Sifra", InpParam->get("Sifra"));
    Ds->ReFresh();
    Brw->RefreshAll();
}

void TArtBcd::BcdAdd()
{
    const std::string value = Edt->GetData();
    // The add icon comes here directly, without the test in the key handler, so the blank check is
    // needed here as well.
    if (!isBarcodeEntered(value))
        return;
    Ds->Append({"barkod", "sifra", "status"}, {Value(value), InpParam->get("Sifra"), Value(true)});
    Brw->RefreshAll();
}

void TArtBcd::BcdDel()
{
    if (Ds->Empty())
        return;
    Ds->Delete();
    Brw->RefreshAll();
}

void TArtBcd::BcdDelAll()
{
    if (Ds->Empty())
        return;
    if (gui::ALERTBOX(this, "Paznja", "Obrisati sve barkodove ?", {"Ne", "Da"}, 12) == 2) {
        Ds->Zap();
        Brw->RefreshAll();
    }
}

} // namespace kelvora
