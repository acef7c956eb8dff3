/*
 * Picks and starts the report for the current receipt of the review list, asking for the buyer
 * first when the receipt is a cash invoice. TRacuni::Print reads the current row, gets a plan from
 * its type letter and open amount, and hands one of three report calls to VIEWREPORT. In the buyer
 * dialog a search reruns the partner query, a selected row is copied into the edit fields, and
 * printing stores those fields in OutParam and closes with result 1. The caller reads them back
 * through buyer() only after that result.
 */
#include "documents/receipt_print.h"

#include "documents/document_text.h"
#include "core/codepage.h"
#include "core/text_utils.h"
#include "core/tquery.h"
#include "documents/receipt_review.h"
#include "dravlink/tpgtable.h"
#include "grid/dsbrowse.h"
#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/icon.h"
#include "gui/resources.h"
#include "gui/text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kelvora {

using doctext::textOf;
using dravlink::DataSet;
using dravlink::Decimal;
using dravlink::Value;

// The order of the tests decides. N with nothing open counts as S, N with a positive open amount
// becomes V, and N with a negative one falls through to the last return. So N with 0 gives S and
// the dialog, N with 12.50 gives V, and N with -3 stays N.
ReceiptPrintPlan receiptPrintPlan(const std::string &tip, const Decimal &ost)
{
    // An empty tip gives an empty letter here, not an exception, and ends in the last return with
    // an empty kind.
    const std::string letter = tip.substr(0, 1);
    if (letter == "S" || (letter == "N" && ost.isZero()))
        return {"S", true, false};
    if (letter == "N" && ost.sign() > 0)
        return {"V", false, false};
    if (letter == "P")
        return {"P", false, true};
    return {letter, false, false};
}

ReportCall cashInvoiceCall(const std::string &dokid, const BuyerData &buyer)
{
    return {"RACUN",
            "S",
            {{"DOKID", dokid},
             {"PIB", buyer.pib},
             {"NAZIV", buyer.naziv},
             {"VLASNIK", buyer.vlasnik},
             {"ADRESA", buyer.adresa},
             {"MESTO", buyer.mesto},
             {"ISECAK", buyer.isecak}}};
}

ReportCall receiptCall(const std::string &kind, const std::string &dokid)
{
    return {"RACUN", kind, {{"DOKID", dokid}}};
}

ReportCall receiptListCall(const std::string &dokLista)
{
    return {"RACUN", "P", {{"DOKLISTA", dokLista}}};
}

// The scan moves the cursor, so the row number and the current key are taken before GoTop. With
// rows A, B, C and C current, marks on A and B give the keys A and B; with no marks the result is
// C alone.
std::string markedReceiptList(DataSet &receipts)
{
    if (receipts.Empty())
        return {};
    const int row = receipts.RecNo();
    const std::string current = textOf(receipts.get("dokid"));
    std::vector<std::string> marked;
    receipts.GoTop();
    while (!receipts.Eof()) {
        if (receipts.get("stt").toBool())
            marked.push_back(textOf(receipts.get("dokid")));
        receipts.Skip();
    }
    receipts.GoTo(row);
    if (marked.empty())
        marked.push_back(current);
    return quotedKeyList(marked);
}

// The same search text goes into both variables: $SIFRA must equal a code or number exactly, while
// $NAZIV is a LIKE pattern for the name, with both sides passed through sr_mala.
std::string partnerSearchStatement()
{
    return "select sifra, pib, naziv, vlasnik, adresa, mesto\r\n"
           "from partneri\r\n"
           "where sifra=$SIFRA or pib=$SIFRA or mb=$SIFRA or funkcije.sr_mala(naziv) like funkcije.sr_mala($NAZIV)\r\n"
           "order by oem2ansi(naziv) collate funkcije.srpski;\r\n";
}

void TRacuni::Print()
{
    if (DsDok->Empty())
        return;
    const std::string dokid = textOf(DsDok->get("dokid"));
    const Value ost = DsDok->get("ost");
    // An open amount that is not a number is planned as a default Decimal, so it never reaches the
    // decimal code as a missing value.
    const ReceiptPrintPlan plan = receiptPrintPlan(textOf(DsDok->get("tip")), ost.isNumber() ? ost.toNumber() : Decimal());

    if (plan.buyerDialog) {
        TGotovinski dialog(this);
        dialog.Create();
        dialog.centerOver();
        // Result 1 comes only from the dialog's Print; the cancel button sets 2, and then no
        // report is started. The buyer is read before Destroy.
        if (dialog.ShowModal(dialog.ChkTip) == 1)
            VIEWREPORT(this, cashInvoiceCall(dokid, dialog.buyer()));
        dialog.Destroy();
        return;
    }
    if (plan.keyList) {
        VIEWREPORT(this, receiptListCall(markedReceiptList(*DsDok)));
        return;
    }
    // Only this path uses plan.kind; the two calls above carry their own kinds, S and P, which
    // must agree with receiptPrintPlan.
    VIEWREPORT(this, receiptCall(plan.kind, dokid));
}

// The buyer dialog.

namespace {

QLineEdit *entry(QWidget *parent, QRect box, int maxLength = 0)
{
    auto *edit = new QLineEdit(parent);
    edit->setGeometry(box);
    // A length of 0 means no limit of our own, so Qt's default stays in force.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    gui::setBackgroundColor(edit, -47);
    return edit;
}

QLabel *label(QWidget *parent, QRect box, const char *utf8Caption)
{
    auto *l = new QLabel(gui::cp852ToQString(cp852(utf8Caption)), parent);
    l->setGeometry(box);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gui::setBackgroundColor(l, 15);
    gui::setForegroundColor(l, 10);
    return l;
}

QPushButton *button(QWidget *parent, QRect box, const char *utf8Caption, const char *font)
{
    auto *b = new QPushButton(gui::cp852ToQString(cp852(utf8Caption)), parent);
    b->setGeometry(box);
    // In a Qt dialog, Enter in an edit field presses an auto-default button; with this off, Enter
    // while typing does not print or cancel.
    b->setAutoDefault(false);
    b->setFont(gui::fontFromName(font));
    gui::setBackgroundColor(b, -40);
    gui::setForegroundColor(b, -58);
    return b;
}

// Overload for edit fields beside doctext::textOf for values; what it returns is CP852, the
// encoding the query variables and report parameters get.
std::string textOf(const QLineEdit *edit)
{
    return gui::qStringToCp852(edit->text());
}

} // namespace

TGotovinski::TGotovinski(QWidget *owner) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Odabir kupca"));
    setFont(gui::fontFromName("8.Arial"));
    setFixedSize(400, 443);
    move(486, 168);

    Qry = TQuery::New();
    Qry->Query = partnerSearchStatement();
    // In LIKE the asterisk is an ordinary character, not a wildcard, so until the first search the
    // query asks for a literal "*" and does not list all partners.
    Qry->SetNoIVar("Sifra", "*");
    Qry->SetNoIVar("Naziv", "*");
    Ds = dravlink::TPgTable::New(nullptr, Value(Qry));

    ChkTip = new QCheckBox(QStringLiteral("Odaberi kupca sa liste poznatih kupaca"), this);
    ChkTip->setGeometry(8, 6, 384, 20);
    gui::setBackgroundColor(ChkTip, 15);
    gui::setForegroundColor(ChkTip, -2);
    ChkTip->setChecked(true);

    GrpLista = new QGroupBox(QStringLiteral("Lista poznatih kupaca"), this);
    GrpLista->setGeometry(4, 28, 392, 200);
    EdtTrazi = entry(GrpLista, QRect(8, 18, 340, 22));
    IcoTrazi = new gui::TIcon(GrpLista, {352, 158}, {32, 32});
    IcoTrazi->setIconNumber(gui::icon::Search);
    IcoTrazi->Activate = [this](QPoint, gui::TIcon &) { Trazi(); };
    Brw = new grid::TDsBrowse(GrpLista, {8, 6}, {376, 146});
    Brw->DataSet = Ds;
    Brw->FntSize = 10;
    Brw->TabStop = true;
    Brw->ColorSchema = {gui::rgbColor(255, 128, 128), gui::rgbColor(200, 200, 200), gui::rgbColor(220, 220, 220)};
    Brw->ColNames = {"sifra", "pib", "naziv", "vlasnik", "adresa", "mesto"};
    Brw->ColPictures = {5, 13, 100, 30, 40, 40};
    Brw->ItemSelected = [this](grid::TDsBrowse &) { Detalji(); };

    GrpPodaci = new QGroupBox(QStringLiteral("Podaci kupca"), this);
    GrpPodaci->setGeometry(4, 232, 392, 160);
    int y = 20;
    // Each call places one caption and field and moves y down by 27. The five rows start at 20,
    // 47, 74, 101 and 128; the last ends at 150, inside the group's height of 160.
    auto row = [&](QLabel *&lbl, QLineEdit *&edit, const char *caption, int maxLength) {
        lbl = label(GrpPodaci, QRect(8, y, 70, 22), caption);
        edit = entry(GrpPodaci, QRect(84, y, 300, 22), maxLength);
        y += 27;
    };
    // The limits repeat the widths of the same columns in ColPictures above. QLineEdit also cuts
    // text set from code, so a longer partner value would be shortened when copied in.
    row(LblPib, EdtPib, "PIB", 13);
    row(LblNaziv, EdtNaziv, "Naziv", 100);
    row(LblVlasnik, EdtVlasnik, "Vlasnik", 30);
    row(LblAdresa, EdtAdresa, "Adresa", 40);
    row(LblMesto, EdtMesto, "Mesto", 40);

    LblIsecak = label(this, QRect(4, 404, 90, 24), "Fiskalni isečak");
    EdtIsecak = entry(this, QRect(98, 404, 100, 24));
    BtnPrint = button(this, QRect(212, 400, 88, 32), "Štampa", "8.MS Sans Serif Bold");
    BtnCancel = button(this, QRect(306, 400, 88, 32), "Odustani", "8.MS Sans Serif");

    // Connected after setChecked(true), so the initial state does not reach SetTrazi from here;
    // OnFormLoad applies it once the form is loaded.
    connect(ChkTip, &QCheckBox::toggled, this, [this](bool checked) { SetTrazi(checked); });
    connect(BtnPrint, &QPushButton::clicked, this, [this] { Print(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { setModalResult(2); });
}

TGotovinski::~TGotovinski() = default;

void TGotovinski::Create()
{
    gui::TDialog::Create();
}

void TGotovinski::OnFormLoad()
{
    SetTrazi(true);
}

void TGotovinski::SetTrazi(bool check)
{
    // The buyer's fields stay usable in both modes: a buyer chosen from the list is
    // corrected, or one not in the list typed, without a second step.
    GrpLista->setEnabled(check);
    // Focus is set after the group is enabled, because a disabled widget does not accept it.
    if (check)
        EdtTrazi->setFocus();
    else
        EdtPib->setFocus();
}

// A blank search leaves the list as it is. The text "abc" is looked up as the code abc and as the
// name pattern %abc%.
void TGotovinski::Trazi()
{
    const std::string text = std::string(trimBlanks(textOf(EdtTrazi)));
    if (text.empty())
        return;
    Qry->SetNoIVar("Sifra", text);
    Qry->SetNoIVar("Naziv", "%" + text + "%");
    Ds->ReFresh();
}

// Overwrites all five buyer fields, including anything typed before; an empty list clears them.
// The fiscal slip field is not touched.
void TGotovinski::Detalji()
{
    const bool any = !Ds->Empty();
    auto put = [&](QLineEdit *edit, const char *column) {
        edit->setText(gui::cp852ToQString(any ? textOf(Ds->get(column)) : std::string()));
    };
    put(EdtPib, "pib");
    put(EdtNaziv, "naziv");
    put(EdtVlasnik, "vlasnik");
    put(EdtAdresa, "adresa");
    put(EdtMesto, "mesto");
}

// The values are stored before the modal result is set, since TRacuni::Print reads them as soon as
// ShowModal returns.
void TGotovinski::Print()
{
    OutParam->set("Pib", textOf(EdtPib));
    OutParam->set("Naziv", textOf(EdtNaziv));
    OutParam->set("Vlasnik", textOf(EdtVlasnik));
    OutParam->set("Adresa", textOf(EdtAdresa));
    OutParam->set("Mesto", textOf(EdtMesto));
    OutParam->set("Isecak", textOf(EdtIsecak));
    setModalResult(1);
}

BuyerData TGotovinski::buyer() const
{
    auto field = [this](const char *name) {
        const Value v = OutParam->get(name);
        return v.isText() ? v.toText() : std::string();
    };
    // Filled by position, so this order must follow the members of BuyerData. A parameter that
    // holds no text comes back as an empty string.
    return {field("Pib"), field("Naziv"), field("Vlasnik"), field("Adresa"), field("Mesto"), field("Isecak")};
}

} // namespace kelvora
