/*
 * Shows the article catalogue in a grid and writes additions, changes and deletions straight to
 * the table artikli. Qry is shared with Ds: a search changes the parameters of Qry, and
 * Ds->ReFresh reads the rows again for the grid. Adding and changing share one path, in which
 * addArticleFields fills a TDialogEdit, the user accepts it, articleWrite reads the same controls
 * back by name, and Ds stores the columns. Icons and keys end in the same Art methods.
 */
#include "backoffice/articles.h"

#include "backoffice/barcodes.h"
#include "backoffice/catalogue.h"
#include "core/ttype.h"
#include "gui/alert_box.h"
#include "gui/colors.h"
#include "gui/edit_string.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/icon.h"
#include "gui/keys.h"
#include "gui/resources.h"
#include "grid/dialog_edit.h"
#include "grid/dsbrowse.h"
#include "app/appsys.h"
#include "gui/form_controls.h"

#include <QKeyEvent>

namespace kelvora {

using dravlink::Value;

namespace {

// Gives an empty Value when the record is not an object, so a choice field without a record passes
// on an empty value instead of failing in toObject.
Value member(const Value &record, const char *name)
{
    if (!record.isObject())
        return Value();
    return record.toObject()->get(name);
}

// Turns whatever is not text, such as a NULL column, into "", so that toText can be called on the
// outcome.
Value text(const Value &v)
{
    return v.isText() ? v : Value("");
}

} // namespace

TQueryPtr articleQuery()
{
    TQueryPtr q = TQuery::New();
    // The two tests are joined by "or", so an empty string in either parameter lets every row
    // through. That is why a parameter that should not select is set to "*" and not to "".
    q->Query = "select sifra, tip, naziv, jm, tarifa as t, cena, status, "
               "encode(convert_to(oem2ansi(naziv),'UTF8'),'hex') as utf_naziv, oid\r\n"
               "from artikli\r\n"
               "where (case when $SIFRA<>'' then sifra=$SIFRA else true end or "
               "case when $NAZIV<>'' then funkcije.sr_mala(naziv) like funkcije.sr_mala($NAZIV) else true end) #OID\r\n"
               "order by oem2ansi(naziv) collate funkcije.srpski, sifra;\r\n";
    q->set("Sifra", "*");
    q->set("Naziv", "*");
    return q;
}

Value articleKinds()
{
    return Value::array({Value::array({"Hrana", "H"}), Value::array({"Pice", "P"}), Value::array({"Usluga", "U"})});
}

// A null row means a new article. The control names are the contract with articleWrite, which
// fetches the values by them, so a name changed here must change there too.
void addArticleFields(grid::TDialogEdit &form, const dravlink::TPgTable *row)
{
    const Value taxRates = SysApp()->get("TarStruct");
    if (!row) {
        // The type is tested before toBool, so a setting that is not a logical value counts as
        // false and the new article starts with tax rate 4.
        const bool obveznik = SysPos()->get("Kli_Obveznik").isLogical() && SysPos()->get("Kli_Obveznik").toBool();
        form.AddCtrl("strNaziv", std::string(22, ' '));
        form.AddCtrl("strJm", std::string(3, ' '));
        form.AddCtrl("qryTarifa", Value(obveznik ? 1 : 4), taxRates);
        form.AddCtrl("numCena", Value(0), {}, {}, {}, {}, "999,999.99");
        form.AddCtrl("arrTip", "P", articleKinds());
        form.AddCtrl("logStatus", true);
        return;
    }
    const std::string naziv = text(row->Get(Value("naziv"))).toText();
    // The name is cut to 22 bytes, the same length as the blank name a new article starts with.
    form.AddCtrl("strNaziv", naziv.substr(0, std::min<size_t>(naziv.size(), 22)));
    form.AddCtrl("strJm", text(row->Get(Value("jm"))));
    form.AddCtrl("qryTarifa", row->Get(Value("t")), taxRates);
    form.AddCtrl("numCena", row->Get(Value("cena")), {}, {}, {}, {}, "999,999.99");
    form.AddCtrl("arrTip", text(row->Get(Value("tip"))), articleKinds());
    form.AddCtrl("logStatus", row->Get(Value("status")));
}

// fields and values run in parallel: the value at a position belongs to the column at that
// position, so the pushes below must keep the order of rest. With newCode "000124" there are eight
// pairs, the first two both "000124"; with an empty newCode there are six and the code columns
// stay untouched.
ArticleWrite articleWrite(const grid::TDialogEdit &form, const std::string &newCode)
{
    ArticleWrite w;
    if (!newCode.empty()) {
        w.fields = {"sifra", "orgsifra"};
        w.values = {Value(newCode), Value(newCode)};
    }
    const std::vector<std::string> rest = {"naziv", "jm", "tarifa", "cena", "tip", "status"};
    w.fields.insert(w.fields.end(), rest.begin(), rest.end());
    w.values.push_back(form.GetNoIVar("strNaziv"));
    w.values.push_back(form.GetNoIVar("strJm"));
    // The tax rate and the kind come back from the form as records, and the column takes just
    // their key: Sifra here, Id for the kind.
    w.values.push_back(member(form.GetNoIVar("qryTarifa"), "Sifra"));
    w.values.push_back(form.GetNoIVar("numCena"));
    w.values.push_back(member(form.GetNoIVar("arrTip"), "Id"));
    w.values.push_back(form.GetNoIVar("logStatus"));
    return w;
}

TArtikli::TArtikli(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Sifarnik artikala"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBottomLeftGeometry(this, pos, size);
    // The children have fixed coordinates, so the window keeps the size it was given.
    setFixedSize(this->size());

    LblPretraga = new gui::Label(this, {8, 418}, {52, 20}, "Pretraga");
    LblPretraga->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblPretraga->setAutoFillBackground(true);
    gui::setBackgroundColor(LblPretraga, gui::color::White);
    gui::setForegroundColor(LblPretraga, gui::color::DarkRed);

    EdtPretraga = new gui::TEditString(this, {64, 418}, {204, 20});
    EdtPretraga->ClrUnSelected = gui::color::EntryBackground;
    EdtPretraga->setFocusPolicy(Qt::StrongFocus);
    EdtPretraga->Valid = [this](const std::string &, gui::TEditString &) { return Search(); };

    const auto makeIcon = [this](int x, int number, std::function<void()> action) {
        auto *icon = new gui::TIcon(this, {x, 416}, {24, 24});
        icon->setIconNumber(number);
        // An empty action leaves Activate unset, which is the case for IcoImport.
        if (action)
            icon->Activate = [action](QPoint, gui::TIcon &) { action(); };
        return icon;
    };
    IcoSearch = makeIcon(272, gui::icon::Search, [this] { Search(); });
    IcoAdd = makeIcon(340, gui::icon::Add, [this] { ArtAdd(); });
    IcoUpd = makeIcon(380, gui::icon::Change, [this] { ArtUpd(); });
    IcoBcd = makeIcon(420, gui::icon::Barcodes, [this] { ArtBcd(); });
    IcoDel = makeIcon(460, gui::icon::Delete, [this] { ArtDel(); });
    IcoImport = makeIcon(600, gui::icon::Search, {});

    auto *line = new gui::Separator(this, {8, 404}, {616, 4});
    line->setFrameShadow(QFrame::Raised);
    StatLine = line;

    Qry = articleQuery();
    // Ds is built around the same query object that Qry holds. Parameters set on Qry later
    // therefore take effect at the next ReFresh.
    Ds = dravlink::TPgTable::New(nullptr, Value(Qry), "artikli");
    Brw = new grid::TDsBrowse(this, {8, 8}, {616, 392});
    Brw->DataSet = Ds;
    Brw->FntSize = 12;
    // Names and pictures pair up by position, so a column added to one list needs an entry at the
    // same place in the other. "t" is the alias the query gives to tarifa.
    Brw->ColNames = {"sifra", "tip", "naziv", "jm", "t", "cena", "status"};
    Brw->ColPictures = {Value(6), Value(1), Value(30), Value(3), Value("9"), Value("999,999.99"), Value("")};
    Brw->TabStop = true;
    // Selecting a row opens the form for a new article, as Enter does in KeyBoard; changing the
    // current row is on Insert.
    Brw->ItemSelected = [this](grid::TDsBrowse &) { ArtAdd(); };
    gui::setBackgroundColor(Brw, gui::color::EntryBackground);
}

bool TArtikli::Search()
{
    // The parameters must be in place before ReFresh runs the query. The focus then moves to the
    // grid, so the arrow keys work on the rows found.
    setCatalogueSearch(*Qry, EdtPretraga->GetData());
    Ds->ReFresh();
    Brw->setFocus(Qt::OtherFocusReason);
    return true;
}

void TArtikli::ArtAdd()
{
    grid::TDialogEdit form(this);
    form.SetTitle("Artikal:[UNOS]");
    addArticleFields(form, nullptr);
    form.Create();
    form.centerOver();
    if (form.ShowModal(1)) {
        // The code is drawn after the form is accepted, so a cancelled form uses up no number.
        const std::string code = nextTableCode("artikli", 6);
        const ArticleWrite w = articleWrite(form, code);
        if (Ds->Append(w.fields, w.values)) {
            // Narrows the catalogue to the article just stored. Naziv has to be "*" here, since ""
            // would bring back the whole table.
            Qry->set("Sifra", code);
            Qry->set("Naziv", "*");
            Ds->ReFresh();
        }
    }
    form.Destroy();
    Brw->setFocus(Qt::OtherFocusReason);
}

void TArtikli::ArtUpd()
{
    if (Ds->Empty())
        return;
    grid::TDialogEdit form(this);
    form.SetTitle("Artikal:[ISPR]");
    addArticleFields(form, Ds.get());
    form.Create();
    form.centerOver();
    if (form.ShowModal(1)) {
        // The empty code keeps sifra and orgsifra out of the update, so a change never renumbers
        // an article.
        const ArticleWrite w = articleWrite(form, {});
        Ds->Update(w.fields, w.values);
    }
    form.Destroy();
    Brw->setFocus(Qt::OtherFocusReason);
}

void TArtikli::ArtBcd()
{
    if (Ds->Empty())
        return;
    TArtBcd dialog(this);
    // The current row becomes the input of the dialog. It must be set before the dialog opens,
    // because TArtBcd::OnFormLoad takes Sifra and Naziv from it.
    dialog.InpParam->SetData(Ds->GetData());
    dialog.Create();
    dialog.centerOver();
    dialog.ShowModal(dialog.Edt);
    dialog.Destroy();
    Brw->setFocus(Qt::OtherFocusReason);
}

void TArtikli::ArtDel()
{
    if (Ds->Empty())
        return;
    // The answers count from 1, so 2 is "Da"; any other result leaves the article alone.
    if (gui::ALERTBOX(this, "Paznja", "Obrisati artikal ?", {"Ne", "Da"}, 12) == 2) {
        Ds->Delete();
        Brw->setFocus(Qt::OtherFocusReason);
    }
}

void TArtikli::KeyBoard(int nKey)
{
    switch (nKey) {
    case gui::key::Esc:
        setModalResult(2);
        break;
    case gui::key::Enter:
        ArtAdd();
        break;
    case gui::key::Insert:
        ArtUpd();
        break;
    case gui::key::Delete:
        ArtDel();
        break;
    default:
        break;
    }
}

void TArtikli::keyPressEvent(QKeyEvent *event)
{
    KeyBoard(gui::keyCode(*event));
    // Esc has set the result to 2 by now, and a dialog that is closing does not pass the key on.
    // While the result is 0 the base class sees the key too, after KeyBoard has acted on it.
    if (ModalResult() == 0)
        gui::TDialog::keyPressEvent(event);
}

} // namespace kelvora
