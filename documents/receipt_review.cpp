/*
 * Shows receipts in one list and the items of the current receipt in another, with filters by
 * cashier, period, type and fiscal state. The controls are only read by Search, which copies them
 * into the variables of the receipt query; reloadReceipts then reruns it, totals the rows and
 * loads the items of the first one. The free functions hold the SQL texts and the work on rows,
 * such as sums, marks and key lists, and the screen's methods connect them to the widgets. Several
 * functions move the shared row cursor, so each either restores the row or leaves the first one
 * current on purpose.
 */
#include "documents/receipt_review.h"

#include "documents/document_text.h"
#include "core/codepage.h"
#include "core/text_utils.h"
#include "core/tquery.h"
#include "dravlink/tpgtable.h"
#include "grid/dsbrowse.h"
#include "gui/colors.h"
#include "gui/date_picker.h"
#include "gui/dslistbox.h"
#include "gui/fonts.h"
#include "gui/icon.h"
#include "gui/keys.h"
#include "gui/resources.h"
#include "gui/text.h"
#include "app/appsys.h"
#include "gui/form_controls.h"

#include <QKeyEvent>
#include <QMenu>

namespace kelvora {

using doctext::joinLines;
using doctext::textOf;
using doctext::numberOf;
using dravlink::DataSet;
using dravlink::Decimal;
using dravlink::Value;

namespace {

// Room for seven digits before the point; the item list's iznos column uses a wider picture of its
// own.
const char *const AmountPicture = "9,999,999.99";

} // namespace

// Two filters can be switched off by value: $KASIR '**' takes every cashier, and $FP -1 takes
// every fiscal state, with 0 for stt_fp false and 1 for true. Any other $FP makes the CASE null
// and drops all rows. The period includes both ends. stt is a constant false, so each run of the
// query starts without marks. The column names are used by the browse, the sums and the report
// code.
std::string receiptStatement()
{
    return joinLines({
        "select false as stt, d.stt_fp as fp, d.dokid, d.broj, k.username as kasir, d.datum, "
        "(d.tip||' '||t.naziv)::char(22) as tip, p.sifra as psifra, p.naziv as partner, d.iznos, "
        "d.pl_got as got, d.pl_cek as cek, d.pl_kre as kre, d.pl_ost as ost",
        "from (select *",
        "from kasa_dok",
        "where kid=$KLIJENT",
        "and objekat=$OBJEKAT",
        "and vd='255'",
        "and tip=$TIP",
        "and case when $KASIR<>'**' then kasir=$KASIR else true end",
        "and (datum>=$STAMPOD::timestamp and datum<=$STAMPDO::timestamp)",
        "and case $FP when -1 then true when 0 then stt_fp=false when 1 then stt_fp=true end ) d",
        "left outer join partneri p on p.sifra=d.partner",
        "left outer join korisnik k on k.sifra=d.kasir",
        "left outer join tipovi   t on t.sifra=d.tip",
        "order by d.dokid desc;",
    });
}

// The left join keeps an item whose article is not found; its article columns are then null, but
// the amount still counts in the total.
std::string receiptItemStatement()
{
    return joinLines({
        "select s.dokstav as rbroj, a.sifra as id, a.orgsifra as sifra, a.naziv, a.jm, s.tarifa, s.stopa, s.kol, "
        "s.cena, s.iznos",
        "from (select * from kasa_stav where kid=$KLIJENT and dokid=$DOKID) s",
        "left outer join artikli a on a.sifra=s.sifra",
        "order by dokstav;",
    });
}

// Each name starts with the code because Search takes the first two characters of the displayed
// text. The extra first entry follows the same rule, so choosing it yields '**', the value the
// receipt query reads as all cashiers.
std::string cashierListStatement()
{
    return joinLines({
        "select '** Svi Kasiri' as naziv, '**'::char(2) as sifra",
        "union",
        "select trim(sifra)||' '||trim(ime)||' '||trim(prezime) as naziv, sifra::char(2) as sifra",
        "from korisnik",
        "where sifra<>'000000'",
        "order by sifra;",
    });
}

// The code comes first in the displayed text; Search takes its first character as the type.
std::string typeListStatement()
{
    return "select sifra||' '||naziv as naziv, sifra from tipovi order by sifra;";
}

std::string periodText(const dravlink::Date &date, const std::string &time)
{
    // The date's digits through "@R 9999-99-99"; an empty date leaves blanks.
    const std::string digits = date.isEmpty() ? std::string(8, ' ') : date.toDtos();
    // Eight digits such as YYYYMMDD become YYYY-MM-DD, then a space and the time. The eight blanks
    // used for an empty date keep these substr positions in range.
    return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2) + " " + time;
}

std::string filterTitle(const std::string &title, int filter)
{
    if (filter == FpNonFiscal)
        return "(N) " + title;
    if (filter == FpAll)
        return "(S) " + title;
    return title;
}

std::string reviewTitle(int fp)
{
    return filterTitle(cp852("Pregled računa"), fp);
}

// An empty result means the key is not a filter key, which is how filterKeyPressed and
// TRacuni::Key know to leave it alone.
std::optional<int> fiscalFilterForKey(int key)
{
    if (key == gui::key::AltF)
        return FpFiscal;
    if (key == gui::key::AltN)
        return FpNonFiscal;
    if (key == gui::key::AltS)
        return FpAll;
    return std::nullopt;
}

bool filterKeyPressed(QKeyEvent &event, const std::function<void(int)> &key)
{
    const int code = gui::keyCode(event);
    // This tests whether a filter is present, not its value, so a filter numbered 0 still counts
    // as a match.
    if (!fiscalFilterForKey(code))
        return false;
    key(code);
    event.accept();
    return true;
}

// Leaves the first row current instead of restoring the old one. That suits Detalji, which calls
// it right after loading the items.
Decimal sumColumn(DataSet &rows, const std::string &column)
{
    Decimal total;
    if (!rows.Empty()) {
        rows.GoTop();
        while (!rows.Eof()) {
            total = total + numberOf(rows.get(column));
            rows.Skip();
        }
    }
    rows.GoTop();
    return total;
}

// Adds up five columns in a single pass over all rows, marked or not. It ends on the first row,
// and reloadReceipts relies on this when it loads the items next.
ReceiptTotals sumReceipts(DataSet &receipts)
{
    ReceiptTotals t;
    if (!receipts.Empty()) {
        receipts.GoTop();
        while (!receipts.Eof()) {
            t.iznos = t.iznos + numberOf(receipts.get("iznos"));
            t.got = t.got + numberOf(receipts.get("got"));
            t.cek = t.cek + numberOf(receipts.get("cek"));
            t.kre = t.kre + numberOf(receipts.get("kre"));
            t.ost = t.ost + numberOf(receipts.get("ost"));
            receipts.Skip();
        }
    }
    receipts.GoTop();
    return t;
}

// Space flips the current row, Tab flips every row, Ctrl+A marks all and Ctrl+D clears all. Marks
// yes, no, yes become no, yes, no after Tab. The result tells whether the key belongs here, so it
// is true even on an empty list.
bool markReceipts(DataSet &receipts, int key)
{
    if (key != gui::key::Space && key != gui::key::Tab && key != gui::key::CtrlA && key != gui::key::CtrlD)
        return false;
    if (receipts.Empty())
        return true;
    const int row = receipts.RecNo();
    if (key == gui::key::Space) {
        receipts.set("stt", !receipts.get("stt").toBool());
    } else {
        receipts.GoTop();
        while (!receipts.Eof()) {
            bool mark = key == gui::key::CtrlA;
            if (key == gui::key::Tab)
                mark = !receipts.get("stt").toBool();
            receipts.set("stt", mark);
            receipts.Skip();
        }
    }
    // The loop ends past the last row, so the cursor goes back to where the user was.
    receipts.GoTo(row);
    return true;
}

// Keys A1 and A2 give 'A1','A2'. No keys give an empty string, so callers deal with that case
// first: markedReceiptList falls back to the current key and recapitulationCall makes no call.
std::string quotedKeyList(const std::vector<std::string> &keys)
{
    std::string list;
    for (const std::string &key : keys) {
        if (!list.empty())
            list += ",";
        list += QUOTELITERAL(key);
    }
    return list;
}

// Takes every listed receipt regardless of its mark, unlike markedReceiptList, and returns to the
// starting row.
std::vector<std::string> receiptKeys(DataSet &receipts)
{
    std::vector<std::string> keys;
    if (receipts.Empty())
        return keys;
    const int row = receipts.RecNo();
    receipts.GoTop();
    while (!receipts.Eof()) {
        keys.push_back(textOf(receipts.get("dokid")));
        receipts.Skip();
    }
    receipts.GoTo(row);
    return keys;
}

// Without receipts there is no call, so the report is never started with an empty key list.
std::optional<ReportCall> recapitulationCall(const std::vector<std::string> &keys, const std::string &stampOd,
                                             const std::string &stampDo)
{
    if (keys.empty())
        return std::nullopt;
    return ReportCall{"PAZAR", "1", {{"DOKLISTA", quotedKeyList(keys)}, {"STAMPOD", stampOd}, {"STAMPDO", stampDo}}};
}

// The screen.

namespace {

gui::CheckBox *filterCheckBox(QWidget *parent, QPoint pos, QSize size, const char *utf8Caption)
{
    auto *box = new gui::CheckBox(parent, pos, size, cp852(utf8Caption));
    box->setFont(gui::fontFromName("8.Ms Sans Serif Bold"));
    gui::setBackgroundColor(box, 15);
    // Changed is still unassigned here, so ticking the box runs no handler; OnFormLoad assigns the
    // handlers and sets the matching enabled states itself.
    box->SetData(true);
    return box;
}

gui::TDsListBox *filterList(QWidget *parent, QPoint pos, const std::string &statement)
{
    // The drop-down part is a popup of its own here; the box is one line high.
    auto *list = new gui::TDsListBox(parent, pos, {188, 20});
    list->SetNoIVar("Query", statement);
    list->setFont(gui::fontFromName("8.Courier New CE"));
    gui::setBackgroundColor(list, -47);
    return list;
}

gui::TDatePicker *picker(QWidget *parent, QPoint pos, const char *type)
{
    auto *p = new gui::TDatePicker(parent, pos, {80, 20});
    p->Type = type;
    p->setFont(gui::fontFromName("8.Ms Sans Serif"));
    return p;
}

} // namespace

TRacuni::TRacuni(QWidget *owner) : gui::TDialog(owner)
{
    setWindowTitle(gui::cp852ToQString(reviewTitle(FpFiscal)));
    setFont(gui::fontFromName("8.Arial"));
    setFixedSize(800, 500);
    move(289, 112);

    // The client and the outlet are set only here and stay fixed for the life of the screen;
    // Search and Key change the other variables.
    const TTypePtr pos = SysPos();
    QryDok = TQuery::New();
    QryDok->Query = receiptStatement();
    QryDok->SetNoIVar("Klijent", pos->get("Kli_Sifra"));
    QryDok->SetNoIVar("Objekat", pos->get("Pos_Sifra"));
    QryDok->SetNoIVar("Tip", "S");
    QryDok->SetNoIVar("Kasir", std::string(trimBlanks(textOf(SysUsr()->get("Sifra")))));
    const dravlink::Date today = gui::todayDate();
    QryDok->SetNoIVar("StampOd", periodText(today, "00:00:00"));
    QryDok->SetNoIVar("StampDo", periodText(today, "23:59:59"));
    QryDok->SetNoIVar("Fp", FpFiscal);
    DsDok = dravlink::TPgTable::New(nullptr, Value(QryDok));

    QryStv = TQuery::New();
    QryStv->Query = receiptItemStatement();
    QryStv->SetNoIVar("Klijent", pos->get("Kli_Sifra"));
    // A placeholder until Detalji puts in the key of the current receipt.
    QryStv->SetNoIVar("DokId", "*");
    DsStv = dravlink::TPgTable::New(nullptr, Value(QryStv));

    oMnu = new QMenu(QStringLiteral("Opcije"), this);

    // Two rows of filters along the top; positions from the lower-left corner.
    const int row1 = 474;
    const int row2 = 450;
    ChkMoji = filterCheckBox(this, {4, row1}, {120, 20}, "Samo moji računi");
    // This box spans both filter rows: it starts at 450 and is 44 high, so it ends at 494, the
    // same as the upper row's 474 plus 20.
    ChkDanasnji = filterCheckBox(this, {316, row2}, {120, 44}, "Samo današnji dan");
    LstKasiri = filterList(this, {126, row1}, cashierListStatement());
    EdtDatumOd = picker(this, {440, row1}, "date");
    EdtVremeOd = picker(this, {440, row2}, "time");
    EdtDatumDo = picker(this, {524, row1}, "date");
    EdtVremeDo = picker(this, {524, row2}, "time");
    ChkTip = filterCheckBox(this, {4, row2}, {120, 20}, "Tip transakcije");
    LstTip = filterList(this, {126, row2}, typeListStatement());

    IcoSearch = new gui::TIcon(this, {620, 458}, {32, 32});
    IcoSearch->setIconNumber(gui::icon::Search);
    IcoSearch->Activate = [this](QPoint, gui::TIcon &) { Search(); };
    IcoPrint = new gui::TIcon(this, {656, 458}, {32, 32});
    IcoPrint->setIconNumber(gui::icon::Print);
    IcoPrint->Activate = [this](QPoint at, gui::TIcon &icon) {
        // The click's y counts from the lower edge while Qt counts from the upper one. For the
        // icon of height 32, a click at y 10 becomes 22, and the menu opens under the pointer.
        oMnu->popup(icon.mapToGlobal(QPoint(at.x(), icon.height() - at.y())));
    };

    BrwDok = new grid::TDsBrowse(this, {6, 212}, {788, 200});
    BrwDok->DataSet = DsDok;
    BrwDok->FntSize = 10;
    BrwDok->SizeCols = false;
    BrwDok->TabStop = true;
    BrwDok->ColorSchema = {gui::rgbColor(255, 128, 128), gui::rgbColor(255, 200, 200), gui::rgbColor(255, 220, 220)};
    BrwDok->ColNames = {"stt", "fp", "broj", "datum", "kasir", "iznos", "got", "cek", "kre", "ost", "tip", "partner"};
    // Pictures belong to ColNames by position, twelve of each, so a column added or moved there
    // needs the same change here.
    BrwDok->ColPictures = {"", "", 6, 19, 10, AmountPicture, AmountPicture, AmountPicture, AmountPicture,
                           AmountPicture, 22, 60};
    // Moving to another receipt reloads the items through Detalji.
    BrwDok->ItemMarked = [this](grid::TDsBrowse &) { Detalji(); };
    BrwDok->KeyBoard = [this](int key, grid::TDsBrowse &) { KeyBrw(key); };

    BrwStv = new grid::TDsBrowse(this, {6, 6}, {788, 200});
    BrwStv->DataSet = DsStv;
    BrwStv->FntSize = 10;
    BrwStv->SizeCols = false;
    BrwStv->hScroll = false;
    BrwStv->TabStop = true;
    BrwStv->ColorSchema = {gui::rgbColor(128, 128, 255), gui::rgbColor(200, 200, 255), gui::rgbColor(220, 220, 255)};
    BrwStv->ColNames = {"rbroj", "sifra", "naziv", "kol", "cena", "iznos"};
    BrwStv->ColPictures = {"999", 6, 30, "99,999.999", AmountPicture, "999,999,999.99"};
}

TRacuni::~TRacuni() = default;

void TRacuni::Create()
{
    gui::TDialog::Create();
}

void TRacuni::OnFormLoad()
{
    BrwDok->SetLeftFrozen({1, 2, 3, 4, 5});
    oMnu->addAction(QStringLiteral("Rekapitulacija"), this, [this] { Rekap(); });
    oMnu->addAction(gui::cp852ToQString(cp852("Gotovinski račun")), this, [this] { Print(); });

    ChkMoji->Changed = [this](gui::CheckBox &box) { SamoMoji(box.GetData()); };
    ChkDanasnji->Changed = [this](gui::CheckBox &box) { SamoDanasnji(box.GetData()); };

    LstKasiri->SetData(std::string(trimBlanks(textOf(SysUsr()->get("Sifra")))));
    // The box stays ticked but cannot be changed: the type filter is always applied, and only its
    // value is chosen in the list.
    ChkTip->setEnabled(false);
    LstTip->SetData("S");
    EdtDatumOd->SetData(gui::todayDate());
    EdtDatumDo->SetData(gui::todayDate());
    EdtVremeOd->SetData("00:00:00");
    EdtVremeDo->SetData("23:59:59");
    // Called directly to lock the cashier list and the period fields, as both boxes were ticked
    // before their handlers existed.
    SamoMoji(true);
    SamoDanasnji(true);
    // Comes last because Search reads the type from the list's displayed text, which has to be set
    // by then.
    Search();
}

void TRacuni::SamoMoji(bool check)
{
    LstKasiri->setEnabled(!check);
}

void TRacuni::SamoDanasnji(bool check)
{
    for (gui::TDatePicker *p : {EdtDatumOd, EdtVremeOd, EdtDatumDo, EdtVremeDo})
        p->setEnabled(!check);
}

// Copies the controls into the query variables and reloads. Fp is not touched, so a fiscal filter
// chosen by key survives a new search.
void TRacuni::Search()
{
    // With the box ticked, the signed-in user's own code is used whatever the list shows.
    // Otherwise an entry starting with "12 " gives 12, and the first entry gives **.
    if (ChkMoji->GetData())
        QryDok->SetNoIVar("Kasir", std::string(trimBlanks(textOf(SysUsr()->get("Sifra")))));
    else
        QryDok->SetNoIVar("Kasir", gui::qStringToCp852(LstKasiri->currentText()).substr(0, 2));

    // The day is taken again at each search, so a screen left open past midnight moves on to the
    // new day.
    if (ChkDanasnji->GetData()) {
        const dravlink::Date today = gui::todayDate();
        QryDok->SetNoIVar("StampOd", periodText(today, "00:00:00"));
        QryDok->SetNoIVar("StampDo", periodText(today, "23:59:59"));
    } else {
        QryDok->SetNoIVar("StampOd", periodText(EdtDatumOd->GetData().toDate(), textOf(EdtVremeOd->GetData())));
        QryDok->SetNoIVar("StampDo", periodText(EdtDatumDo->GetData().toDate(), textOf(EdtVremeDo->GetData())));
    }

    QryDok->SetNoIVar("Tip", gui::qStringToCp852(LstTip->currentText()).substr(0, 1));
    reloadReceipts();
}

// The order matters: Suma walks the fresh rows and stops on the first, and Detalji then loads the
// items of that row.
void TRacuni::reloadReceipts()
{
    DsDok->ReFresh();
    Suma();
    Detalji();
}

void TRacuni::Suma()
{
    const ReceiptTotals t = sumReceipts(*DsDok);
    BrwDok->SetCaption("F", "iznos", Value(t.iznos));
    BrwDok->SetCaption("F", "got", Value(t.got));
    BrwDok->SetCaption("F", "cek", Value(t.cek));
    BrwDok->SetCaption("F", "kre", Value(t.kre));
    BrwDok->SetCaption("F", "ost", Value(t.ost));
}

// Binds the current receipt's key, reruns the item query and only then totals it, so the total
// belongs to the items shown.
void TRacuni::Detalji()
{
    QryStv->SetNoIVar("DokId", DsDok->Empty() ? std::string() : textOf(DsDok->get("dokid")));
    DsStv->ReFresh();
    BrwStv->SetCaption("F", "iznos", Value(sumColumn(*DsStv, "iznos")));
}

// A filter key changes just the title and Fp. The other variables keep the values of the last
// search, so edits made in the controls since then do not take effect here.
void TRacuni::Key(int key)
{
    if (key == gui::key::Esc) {
        close();
        return;
    }
    const std::optional<int> fp = fiscalFilterForKey(key);
    if (!fp)
        return;
    setWindowTitle(gui::cp852ToQString(reviewTitle(*fp)));
    QryDok->SetNoIVar("Fp", *fp);
    reloadReceipts();
}

// Tab, Ctrl+A and Ctrl+D can change rows other than the current one, so the whole browse is
// redrawn.
void TRacuni::KeyBrw(int key)
{
    if (markReceipts(*DsDok, key))
        BrwDok->RefreshAll();
}

// The period comes from the query variables and not from the pickers, so it matches the listed
// receipts even if the pickers were changed after the search.
void TRacuni::Rekap()
{
    const std::optional<ReportCall> call = recapitulationCall(
        receiptKeys(*DsDok), textOf(QryDok->GetNoIVar("StampOd")), textOf(QryDok->GetNoIVar("StampDo")));
    if (call)
        VIEWREPORT(this, *call);
}

// Only the three filter keys are consumed; all others go on to the base dialog.
void TRacuni::keyPressEvent(QKeyEvent *event)
{
    if (!filterKeyPressed(*event, [this](int key) { Key(key); }))
        gui::TDialog::keyPressEvent(event);
}

} // namespace kelvora
