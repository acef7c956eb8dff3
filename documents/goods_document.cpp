/*
 * Shows goods documents of one kind as two linked lists, headers above and their items below, and
 * lets the user filter, add, change, delete and print them. The kind picks the SQL, the form
 * fields and the grid columns. QryDok and QryStv hold the parameters for DsDok and DsStv, so a
 * handler first sets parameters and then calls ReFresh. A re-read of the headers is followed by
 * DokDet, which points the items at the current header and sums them. Item edits then adjust these
 * totals by the difference.
 */
#include "documents/goods_document.h"

#include "app/appsys.h"
#include "documents/document_text.h"
#include "core/codepage.h"
#include "core/number_utils.h"
#include "documents/receipt_review.h"
#include "dravlink/host.h"
#include "dravlink/statements.h"
#include "dravlink/tpgtable.h"
#include "grid/dialog_edit.h"
#include "grid/dsbrowse.h"
#include "grid/qryselect.h"
#include "grid/selselect.h"
#include "gui/alert_box.h"
#include "gui/colors.h"
#include "gui/date_picker.h"
#include "gui/dslistbox.h"
#include "gui/edit_string.h"
#include "gui/fonts.h"
#include "gui/frames.h"
#include "gui/icon.h"
#include "gui/keys.h"
#include "gui/prompt.h"
#include "gui/resources.h"
#include "gui/text.h"
#include "gui/form_controls.h"
#include "core/text_utils.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <array>
#include <functional>
#include <initializer_list>
#include <utility>

namespace kelvora {

using doctext::joinLines;
using doctext::textOf;
using doctext::numberOf;
using dravlink::DataSet;
using dravlink::Decimal;
using dravlink::Value;

namespace {

// A text cut or padded with blanks to `length` characters.
std::string padded(const std::string &text, size_t length)
{
    // Works in both directions: "AB" to length 4 gives "AB" and two blanks, "ABCDE" gives "ABCD".
    // The unit is one char, so the text should be in a single-byte code page.
    std::string result = text.substr(0, length);
    result.resize(length, ' ');
    return result;
}

// A member of a record that a form field gave back; no value for none.
Value member(const Value &record, const char *name)
{
    return record.isObject() ? record.get(name) : Value();
}

// The code a lookup or drop-down record holds, blanks removed; "" for none.
std::string recordCode(const Value &record)
{
    // Codes may come as numbers or as text; both end as trimmed text, so callers can test for
    // "nothing chosen" with empty().
    const Value code = member(record, "Sifra");
    if (code.isNumber())
        return NTRIM(code.toNumber());
    return std::string(trimBlanks(textOf(code)));
}

// The library's message boxes held back while a write is tried, so that a
// refusal the caller deals with itself is not shown; release() shows them.
class HeldMessages
{
public:
    // The hook captures `this`, so the object must stay where it is and the earlier hook must be
    // back before it goes. The destructor sees to that. Messages still held then are dropped
    // without being shown.
    HeldMessages()
    {
        m_previous = dravlink::host::setMessageBoxHook(
            [this](const std::string &title, const std::string &text) { m_held.emplace_back(title, text); });
    }
    ~HeldMessages() { dravlink::host::setMessageBoxHook(m_previous); }

    void release()
    {
        // The earlier hook is put back first. Otherwise messageBox would come back to this
        // object's hook and add to m_held while the loop is walking through it.
        dravlink::host::setMessageBoxHook(m_previous);
        for (const auto &[title, text] : m_held)
            dravlink::host::messageBox(title, text);
        m_held.clear();
    }

private:
    dravlink::host::MessageBoxHook m_previous;
    std::vector<std::pair<std::string, std::string>> m_held;
};

// How often a new header tries a fresh number when another workstation took
// the one it read.
constexpr int NumberAttempts = 5;

const char *const QuantityPicture = "999,999.999";
const char *const ValuePicture = "999,999.99";

gui::CheckBox *filterCheckBox(QWidget *parent, QPoint pos, int width, const char *caption, const char *toolTip)
{
    auto *box = new gui::CheckBox(parent, pos, {width, 20}, caption);
    box->setFont(gui::fontFromName("8.MS Sans Serif"));
    // A null tooltip is allowed and leaves the box without one, as the partner filter does.
    if (toolTip)
        box->setToolTip(gui::cp852ToQString(cp852(toolTip)));
    box->setFocusPolicy(Qt::StrongFocus);
    return box;
}

gui::TEditString *numberField(QWidget *parent, QPoint pos, const char *toolTip)
{
    auto *field = new gui::TEditString(parent, pos, {48, 20});
    field->Length = 6;
    field->Picture = "@N";
    field->ClrUnSelected = gui::color::EntryBackground;
    // The text is taken as Latin-1, which suits the plain ASCII tooltips passed here. One with
    // letters such as "č" has to go through cp852, as in filterCheckBox and icon.
    field->setToolTip(QString::fromLatin1(toolTip));
    field->setFocusPolicy(Qt::StrongFocus);
    return field;
}

gui::TDatePicker *datePicker(QWidget *parent, QPoint pos, const char *toolTip)
{
    auto *picker = new gui::TDatePicker(parent, pos, {80, 20});
    picker->Type = "date";
    picker->setToolTip(QString::fromLatin1(toolTip));
    return picker;
}

gui::TIcon *icon(QWidget *parent, QPoint pos, int number, const char *toolTip, std::function<void()> action)
{
    auto *ico = new gui::TIcon(parent, pos, {32, 32});
    ico->setIconNumber(number);
    ico->setToolTip(gui::cp852ToQString(cp852(toolTip)));
    ico->setFocusPolicy(Qt::StrongFocus);
    // The action is moved into the handler and lives as long as the icon. The screen's actions
    // capture `this`, which works because the icons are children of that screen.
    ico->Activate = [action = std::move(action)](QPoint, gui::TIcon &) { action(); };
    return ico;
}

QFrame *sunkenLine(QWidget *parent, QPoint pos)
{
    auto *line = new gui::Separator(parent, pos, {784, 4});
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

grid::TDsBrowse *documentGrid(QWidget *parent, QPoint pos, std::shared_ptr<dravlink::TPgTable> ds,
                              std::array<int, 3> colours)
{
    auto *grid = new grid::TDsBrowse(parent, pos, {784, 208});
    grid->DataSet = std::move(ds);
    grid->FntSize = 10;
    grid->TabStop = true;
    grid->ColorSchema = colours;
    return grid;
}

} // namespace

// Each filter is a flag with its bounds: with CHKBROJ false the case yields true and the bounds do
// not matter. STATUS 0 shows headers with stt false, 1 those with stt true, any other number both.
// "#OID" stands beside the filters, so a single row re-read by its oid must still match them and
// can come back empty; DokUpd deals with that.
std::string goodsHeaderStatement(GoodsKind kind)
{
    if (kind == GoodsKind::Calculation) {
        // The partner's code is taken from partneri and not from the document. The outer join
        // keeps a header whose partner is gone from the catalogue, but its sifra is then null;
        // DokUpd relies on this to notice the case.
        return joinLines({
            "select d.kid, d.dokid, d.broj, d.vd, d.tip, d.datum, p.sifra as sifra, p.naziv::char(40) as partner, "
            "d.rac_broj, d.rac_datum, d.rac_valuta, (k.ime||' '||k.prezime)::char(30) as operater, "
            "d.owner_stamp as vreme, d.napomena::char(60) as napomena, d.stt, d.oid",
            "from (select *",
            "from dokument",
            "where kid=$KLIJENT",
            "and objekat=$OBJEKAT",
            "and vd=$VD",
            "and case when $CHKBROJ then broj>=$BROJOD and broj<=$BROJDO else true end",
            "and case when $CHKDATUM then datum>=$DATUMOD and datum<=$DATUMDO else true end",
            "and case when $CHKPARTNER then partner=$PARTNER else true end",
            "and case $STATUS when 0 then stt=false when 1 then stt=true else true end",
            "#OID) d",
            "left outer join partneri p on p.sifra=d.partner",
            "left outer join korisnik k on k.sifra=d.owner_id",
            "order by broj;",
        });
    }
    return joinLines({
        "select d.kid, d.dokid, d.broj, d.vd, d.tip, d.datum, d.rac_broj, "
        "(k.ime||' '||k.prezime)::char(30) as operater, d.owner_stamp as vreme, "
        "d.napomena::char(60) as napomena, d.stt, d.oid",
        "from (select *",
        "from dokument",
        "where kid=$KLIJENT",
        "and objekat=$OBJEKAT",
        "and vd=$VD",
        "and case when $CHKBROJ then broj>=$BROJOD and broj<=$BROJDO else true end",
        "and case when $CHKDATUM then datum>=$DATUMOD and datum<=$DATUMDO else true end",
        "and case $STATUS when 0 then stt=false when 1 then stt=true else true end",
        "#OID) d",
        "left outer join korisnik k on k.sifra=d.owner_id",
        "order by broj;",
    });
}

// The three nested selects build on each other: the innermost rounds the line values, the middle
// one takes the VAT from the rounded sale value, the outer one computes the margin. SQL cannot use
// a column alias in the select list that defines it, so the levels cannot be merged as they stand.
// A sale value of 240.00 with 40.00 VAT and a purchase value of 140.00 leaves a margin of 60.00.
std::string goodsItemStatement(GoodsKind kind)
{
    // Each line's values as the printed document has them: quantity times price
    // rounded to the para, the VAT contained in the sale value, the margin what
    // is left. The footers sum these, so rows, footers and paper agree.
    const char *columns = kind == GoodsKind::Calculation
                              ? "select r.dokstav as rbroj, a.sifra as id, a.orgsifra as sifra, a.naziv, a.jm, "
                                "r.tarifa as t, r.stopa, r.ulaz as kol, r.ncena, r.v_nvred as nvred, "
                                "r.v_pvred - r.v_nvred - r.v_pdv as ruc, r.v_pdv as pdv, r.v_pvred as pvred, "
                                "r.pcena, r.oid"
                              : "select r.dokstav as rbroj, a.sifra as id, a.orgsifra as sifra, a.naziv, a.jm, "
                                "r.tarifa as t, r.stopa, r.ulaz as kol, r.v_pdv as pdv, r.v_pvred as pvred, "
                                "r.pcena, r.oid";
    const char *values = kind == GoodsKind::Calculation
                             ? "from (select *, round(ulaz*ncena, 2) as v_nvred, round(ulaz*pcena, 2) as v_pvred"
                             : "from (select *, round(ulaz*pcena, 2) as v_pvred";
    return joinLines({
        columns,
        "from (select v.*, funkcije.pdv_u_iznosu(v.v_pvred, v.stopa) as v_pdv",
        values,
        "from rpromet where kid=$KLIJENT and dokid=$DOKID #OID) v) r",
        "left outer join artikli a on a.sifra=r.sifra",
        "order by r.dokstav;",
    });
}

// Numbers run separately for each client, object and document kind. The result is the highest
// number in use, not the next one; nextDocumentNumber adds the 1. Nothing is reserved, so two
// workstations can read the same value, which appendHeader allows for.
TQueryPtr nextNumberQuery(const Value &klijent, const Value &objekat, const std::string &vd)
{
    TQueryPtr q = TQuery::New();
    q->Query = joinLines({"select max(broj) as broj", "from dokument",
                          "where kid=$KLIJENT and objekat=$OBJEKAT and vd=$VD;"});
    q->SetNoIVar("Klijent", klijent);
    q->SetNoIVar("Objekat", objekat);
    q->SetNoIVar("Vd", vd);
    return q;
}

// Gives the highest item number of one document. StvAdd adds 1 for the form's title; itemRow does
// not write a number into the row.
TQueryPtr itemNumberQuery(const Value &klijent, const Value &dokid)
{
    TQueryPtr q = TQuery::New();
    q->Query = joinLines({"select max(dokstav) as rbroj", "from rpromet", "where kid=$KLIJENT and dokid=$DOKID;"});
    q->SetNoIVar("Klijent", klijent);
    q->SetNoIVar("DokId", dokid);
    return q;
}

// The first column is the text the user sees, for example "3 20% " followed by the rate's name.
// The columns sifra and stopa must stay in the list, because itemRow reads both from the chosen
// record.
TQueryPtr taxRateQuery()
{
    TQueryPtr q = TQuery::New();
    q->Query = joinLines({"select sifra||' '||stopa||'% '||naziv as naziv, sifra, stopa", "from tarife",
                          "order by sifra;"});
    return q;
}

// Takes the highest number as a number or as text, drops a fraction and adds 1: "000041" gives 42
// and then "000042". Leading zeros make text order agree with number order, so "000009" comes
// before "000010". Results of six or more digits are not cut.
std::string nextDocumentNumber(const Value &highest)
{
    const Decimal number = (highest.isNumber() ? highest.toNumber() : Decimal::parse(std::string(trimBlanks(textOf(highest)))))
                               .trunc()
                           + 1;
    std::string digits = NTRIM(number);
    if (digits.size() < 6)
        digits.insert(0, 6 - digits.size(), '0');
    return digits;
}

// Brings a typed bound into the form that nextDocumentNumber gives, so that both compare alike:
// "12" becomes "000012". An empty field becomes "000000"; as an upper bound that leaves out every
// higher number while the number filter is on.
std::string numberBound(const std::string &typed)
{
    std::string bound = std::string(trimBlanks(typed));
    if (bound.size() < 6)
        bound.insert(0, 6 - bound.size(), '0');
    return bound;
}

// The sale price includes the VAT, so the tax is pcena * stopa / (100 + stopa). For a price of
// 120, a rate of 20 and a purchase price of 70 that is 120 * 20 / 120 = 20 VAT, a base of 100 and
// a margin of 30. The amounts are for one unit and are not rounded here.
ItemAmounts itemAmounts(const Decimal &pcena, const Decimal &stopa, const Decimal &ncena)
{
    ItemAmounts a;
    const Decimal divisor = Decimal(100) + stopa;
    // A rate of -100 percent would divide by zero: no VAT in such a price.
    a.pdv = divisor.isZero() ? Decimal() : pcena * stopa / divisor;
    a.osnovica = pcena - a.pdv;
    a.ruc = a.osnovica - ncena;
    return a;
}

// Reads the current row of the set, so the caller must stand on the right one. A negative sign
// takes the row out again, which lets an edit be booked as old values off and new values on. A
// column that gives no number counts as 0.
void GoodsTotals::add(DataSet &items, int sign)
{
    const auto value = [&items, sign](const char *column) {
        const Decimal v = numberOf(items.get(column));
        return sign < 0 ? -v : v;
    };
    nvred += value("nvred");
    ruc += value("ruc");
    pdv += value("pdv");
    pvred += value("pvred");
}

GoodsTotals sumGoodsItems(DataSet &items)
{
    GoodsTotals totals;
    if (!items.Empty()) {
        items.GoTop();
        while (!items.Eof()) {
            totals.add(items);
            items.Skip();
        }
    }
    // The loop leaves the set behind its last row; going back to the top makes the first item
    // current again for the grid and the item commands.
    items.GoTop();
    return totals;
}

ReportCall goodsDocumentReport(const std::string &vd, const std::string &dokid)
{
    return ReportCall{vd, "1", {{"DOKID", dokid}}};
}

// The screen.

TGoodsDocuments::TGoodsDocuments(GoodsKind kind, const char *initialTitle, QWidget *owner)
    : gui::TDialog(owner), m_kind(kind)
{
    setWindowTitle(QString::fromLatin1(initialTitle));
    setFont(gui::fontFromName("8.Arial"));
    setFixedSize(800, 560);
    move(345, 129);

    // The session's client and object are read once, here, and stay fixed in both list queries for
    // the life of the screen.
    const TTypePtr pos = SysPos();
    const dravlink::Date today = gui::todayDate();
    QryDok = TQuery::New();
    QryDok->Query = goodsHeaderStatement(kind);
    QryDok->SetNoIVar("Klijent", pos->get("Kli_Sifra"));
    QryDok->SetNoIVar("Objekat", pos->get("Obj_Sifra"));
    QryDok->SetNoIVar("Vd", Vd);
    QryDok->SetNoIVar("ChkBroj", false);
    QryDok->SetNoIVar("BrojOd", "");
    QryDok->SetNoIVar("BrojDo", "");
    QryDok->SetNoIVar("ChkDatum", false);
    QryDok->SetNoIVar("DatumOd", today);
    QryDok->SetNoIVar("DatumDo", today);
    // CHKPARTNER and PARTNER stand only in the calculation statement. There they must be set
    // before the first read, because a marker without its parameter stays in the SQL as it is.
    if (isCalculation()) {
        QryDok->SetNoIVar("ChkPartner", false);
        QryDok->SetNoIVar("Partner", "");
    }
    QryDok->SetNoIVar("Status", 1);
    // The table is given the query object itself. The handlers change parameters on QryDok and
    // then call ReFresh, without building another statement or table.
    DsDok = dravlink::TPgTable::New(nullptr, Value(QryDok), "dokument");

    QryStv = TQuery::New();
    QryStv->Query = goodsItemStatement(kind);
    QryStv->SetNoIVar("Klijent", pos->get("Kli_Sifra"));
    // Fills the marker until DokDet puts in the id of the current header.
    QryStv->SetNoIVar("DokId", "*");
    DsStv = dravlink::TPgTable::New(nullptr, Value(QryStv), "rpromet");

    // From the top: the filter strip, the header icons and grid, the item
    // icons and grid. Positions are lower-left corners.
    GrpFilter = new gui::TBoxRaised(this, {8, 520}, {784, 36});
    ChkBroj = filterCheckBox(this, {14, 528}, 52, "Broj", "Uključi / Isključi filtriranje po broju");
    EdtBrojOd = numberField(this, {68, 528}, "Startni broj dokumenta");
    EdtBrojDo = numberField(this, {120, 528}, "Krajnji broj dokumenta");
    ChkDatum = filterCheckBox(this, {178, 528}, 56, "Datum", "Uključi / Isključi filtriranje po datumu");
    EdtDatumOd = datePicker(this, {236, 528}, "Startni datum");
    EdtDatumDo = datePicker(this, {320, 528}, "Krajnji datum");
    if (isCalculation()) {
        ChkPartner = filterCheckBox(this, {412, 528}, 64, "Partner", nullptr);
        EdtPartner = new gui::TDsListBox(this, {478, 528}, {160, 20});
        EdtPartner->SetNoIVar("Query", std::string("select naziv, sifra from partneri\torder by naziv;"));
        EdtPartner->setToolTip(QStringLiteral("Odabir partnera"));
        EdtPartner->setMaxVisibleItems(10);
    }
    IcoSearch = icon(this, {756, 522}, gui::icon::Search, "Pretraga dokumenata po filteru", [this] { Search(); });
    StatLine1 = sunkenLine(this, {8, 512});

    IcoDokAdd = icon(this, {8, 476}, gui::icon::Add, "Dokument - Unos", [this] { DokAdd(); });
    IcoDokUpd = icon(this, {44, 476}, gui::icon::Change, "Dokument - Ispravka", [this] { DokUpd(); });
    IcoDokDel = icon(this, {80, 476}, gui::icon::Delete, "Dokument - Brisanje", [this] { DokDel(); });

    BrwDok = documentGrid(this, {8, 264}, DsDok,
                          {gui::rgbColor(255, 128, 255), gui::rgbColor(255, 200, 255), gui::rgbColor(255, 220, 255)});
    // ColNames and ColPictures go together by position, so a column added to one needs its entry
    // in the other. The names must also be columns of the statement for the same kind; a partner
    // column, for instance, exists only for calculations.
    if (isCalculation()) {
        BrwDok->ColNames = {"broj", "datum", "partner", "rac_broj", "rac_datum", "rac_valuta", "operater", "vreme", "stt"};
        BrwDok->ColPictures = {6, Value(), 40, 15, Value(), Value(), 30, 19, Value()};
    } else {
        BrwDok->ColNames = {"broj", "datum", "rac_broj", "napomena", "operater", "vreme", "stt"};
        BrwDok->ColPictures = {6, Value(), 15, 60, 30, 19, Value()};
    }
    // Moving to another header runs DokDet, and this keeps the lower grid and the footers on the
    // selected document.
    BrwDok->ItemMarked = [this](grid::TDsBrowse &) { DokDet(); };
    BrwDok->KeyBoard = [this](int key, grid::TDsBrowse &) { DokKey(key); };

    StatLine2 = sunkenLine(this, {8, 256});
    IcoStvAdd = icon(this, {8, 220}, gui::icon::Add, "Stavka - Unos", [this] { StvAdd(); });
    IcoStvUpd = icon(this, {44, 220}, gui::icon::Change, "Stavka - Ispravka", [this] { StvUpd(); });
    IcoStvDel = icon(this, {80, 220}, gui::icon::Delete, "Stavka - Brisanje", [this] { StvDel(); });
    IcoPrint = icon(this, {760, 476}, gui::icon::Print, "Dokument - Štampa", [this] { Report(); });

    BrwStv = documentGrid(this, {8, 8}, DsStv,
                          {gui::rgbColor(128, 128, 255), gui::rgbColor(200, 200, 255), gui::rgbColor(220, 220, 255)});
    if (isCalculation()) {
        BrwStv->ColNames = {"rbroj", "sifra", "naziv", "jm", "t", "stopa", "kol", "ncena", "nvred", "ruc",
                            "pdv", "pvred", "pcena"};
        BrwStv->ColPictures = {"99999", 6, 30, 3, "9", "99.99", "9,999.999", "9,999.99", ValuePicture,
                               ValuePicture, ValuePicture, ValuePicture, "9,999.99"};
    } else {
        BrwStv->ColNames = {"rbroj", "sifra", "naziv", "jm", "t", "stopa", "kol", "pdv", "pvred", "pcena"};
        BrwStv->ColPictures = {"99999", 6, 30, 3, "9", "99.99", "9,999.999", ValuePicture, ValuePicture, "9,999.99"};
    }
    BrwStv->KeyBoard = [this](int key, grid::TDsBrowse &) { StvKey(key); };
}

TGoodsDocuments::~TGoodsDocuments() = default;

void TGoodsDocuments::Create()
{
    // The first reading of the headers already asks for the screen's kind.
    QryDok->SetNoIVar("Vd", Vd);
    gui::TDialog::Create();
}

void TGoodsDocuments::OnFormLoad()
{
    setWindowTitle(gui::cp852ToQString(VdNaziv));
    BrwDok->SetLeftFrozen({1, 2, 3});
    BrwStv->SetLeftFrozen({1, 2, 3});
    // The partner list is built for calculations only; for stock-taking the pointer stays null.
    if (EdtPartner)
        EdtPartner->SetData();
    const dravlink::Date today = gui::todayDate();
    // Presets the fields to the last seven days. The query does not take them over until Search,
    // and even then they count only with the date box ticked.
    EdtDatumOd->SetData(today.addDays(-7));
    EdtDatumDo->SetData(today);
    DokDet();
}

std::string TGoodsDocuments::formWord() const
{
    return isCalculation() ? "Kalkulacija" : "Popis";
}

// Copies the whole filter strip into the query before the read. The status is not part of the
// strip: it keeps what Key or DokAdd set last.
void TGoodsDocuments::Search()
{
    QryDok->SetNoIVar("ChkBroj", ChkBroj->GetData());
    QryDok->SetNoIVar("BrojOd", numberBound(EdtBrojOd->GetData()));
    QryDok->SetNoIVar("BrojDo", numberBound(EdtBrojDo->GetData()));
    QryDok->SetNoIVar("ChkDatum", ChkDatum->GetData());
    QryDok->SetNoIVar("DatumOd", EdtDatumOd->GetData());
    QryDok->SetNoIVar("DatumDo", EdtDatumDo->GetData());
    if (isCalculation()) {
        QryDok->SetNoIVar("ChkPartner", ChkPartner->GetData());
        QryDok->SetNoIVar("Partner", EdtPartner->GetData());
    }
    QryDok->SetNoIVar("Vd", Vd);
    DsDok->ReFresh();
    DokDet();
}

// Has to run whenever another header becomes current or the header list is read again; otherwise
// the items and totals of the earlier document would stay on screen. The sum walks through all
// items once, and later item edits start from its result.
void TGoodsDocuments::DokDet()
{
    QryStv->SetNoIVar("DokId", DsDok->get("dokid"));
    DsStv->ReFresh();
    setTotals(sumGoodsItems(*DsStv));
}

GoodsTotals TGoodsDocuments::totals() const
{
    // Filled by position, so the order has to follow the fields of GoodsTotals: purchase value,
    // margin, VAT, sale value.
    return GoodsTotals{NVred, Ruc, Pdv, PVred};
}

void TGoodsDocuments::setTotals(const GoodsTotals &totals)
{
    NVred = totals.nvred;
    Ruc = totals.ruc;
    Pdv = totals.pdv;
    PVred = totals.pvred;
    showTotals();
}

void TGoodsDocuments::showTotals()
{
    // The stock-taking grid has no nvred and ruc columns, so their footers are set for
    // calculations only.
    if (isCalculation()) {
        BrwStv->SetCaption("F", "nvred", Value(NVred));
        BrwStv->SetCaption("F", "ruc", Value(Ruc));
    }
    BrwStv->SetCaption("F", "pdv", Value(Pdv));
    BrwStv->SetCaption("F", "pvred", Value(PVred));
}

void TGoodsDocuments::Report()
{
    if (DsDok->Empty())
        return;
    VIEWREPORT(this, goodsDocumentReport(Vd, std::string(trimBlanks(textOf(DsDok->get("dokid"))))));
}

void TGoodsDocuments::Key(int key)
{
    if (key == gui::key::Esc) {
        close();
        return;
    }
    // A key that stands for no status gives an empty optional and changes nothing. For the others,
    // title and query take the same status, so the caption matches the rows, and DokDet moves the
    // items to the new current header.
    const std::optional<int> status = fiscalFilterForKey(key);
    if (!status)
        return;
    setWindowTitle(gui::cp852ToQString(filterTitle(VdNaziv, *status)));
    QryDok->SetNoIVar("Status", *status);
    DsDok->ReFresh();
    DokDet();
}

void TGoodsDocuments::keyPressEvent(QKeyEvent *event)
{
    // Keys the filter helper does not take go on to the dialog, so its own key handling still
    // works.
    if (!filterKeyPressed(*event, [this](int key) { Key(key); }))
        gui::TDialog::keyPressEvent(event);
}

void TGoodsDocuments::DokKey(int key)
{
    if (key == gui::key::Enter)
        DokAdd();
    else if (key == gui::key::Insert)
        DokUpd();
    else if (key == gui::key::Delete)
        DokDel();
}

void TGoodsDocuments::StvKey(int key)
{
    if (key == gui::key::Enter)
        StvAdd();
    else if (key == gui::key::Insert)
        StvUpd();
    else if (key == gui::key::Delete)
        StvDel();
}

// Headers.

void TGoodsDocuments::addHeaderFields(grid::TDialogEdit &form, bool changing)
{
    const dravlink::Date today = gui::todayDate();
    const auto start = [this, changing](const char *column, const Value &adding) {
        return changing ? DsDok->get(column) : adding;
    };
    // A new header starts with the status the list is showing: true when the filter is 1, false
    // for any other filter.
    const Value status = changing ? DsDok->get("stt") : Value(QryDok->GetNoIVar("Status").toInt() == 1);
    const std::string racBroj = changing ? padded(textOf(DsDok->get("rac_broj")), 15) : std::string(15, ' ');
    const std::string napomena = changing ? padded(textOf(DsDok->get("napomena")), 60) : std::string(60, ' ');
    if (isCalculation()) {
        form.AddCtrl("selPartner", changing ? DsDok->get("sifra") : Value(""), SysApp()->get("ParStruct"),
                     "Dobavljac");
        form.AddCtrl("datDatum", start("datum", today), {}, "Datum");
        form.AddCtrl("strRnBroj", racBroj, {}, "Racun");
        form.AddCtrl("datRnDatum", start("rac_datum", today), {}, "Datum racuna");
        form.AddCtrl("datRnValuta", start("rac_valuta", today), {}, "Valuta racuna");
    } else {
        form.AddCtrl("datDatum", start("datum", today), {}, "Datum");
        form.AddCtrl("strRnBroj", racBroj, {}, "Opis");
    }
    form.AddCtrl("strNapomena", napomena, {}, "Napomena");
    form.AddCtrl("logStt", status, {}, "Status");
}

// Writes a new header from the accepted form and returns its number, or an empty text when nothing
// was saved. DokAdd uses the number to filter the list down to the new document.
std::string TGoodsDocuments::appendHeader(const grid::TDialogEdit &form)
{
    const TTypePtr pos = SysPos();
    const TQueryPtr next = nextNumberQuery(pos->get("Kli_Sifra"), pos->get("Obj_Sifra"), Vd);
    const Value datum = form.GetNoIVar("datDatum");
    std::vector<std::string> columns = {"kid", "objekat", "vd", "broj", "datum", "tip"};
    // Columns and values are matched by position. The empty fourth entry, values[3], belongs to
    // "broj" and is filled at each attempt, so anything inserted before it would put the number
    // into another column.
    std::vector<Value> values = {pos->get("Kli_Sifra"), pos->get("Obj_Sifra"), Vd, Value(), datum, "U"};
    if (isCalculation()) {
        const std::string partner = recordCode(form.GetNoIVar("selPartner"));
        columns.insert(columns.end(), {"partner", "rac_broj", "rac_datum", "rac_valuta"});
        // With no supplier chosen the column gets no value instead of an empty code.
        values.insert(values.end(), {partner.empty() ? Value() : Value(partner), form.GetNoIVar("strRnBroj"),
                                     form.GetNoIVar("datRnDatum"), form.GetNoIVar("datRnValuta")});
    } else {
        columns.insert(columns.end(), {"rac_broj", "rac_datum", "rac_valuta"});
        // A stock-taking has no invoice dates of its own, so the document's date goes into both
        // columns.
        values.insert(values.end(), {form.GetNoIVar("strRnBroj"), datum, datum});
    }
    columns.insert(columns.end(), {"napomena", "owner_id", "stt"});
    values.insert(values.end(), {form.GetNoIVar("strNapomena"), "000000", form.GetNoIVar("logStt")});

    // The number is read again just before the write. When another workstation
    // saved a header of the kind in between, its number is taken: the header
    // goes under the next free one, the user's entries unchanged.
    for (int attempt = 1; attempt <= NumberAttempts; ++attempt) {
        const std::string number = nextDocumentNumber(dravlink::PGGET(Value(next)));
        values[3] = number;
        // Created anew for each attempt: a refusal caused by a taken number disappears with the
        // object when the loop goes round, and only the last outcome reaches the user.
        HeldMessages held;
        if (DsDok->Append(columns, values)) {
            held.release();
            return number;
        }
        // Asks whether the number just tried exists by now. If it does, the collision explains the
        // refusal and the next attempt reads a higher number. A count of 0 means the write failed
        // for another reason, which a new number would not cure, so the held messages are shown
        // and the loop ends. The last attempt ends the same way whatever the count is.
        TQueryPtr taken = nextNumberQuery(pos->get("Kli_Sifra"), pos->get("Obj_Sifra"), Vd);
        taken->Query = "select count(*) from dokument where kid=$KLIJENT and objekat=$OBJEKAT and vd=$VD "
                       "and broj=$BROJ;";
        taken->SetNoIVar("Broj", number);
        if (attempt == NumberAttempts || dravlink::PGGET(Value(taken)).toInt() == 0) {
            held.release();
            break;
        }
    }
    return {};
}

// Runs one entry form from start to end. The fields must be added before Create, and `accepted`
// must run before Destroy because it reads its values from the form. It may return a widget to get
// the focus; null keeps the one the caller named. A cancelled form skips `accepted` and writes
// nothing.
void TGoodsDocuments::runForm(const std::string &title, const std::function<void(grid::TDialogEdit &)> &fields,
                              int focusField, QWidget *focus,
                              const std::function<QWidget *(grid::TDialogEdit &)> &accepted)
{
    grid::TDialogEdit form(this);
    form.SetTitle(title);
    fields(form);
    form.Create();
    form.centerOver(this);
    if (form.ShowModal(focusField)) {
        if (QWidget *next = accepted(form))
            focus = next;
    }
    form.Destroy();
    focus->setFocus();
}

bool TGoodsDocuments::askDelete(const char *question)
{
    // The result counts the buttons from 1, so 2 is "Da"; any other result means no.
    return gui::ALERTBOX(this, "Paznja", question, {"Ne", "Da"}, 12) == 2;
}

void TGoodsDocuments::DokAdd()
{
    const TTypePtr pos = SysPos();
    // This number is for the title only. The one that is saved is read again in appendHeader and
    // can be higher if another workstation saved in the meantime.
    const TQueryPtr next = nextNumberQuery(pos->get("Kli_Sifra"), pos->get("Obj_Sifra"), Vd);
    runForm(
        formWord() + ":[hdr.UNOS] <" + nextDocumentNumber(dravlink::PGGET(Value(next))) + ">",
        [this](grid::TDialogEdit &form) { addHeaderFields(form, false); }, isCalculation() ? 1 : 2, BrwDok,
        [this](grid::TDialogEdit &form) -> QWidget * {
            const std::string number = appendHeader(form);
            if (number.empty())
                return nullptr;
            const int status = form.GetNoIVar("logStt").toBool() ? 1 : 0;
            // Narrows the list to the new document: both bounds are its number, the date and
            // partner filters are off, and the status is the one just saved. A filter left on
            // could hide the new header, and DokDet would then show another document's items.
            // Returning the item grid lets the user go straight on to entering items.
            QryDok->SetNoIVar("ChkBroj", true);
            QryDok->SetNoIVar("BrojOd", number);
            QryDok->SetNoIVar("BrojDo", number);
            QryDok->SetNoIVar("ChkDatum", false);
            if (isCalculation())
                QryDok->SetNoIVar("ChkPartner", false);
            QryDok->SetNoIVar("Status", status);
            // The title keeps saying which status the list shows.
            setWindowTitle(gui::cp852ToQString(filterTitle(VdNaziv, status)));
            DsDok->ReFresh();
            DokDet();
            return BrwStv;
        });
}

void TGoodsDocuments::DokUpd()
{
    if (DsDok->Empty())
        return;
    // The header's client and key as they stand now: reading the row back
    // through the filtered list gives an empty row once it no longer matches.
    const Value kid = DsDok->get("kid");
    const Value dokid = DsDok->get("dokid");
    // A supplier no longer in the catalogue shows empty; unless another one is
    // chosen, the header keeps it.
    Value keptPartner;
    // The lookup shows no supplier when the join found none. The code stored in the document is
    // fetched here so that saving the form does not overwrite it with nothing.
    if (isCalculation() && std::string(trimBlanks(textOf(DsDok->get("sifra")))).empty()) {
        TQueryPtr q = TQuery::New();
        q->Query = "select partner from dokument where kid=$KID and dokid=$DOKID;";
        q->SetNoIVar("Kid", kid);
        q->SetNoIVar("DokId", dokid);
        const std::string stored = std::string(trimBlanks(textOf(dravlink::PGGET(Value(q)))));
        if (!stored.empty())
            keptPartner = stored;
    }

    runForm(
        formWord() + ":[hdr.ISPR] <" + textOf(DsDok->get("broj")) + ">",
        [this](grid::TDialogEdit &form) { addHeaderFields(form, true); }, isCalculation() ? 1 : 2, BrwDok,
        [this, kid, dokid, keptPartner](grid::TDialogEdit &form) -> QWidget * {
            const Value datum = form.GetNoIVar("datDatum");
            std::vector<std::string> columns = {"datum"};
            std::vector<Value> values = {datum};
            if (isCalculation()) {
                const std::string partner = recordCode(form.GetNoIVar("selPartner"));
                columns.insert(columns.end(), {"partner", "rac_broj", "rac_datum", "rac_valuta"});
                // An empty choice falls back to the stored code. That is itself no value when the
                // header had no supplier or the catalogue still knows it, so clearing a known
                // supplier does clear the column.
                values.insert(values.end(), {partner.empty() ? keptPartner : Value(partner),
                                             form.GetNoIVar("strRnBroj"), form.GetNoIVar("datRnDatum"),
                                             form.GetNoIVar("datRnValuta")});
            } else {
                columns.insert(columns.end(), {"rac_broj", "rac_datum", "rac_valuta"});
                values.insert(values.end(), {form.GetNoIVar("strRnBroj"), datum, datum});
            }
            columns.insert(columns.end(), {"napomena", "stt"});
            values.insert(values.end(), {form.GetNoIVar("strNapomena"), form.GetNoIVar("logStt")});
            // Stops before the items are touched: they must not take a status that the header did
            // not get.
            if (!DsDok->Update(columns, values))
                return nullptr;
            if (isCalculation()) {
                // Items of a calculation carry the header's status in fp, so a changed status is
                // passed on to all of them. It uses the kid and dokid saved before the update,
                // since the current row may be empty by now.
                TQueryPtr q = TQuery::New();
                q->Query = joinLines({"update rpromet set fp=$STT", "where kid=$KID and dokid=$DOKID;"});
                q->SetNoIVar("Stt", form.GetNoIVar("logStt"));
                q->SetNoIVar("Kid", kid);
                q->SetNoIVar("DokId", dokid);
                dravlink::PGEXEC(Value(q));
            }
            // The changed header no longer matches the list's filter: the list
            // is read again, so that no empty row stands for it.
            if (std::string(trimBlanks(textOf(DsDok->get("dokid")))).empty()) {
                DsDok->ReFresh();
                DokDet();
            }
            return nullptr;
        });
}

void TGoodsDocuments::DokDel()
{
    if (DsDok->Empty())
        return;
    if (!askDelete("Obrisati dokument ?"))
        return;
    DsDok->Delete();
    // After the deletion another header may be current, or none; the items and totals are read
    // again for it.
    DokDet();
}

// Items.

void TGoodsDocuments::addItemFields(grid::TDialogEdit &form, bool changing)
{
    // An item change starts from `id`, the article's internal code. The list's `sifra` column
    // shows orgsifra instead and would not fit the lookup.
    const Value article = changing ? DsStv->get("id") : Value("");
    // The article sets the rate (and, on a new item, the price) when the user
    // chooses another one, not each time the field is passed.
    auto lastArticle = std::make_shared<std::string>(std::string(trimBlanks(textOf(article))));
    // The position of the sale price in the form, counted from 1: a calculation has the purchase
    // price as field 4 before it, a stock-taking has not. Adding or moving a field below means
    // changing this number and the fixed 2 for the rate.
    const int priceField = isCalculation() ? 5 : 4;
    auto articleLeft = [&form, lastArticle, changing, priceField](QWidget *editor, QWidget *) {
        auto *lookup = dynamic_cast<grid::TSelSelect *>(editor);
        if (!lookup)
            return;
        // A code typed and left with Tab is looked up as Enter would do it.
        const std::string typed = std::string(trimBlanks(gui::qStringToCp852(lookup->TEdit->text())));
        // A difference between the typed text and the chosen record means that the user typed
        // without confirming. An emptied field clears the choice, anything else starts the search,
        // and the code is read afterwards so that it reflects the outcome.
        if (typed != trimBlanks(textOf(lookup->GetNoIVar("Sifra")))) {
            if (typed.empty())
                lookup->SetData();
            else
                lookup->Search();
        }
        const std::string code = std::string(trimBlanks(textOf(lookup->GetNoIVar("Sifra"))));
        if (code == *lastArticle)
            return;
        *lastArticle = code;
        grid::TDialogEdit::setEditorData(form.Item(2), lookup->GetNoIVar("Tarifa"));
        // On a change the price stays as the user or the stored row has it, while the rate still
        // follows the newly chosen article.
        if (!changing)
            grid::TDialogEdit::setEditorData(form.Item(priceField), lookup->GetNoIVar("Cena"));
    };
    form.AddCtrl("selArtikal", article, SysApp()->get("ArtStruct"), "Artikal", {}, {}, {}, {}, {}, articleLeft);
    form.AddCtrl("qryTarifa", changing ? DsStv->get("t") : Value(0), Value(taxRateQuery()), "Tarifa");
    // Quantities keep three decimals, as the list shows and the column holds.
    form.AddCtrl("numKol", changing ? DsStv->get("kol") : Value(0), {}, "Kolicina", {}, {}, QuantityPicture);
    if (isCalculation())
        form.AddCtrl("numNCena", changing ? DsStv->get("ncena") : Value(0), {}, "Nabavna");
    form.AddCtrl("numPCena", changing ? DsStv->get("pcena") : Value(0), {}, isCalculation() ? "Prodajna" : "Cena");

    // Runs on acceptance and names the first thing that is missing; returning false keeps the form
    // open. The rate list's Item is 0 while nothing is chosen. Without both choices itemRow would
    // write a row with no article or no rate.
    form.OkValid = [](grid::TDialogEdit &f) {
        auto *lookup = dynamic_cast<grid::TSelSelect *>(f.Item(1));
        auto *rate = dynamic_cast<grid::TQrySelect *>(f.Item(2));
        std::string why;
        if (!lookup || std::string(trimBlanks(textOf(lookup->GetNoIVar("Sifra")))).empty())
            why = "Izaberite artikal.";
        else if (!rate || rate->Item == 0)
            why = "Izaberite tarifu.";
        if (why.empty())
            return true;
        gui::prompt().message(&f, "Paznja", why);
        return false;
    };
}

// Turns the form into matching column and value lists for Append or Update. The base, VAT and
// margin stored here are amounts per unit; the list's totals come from the quantity in
// goodsItemStatement.
void TGoodsDocuments::itemRow(const grid::TDialogEdit &form, bool changing, std::vector<std::string> &columns,
                              std::vector<Value> &values)
{
    const Value rate = form.GetNoIVar("qryTarifa");
    const Decimal kol = numberOf(form.GetNoIVar("numKol"));
    const Decimal ncena = isCalculation() ? numberOf(form.GetNoIVar("numNCena")) : Decimal();
    const Decimal pcena = numberOf(form.GetNoIVar("numPCena"));
    const ItemAmounts amounts = itemAmounts(pcena, numberOf(member(rate, "Stopa")), ncena);

    // A new item takes its key, kind, type and date from the current header, so DsDok must still
    // stand on that document. An update leaves these columns as they are.
    if (!changing) {
        columns = {"kid", "dokid", "vd", "tip", "datum"};
        values = {DsDok->get("kid"), DsDok->get("dokid"), DsDok->get("vd"), DsDok->get("tip"), DsDok->get("datum")};
    }
    columns.insert(columns.end(), {"sifra", "ulaz", "tarifa", "stopa"});
    // The rate's percentage is stored with its code, so a later change in the rate table does not
    // alter this item.
    values.insert(values.end(), {member(form.GetNoIVar("selArtikal"), "Sifra"), kol, member(rate, "Sifra"),
                                 member(rate, "Stopa")});
    if (isCalculation()) {
        columns.insert(columns.end(), {"ncena", "ruc"});
        values.insert(values.end(), {ncena, amounts.ruc});
    }
    columns.insert(columns.end(), {"osnovica", "pdv", "pcena", "owner_id"});
    values.insert(values.end(), {amounts.osnovica, amounts.pdv, pcena, "000000"});
    // A new calculation item starts with the header's status in fp; later changes of that status
    // reach it through DokUpd.
    if (!changing && isCalculation()) {
        columns.push_back("fp");
        values.push_back(DsDok->get("stt"));
    }
}

void TGoodsDocuments::StvAdd()
{
    // An item needs a header to belong to, so with an empty list there is nothing to add it to.
    if (DsDok->Empty())
        return;
    const TQueryPtr number = itemNumberQuery(SysPos()->get("Kli_Sifra"), DsDok->get("dokid"));
    runForm(
        formWord() + ":[bdy.UNOS] <" + NTRIM(dravlink::PGGET(Value(number)).toNumber() + 1) + ">",
        [this](grid::TDialogEdit &form) { addItemFields(form, false); }, 1, BrwStv,
        [this](grid::TDialogEdit &form) -> QWidget * {
            std::vector<std::string> columns;
            std::vector<Value> values;
            itemRow(form, false, columns, values);
            // The new row is read back: the totals take its stored values, as
            // a new selection of the document would sum them.
            GoodsTotals t = totals();
            // A refused row leaves the totals as they were, because only a successful Append makes
            // the new row the current one to add.
            if (DsStv->Append(columns, values))
                t.add(*DsStv);
            setTotals(t);
            return nullptr;
        });
}

void TGoodsDocuments::StvUpd()
{
    if (DsStv->Empty())
        return;
    runForm(
        formWord() + ":[bdy.ISPR] <" + NTRIM(numberOf(DsStv->get("rbroj"))) + ">",
        [this](grid::TDialogEdit &form) { addItemFields(form, true); }, 1, BrwStv,
        [this](grid::TDialogEdit &form) -> QWidget * {
            GoodsTotals t = totals();
            // The old values have to come off before Update replaces them in the row. With a sale
            // total of 1000 and a line going from 240 to 360, this gives 760 and the add below
            // 1120. The second add reads whatever the row holds then, so a refused update that
            // leaves the row unchanged brings the total back to 1000.
            t.add(*DsStv, -1);
            std::vector<std::string> columns;
            std::vector<Value> values;
            itemRow(form, true, columns, values);
            DsStv->Update(columns, values);
            t.add(*DsStv);
            setTotals(t);
            return nullptr;
        });
}

void TGoodsDocuments::StvDel()
{
    if (DsStv->Empty())
        return;
    if (!askDelete("Obrisati stavku ?"))
        return;
    GoodsTotals t = totals();
    // Subtracted while the row is still there, since afterwards another item is current. If the
    // deletion is refused, the same row is added back and the totals end as they began.
    t.add(*DsStv, -1);
    if (!DsStv->Delete())
        t.add(*DsStv);
    setTotals(t);
}

TDokKalk::TDokKalk(QWidget *owner) : TGoodsDocuments(GoodsKind::Calculation, "Kalkulacije", owner) {}

TDokPopis::TDokPopis(QWidget *owner) : TGoodsDocuments(GoodsKind::StockTaking, "Popis", owner) {}

namespace {

// Vd and VdNaziv have to be set between construction and Create: Create puts Vd into the header
// query, and OnFormLoad takes the title from VdNaziv. The screen lives on the stack and ShowModal
// returns when it is closed, so Destroy is the last call on it. The header grid gets the first
// focus.
template <typename Screen>
void openGoodsDocuments(QWidget *owner, const char *vd, const char *naziv)
{
    Screen screen(owner);
    screen.Vd = vd;
    screen.VdNaziv = naziv;
    screen.Create();
    screen.centerOver();
    screen.ShowModal(screen.BrwDok);
    screen.Destroy();
}

} // namespace

void openDokKalk(QWidget *owner)
{
    // The code goes into the header filter, into new headers and into the report call, so it
    // decides which documents this screen sees. It has to go with the screen class, which fixes
    // the kind and thereby the fields.
    openGoodsDocuments<TDokKalk>(owner, "100", "Kalkulacija robe");
}

void openDokPopis(QWidget *owner)
{
    openGoodsDocuments<TDokPopis>(owner, "001", "Popis robe");
}

} // namespace kelvora
