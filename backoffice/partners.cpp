/*
 * Runs the partner catalogue window around one query and one table object. Search writes the typed
 * text into the query and re-reads the table, which the grid displays. Adding and changing go
 * through a modal form whose fields come from the list in partnerFields, and the same list names
 * the columns written back, so screen and SQL stay in step. Update and delete are given no key:
 * they work on the row where the table stands.
 */
#include "backoffice/partners.h"

#include "backoffice/catalogue.h"
#include "gui/alert_box.h"
#include "gui/colors.h"
#include "gui/edit_string.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/icon.h"
#include "gui/resources.h"
#include "grid/dialog_edit.h"
#include "grid/dsbrowse.h"
#include "gui/form_controls.h"

#include <functional>

namespace kelvora {

using dravlink::Value;

TQueryPtr partnerQuery()
{
    TQueryPtr q = TQuery::New();
    // The two case tests are joined by "or", and an empty parameter makes its own test true. One
    // empty parameter therefore returns every partner, whatever the other holds.
    q->Query = "select sifra, pib, naziv, vlasnik, adresa, mesto, mb, tel, oid\r\n"
               "from partneri\r\n"
               "where (case when $SIFRA<>'' then sifra=$SIFRA or pib=$SIFRA else true end or "
               "case when $NAZIV<>'' then funkcije.sr_mala(naziv) like funkcije.sr_mala($NAZIV) else true end) #OID\r\n"
               "order by oem2ansi(naziv) collate funkcije.srpski, sifra;\r\n";
    // "*" is ordinary text to both = and like, so this start value matches no row unless a partner
    // really has it as code, tax number or name.
    q->set("Sifra", "*");
    q->set("Naziv", "*");
    return q;
}

const std::vector<PartnerField> &partnerFields()
{
    // Form order and write order follow this list. sifra is absent on purpose: ParAdd generates it
    // and ParUpd leaves it alone.
    static const std::vector<PartnerField> fields = {
        {"strPib", "pib", 13, "@N"},       {"strNaziv", "naziv", 60, ""},   {"strVlasnik", "vlasnik", 30, ""},
        {"strAdresa", "adresa", 40, ""},   {"strMesto", "mesto", 40, ""},   {"strMb", "mb", 10, "@N"},
        {"strTelefon", "tel", 20, ""},
    };
    return fields;
}

void addPartnerFields(grid::TDialogEdit &form, const dravlink::TPgTable *row)
{
    for (const PartnerField &f : partnerFields()) {
        // The blanks carry the field length into the form: mb starts as 10 spaces. A NULL column
        // falls back to them too, since it is not text.
        Value initial(std::string(f.length, ' '));
        if (row) {
            const Value v = row->Get(Value(f.column));
            // An empty column still gives the field its length.
            initial = v.isText() && !v.toText().empty() ? v : initial;
        }
        form.AddCtrl(f.declaration, initial, {}, {}, {}, {}, f.picture);
    }
}

TPartneri::TPartneri(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Sifarnik partnera"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBottomLeftGeometry(this, pos, size);
    // Must follow the geometry call, whose resulting size it freezes.
    setFixedSize(this->size());

    LblPretraga = new gui::Label(this, {8, 418}, {52, 20}, "Pretraga");
    LblPretraga->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    EdtPretraga = new gui::TEditString(this, {64, 418}, {204, 20});
    EdtPretraga->setFocusPolicy(Qt::StrongFocus);
    EdtPretraga->Valid = [this](const std::string &, gui::TEditString &) { return Search(); };

    // The action is captured by value because the parameter is gone once the constructor has
    // returned.
    const auto makeIcon = [this](int x, int number, std::function<void()> action) {
        auto *icon = new gui::TIcon(this, {x, 416}, {24, 24});
        icon->setIconNumber(number);
        icon->Activate = [action](QPoint, gui::TIcon &) { action(); };
        return icon;
    };
    IcoSearch = makeIcon(272, gui::icon::Search, [this] { Search(); });
    IcoAdd = makeIcon(340, gui::icon::Add, [this] { ParAdd(); });
    IcoUpd = makeIcon(380, gui::icon::Change, [this] { ParUpd(); });
    IcoDel = makeIcon(420, gui::icon::Delete, [this] { ParDel(); });

    auto *line = new gui::Separator(this, {8, 404}, {616, 4});
    line->setFrameShadow(QFrame::Raised);
    StatLine = line;

    // Ds is built on the same query object that Search changes; ReFresh depends on that.
    Qry = partnerQuery();
    Ds = dravlink::TPgTable::New(nullptr, Value(Qry), "partneri");
    Brw = new grid::TDsBrowse(this, {8, 8}, {616, 392});
    Brw->DataSet = Ds;
    Brw->FntSize = 12;
    // Names and pictures pair up by position: naziv, the third, gets 100.
    Brw->ColNames = {"sifra", "pib", "naziv", "mesto", "tel"};
    Brw->ColPictures = {Value(5), Value(13), Value(100), Value(40), Value(20)};
    Brw->TabStop = true;
    Brw->ItemSelected = [this](grid::TDsBrowse &) { ParUpd(); };
}

bool TPartneri::Search()
{
    setCatalogueSearch(*Qry, EdtPretraga->GetData());
    Ds->ReFresh();
    return true;
}

void TPartneri::ParAdd()
{
    grid::TDialogEdit form(this);
    form.SetTitle("Partner:[UNOS]");
    addPartnerFields(form, nullptr);
    form.Create();
    form.centerOver();
    if (form.ShowModal(1)) {
        // The new code is fetched after the form is accepted, so a cancelled form asks for none.
        std::vector<std::string> fields = {"sifra"};
        std::vector<Value> values = {Value(nextTableCode("partneri", 5))};
        for (const PartnerField &f : partnerFields()) {
            fields.push_back(f.column);
            values.push_back(form.GetNoIVar(f.declaration));
        }
        Ds->Append(fields, values);
    }
    form.Destroy();
}

void TPartneri::ParUpd()
{
    // Without rows there is nothing to fill the form from. The grid's ItemSelected also arrives
    // here.
    if (Ds->Empty())
        return;
    grid::TDialogEdit form(this);
    form.SetTitle("Partner:[ISPR]");
    addPartnerFields(form, Ds.get());
    form.Create();
    form.centerOver();
    if (form.ShowModal(1)) {
        std::vector<std::string> fields;
        std::vector<Value> values;
        for (const PartnerField &f : partnerFields()) {
            fields.push_back(f.column);
            values.push_back(form.GetNoIVar(f.declaration));
        }
        Ds->Update(fields, values);
    }
    form.Destroy();
}

void TPartneri::ParDel()
{
    if (Ds->Empty())
        return;
    // The answer is the button's position counted from 1, so 2 is "Da".
    if (gui::ALERTBOX(this, "Paznja", "Obrisati partnera ?", {"Ne", "Da"}, 12) == 2)
        Ds->Delete();
}

} // namespace kelvora
