/*
 * Builds a tree of the receipts issued in a period and shows it in a dialog beside the items of
 * one chosen document. Data comes down level by level: each row of days, cashiers and receipts
 * supplies the variables for the statement one level below, and the finished nodes are copied into
 * tree items. The period is read when the search icon under the tree calls Primeni; the icon in
 * the panel calls Odaberi, which uses the kind and key stored in the current item. Both work on
 * the same query object, so a variable must be set on it before the data set is refreshed.
 */
#include "documents/receipt_tree.h"

#include "documents/document_text.h"
#include "core/codepage.h"
#include "core/number_utils.h"
#include "core/tquery.h"
#include "documents/receipt_review.h"
#include "dravlink/statements.h"
#include "dravlink/tpgtable.h"
#include "dravlink/tresult.h"
#include "grid/dsbrowse.h"
#include "gui/colors.h"
#include "gui/date_edit.h"
#include "gui/date_picker.h"
#include "gui/fonts.h"
#include "gui/frames.h"
#include "gui/icon.h"
#include "core/number_picture.h"
#include "gui/resources.h"
#include "gui/text.h"
#include "gui/time_edit.h"
#include "app/appsys.h"
#include "gui/form_controls.h"
#include "core/text_utils.h"

#include <QTreeWidget>

namespace kelvora {

using doctext::numberOf;
using dravlink::Decimal;
using dravlink::Value;

namespace {

const char *const AmountPicture = "9,999,999.99";

// A value that is neither text nor number gives an empty text, so a row with a missing field still
// gets a node instead of stopping the load.
std::string textOf(const Value &value)
{
    if (value.isText())
        return value.toText();
    if (value.isNumber())
        return NTRIM(value.toNumber());
    return {};
}

std::string amount(const Decimal &value)
{
    return formatNumber(value, AmountPicture);
}

// Runs a statement and hands each row to the function; the result is closed
// afterwards. No result (or a refused statement) gives no rows.
template<class RowFn>
void eachRow(TQuery &q, RowFn &&fn)
{
    // The result stays open while the function runs, and that function may run further statements
    // of its own, so results of several levels are open at the same time.
    const dravlink::TResultPtr result = dravlink::PGUSE(Value(q.Result()));
    if (!result)
        return;
    if (result->rows() > 0) {
        result->GoTop();
        while (!result->Eof()) {
            fn(*result);
            result->Skip();
        }
    }
    dravlink::PGCLOSE(result);
}

} // namespace

// The cast to date puts all times of a day in one group, while the period is compared with the
// full time, so the first and last day may be summed in part. A day whose sum is not above zero is
// left out, and its receipts are then never asked for: 500.00 and -500.00 on one day give no node.
std::string treeDayStatement()
{
    return "select datum::date as datum, sum(iznos) as iznos\r\n"
           "from kasa_dok\r\n"
           "where vd='255' and tip='S' and (datum>=$STAMPOD::timestamp and datum<=$STAMPDO::timestamp)\r\n"
           "group by datum::date\r\n"
           "having sum(iznos)>0\r\n"
           "order by datum::date;\r\n";
}

// The sums are made before the join, and the join is a left one, so a cashier without a row in
// korisnik keeps his node and his amount. The period is repeated beside the day so that a partly
// covered day counts the same receipts here as in treeDayStatement. There is no lower limit on the
// sum at this level.
std::string treeCashierStatement()
{
    return "select d.kasir, k.username, k.ime, k.prezime, d.iznos\r\n"
           "from (select kasir, sum(iznos) as iznos\r\n"
           "from kasa_dok\r\n"
           "where vd='255' and tip='S' and (datum>=$STAMPOD::timestamp and datum<=$STAMPDO::timestamp) "
           "and datum::date=$DATUM\r\n"
           "group by kasir) d\r\n"
           "left outer join korisnik k on k.sifra=d.kasir\r\n"
           "order by d.kasir;\r\n";
}

// The conditions repeat those of the cashier level with the cashier added, so the receipts listed
// add up to the amount on the cashier's node.
std::string treeReceiptStatement()
{
    return "select dokid, broj, datum::time as vreme, iznos\r\n"
           "from kasa_dok\r\n"
           "where vd='255' and tip='S' and (datum>=$STAMPOD::timestamp and datum<=$STAMPDO::timestamp) "
           "and datum::date=$DATUM and kasir=$KASIR\r\n"
           "order by broj desc;\r\n";
}

// Orders are found by their link to the receipt alone. Neither the period nor the cashier is
// tested, so an order entered before the period began, or by another cashier, still appears under
// the receipt that settled it.
std::string treeOrderStatement()
{
    return "select dokid, broj, datum::time as vreme, iznos\r\n"
           "from kasa_dok\r\n"
           "where vd='258' and tip='S' and lnk_dokid=$DOKID\r\n"
           "order by broj;\r\n";
}

// The document's lines are picked first and the article joined to them from the left, so a line
// whose article is missing from artikli is still listed, without a code and name.
std::string treeItemStatement()
{
    return "select r.dokstav as rbr, a.orgsifra as sifra, a.naziv::char(20) as naziv, r.kol, r.cena, r.iznos\r\n"
           "from (select * from kasa_stav where kid=$KLIJENT and dokid=$DOKID) r\r\n"
           "left outer join artikli a on a.sifra=r.sifra\r\n"
           "order by r.dokstav;\r\n";
}

std::string dayNodeText(const dravlink::Date &date, const Decimal &value)
{
    return date.toString(dravlink::DateOrder::DMY, '.') + " " + amount(value);
}

std::string cashierNodeText(const std::string &username, const std::string &ime, const std::string &prezime,
                            const Decimal &value)
{
    std::string name = std::string(trimBlanks(ime)) + " " + std::string(trimBlanks(prezime));
    // The name is padded or cut to 20 characters to give the amounts a steady place: 9 characters
    // get 11 blanks, 25 lose the last 5. The texts are CP852, one byte for each character, so the
    // cut cannot split a letter.
    name.resize(20, ' ');
    return "(" + std::string(trimBlanks(username)) + ") " + name + " " + amount(value);
}

std::string documentNodeText(const std::string &prefix, const std::string &broj, const std::string &vreme,
                             const Decimal &value)
{
    // The cut drops fractions of a second, so 14:05:09.123 becomes 14:05:09. A shorter or empty
    // time passes whole, because a substr from position 0 is valid for every length.
    return prefix + broj + " " + vreme.substr(0, 8) + " " + amount(value);
}

std::string dottedKey(const std::string &key)
{
    std::string padded = key;
    // Padding to 12 first keeps the three substr calls in range; on a key shorter than 3
    // characters the second would throw. Characters after the twelfth are dropped.
    padded.resize(12, ' ');
    return padded.substr(0, 3) + "." + padded.substr(3, 3) + "." + padded.substr(6, 6);
}

// The empty title is also a signal: Odaberi takes it to mean that the node has no items to show.
std::string documentTitle(const std::string &kind, const std::string &key)
{
    if (kind != "R" && kind != "P")
        return {};
    return kind + "-" + dottedKey(key);
}

// Statements run once for the period, once for each day, once for each cashier of a day and once
// for each receipt. Two days with three cashiers each and ten receipts per cashier make 1 + 2 + 6
// + 60 = 69 statements, so a long period takes noticeably longer.
std::vector<ReceiptNode> loadReceiptTree(const std::string &stampOd, const std::string &stampDo)
{
    std::vector<ReceiptNode> days;
    TQuery dayQry;
    dayQry.Query = treeDayStatement();
    dayQry.SetNoIVar("StampOd", stampOd);
    dayQry.SetNoIVar("StampDo", stampDo);
    eachRow(dayQry, [&](dravlink::TResult &dayRow) {
        const dravlink::Date datum = dayRow.FieldGet(Value("datum")).toDate();
        // The fields are given in the order text, kind, key, children. Day and cashier nodes have
        // an empty key, since they stand for no single document.
        ReceiptNode day{dayNodeText(datum, numberOf(dayRow.FieldGet(Value("iznos")))), "D", {}, {}};

        TQuery cashierQry;
        cashierQry.Query = treeCashierStatement();
        cashierQry.SetNoIVar("StampOd", stampOd);
        cashierQry.SetNoIVar("StampDo", stampDo);
        cashierQry.SetNoIVar("Datum", datum);
        eachRow(cashierQry, [&](dravlink::TResult &cashierRow) {
            const std::string kasir = textOf(cashierRow.FieldGet(Value("kasir")));
            ReceiptNode cashier{cashierNodeText(textOf(cashierRow.FieldGet(Value("username"))),
                                                textOf(cashierRow.FieldGet(Value("ime"))),
                                                textOf(cashierRow.FieldGet(Value("prezime"))),
                                                numberOf(cashierRow.FieldGet(Value("iznos")))),
                                "K", {}, {}};

            TQuery receiptQry;
            receiptQry.Query = treeReceiptStatement();
            receiptQry.SetNoIVar("StampOd", stampOd);
            receiptQry.SetNoIVar("StampDo", stampDo);
            receiptQry.SetNoIVar("Datum", datum);
            receiptQry.SetNoIVar("Kasir", kasir);
            eachRow(receiptQry, [&](dravlink::TResult &receiptRow) {
                const std::string dokid = textOf(receiptRow.FieldGet(Value("dokid")));
                ReceiptNode receipt{documentNodeText("R-", textOf(receiptRow.FieldGet(Value("broj"))),
                                                     textOf(receiptRow.FieldGet(Value("vreme"))),
                                                     numberOf(receiptRow.FieldGet(Value("iznos")))),
                                    "R", dokid, {}};

                TQuery orderQry;
                orderQry.Query = treeOrderStatement();
                orderQry.SetNoIVar("DokId", dokid);
                eachRow(orderQry, [&](dravlink::TResult &orderRow) {
                    receipt.children.push_back({documentNodeText("P-", textOf(orderRow.FieldGet(Value("broj"))),
                                                                 textOf(orderRow.FieldGet(Value("vreme"))),
                                                                 numberOf(orderRow.FieldGet(Value("iznos")))),
                                                "P", textOf(orderRow.FieldGet(Value("dokid"))), {}});
                });
                // The receipt is moved to its cashier after its orders have been added; after the
                // move the local node must not be used again. The cashier and the day are handed
                // up in the same way.
                cashier.children.push_back(std::move(receipt));
            });
            day.children.push_back(std::move(cashier));
        });
        days.push_back(std::move(day));
    });
    return days;
}

// The screen.

namespace {

// Qt leaves the roles from UserRole upwards to the application. Kind and key are kept there, so a
// choice never has to be read back out of the displayed text.
enum NodeRole { KindRole = Qt::UserRole, KeyRole = Qt::UserRole + 1 };

gui::Label *periodLabel(QWidget *parent, QPoint pos, QSize size, const char *caption)
{
    auto *label = new gui::Label(parent, pos, size, caption);
    label->setFont(gui::fontFromName("8.MS Sans Serif Bold"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gui::setForegroundColor(label, 10);
    gui::setBackgroundColor(label, 15);
    return label;
}

} // namespace

TAdmRacuni::TAdmRacuni(QWidget *owner) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Izdati racuni"));
    setFont(gui::fontFromName("8.Arial"));
    setFixedSize(800, 480);
    move(285, 210);

    // The data set is built on this very query object. Later code changes the DokId variable here
    // and calls ReFresh on Ds, and no new data set is made.
    Qry = TQuery::New();
    Qry->Query = treeItemStatement();
    Qry->SetNoIVar("Klijent", SysPos()->get("Kli_Sifra"));
    Qry->SetNoIVar("DokId", "");
    Ds = dravlink::TPgTable::New(nullptr, Value(Qry));

    LblOd = periodLabel(this, {4, 432}, {80, 44}, "Za period od");
    EdtDateOd = new gui::TDate(this, {88, 456}, {100, 20});
    EdtTimeOd = new gui::TTime(this, {88, 432}, {84, 20});
    LblDo = periodLabel(this, {192, 432}, {30, 44}, "do");
    EdtDateDo = new gui::TDate(this, {226, 456}, {100, 20});
    EdtTimeDo = new gui::TTime(this, {226, 432}, {84, 20});
    IcoSearch = new gui::TIcon(this, {332, 438}, {32, 32});
    IcoSearch->setIconNumber(gui::icon::Search);
    IcoSearch->Activate = [this](QPoint, gui::TIcon &) { Primeni(); };

    Tree = new QTreeWidget(this);
    Tree->setGeometry(4, 480 - 428 + 4, 368, 388);
    Tree->setHeaderHidden(true);
    // A fixed-width font is needed for the padding done in cashierNodeText to line up on the
    // screen.
    Tree->setFont(gui::fontFromName("8.Courier New CE"));
    Tree->setRootIsDecorated(true);
    gui::setBackgroundColor(Tree, -47);

    // The title, icons and item grid below are children of this panel, so their positions count
    // from its corner and not from the dialog's.
    Panel = new gui::TBoxRecessed(this, {384, 20}, {412, 440});
    LblNaslov = new gui::Label(Panel, {4, 412}, {404, 24});
    LblNaslov->setFont(gui::fontFromName("8.MS Sans Serif Bold"));
    LblNaslov->setAlignment(Qt::AlignCenter);
    gui::setForegroundColor(LblNaslov, 7);
    gui::setBackgroundColor(LblNaslov, 8);
    LblNaslov->setAutoFillBackground(true);
    Ico1 = new gui::TIcon(Panel, {4, 380}, {28, 28});
    Ico1->setIconNumber(gui::icon::Search);
    Ico1->Activate = [this](QPoint, gui::TIcon &) { Odaberi(); };
    Ico2 = new gui::TIcon(Panel, {36, 380}, {28, 28});
    Ico2->setIconNumber(gui::icon::Search);

    Brw = new grid::TDsBrowse(Panel, {4, 8}, {404, 368});
    Brw->DataSet = Ds;
    Brw->FntSize = 8;
    Brw->TabStop = true;
    // These names must match the column aliases in treeItemStatement, and the list of pictures
    // below follows the same order with one entry for each name.
    Brw->ColNames = {"rbr", "sifra", "naziv", "kol", "cena", "iznos"};
    // The name gives way so that every column, the amount last, fits beside a scroll bar.
    Brw->ColPictures = {"999", 6, 17, "999.999", "9999.99", "999,999.99"};
}

TAdmRacuni::~TAdmRacuni() = default;

void TAdmRacuni::Create()
{
    gui::TDialog::Create();
}

// The period starts as the whole of today. Nothing is loaded here; the tree stays empty until
// Primeni runs.
void TAdmRacuni::OnFormLoad()
{
    Brw->SetLeftFrozen({1, 2, 3});
    EdtDateOd->SetData(gui::todayDate());
    EdtDateDo->SetData(gui::todayDate());
    EdtTimeOd->SetData("00:00:00");
    EdtTimeDo->SetData("23:59:59");
}

void TAdmRacuni::Primeni()
{
    const std::string stampOd = periodText(EdtDateOd->GetData(), EdtTimeOd->GetData());
    const std::string stampDo = periodText(EdtDateDo->GetData(), EdtTimeDo->GetData());

    // The title and the item list are reset before the tree is reloaded, so that items of a
    // document from the former period do not stay beside the new tree.
    LblNaslov->SetCaption("");
    Qry->SetNoIVar("DokId", "");
    Ds->ReFresh();

    // The tree is hidden while it is emptied and filled, which spares repainting for each added
    // item. Clearing deletes the items, so no pointer to one may be kept across this call.
    Tree->hide();
    Tree->clear();
    addNodes(nullptr, loadReceiptTree(stampOd, stampDo));
    Tree->show();
}

// Calls itself for the children, so the order and depth of the nodes carry over as they are. A
// null parent makes top-level items; the item constructor attaches each item to its parent or to
// the tree, which then owns it.
void TAdmRacuni::addNodes(QTreeWidgetItem *parent, const std::vector<ReceiptNode> &nodes)
{
    for (const ReceiptNode &node : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree);
        item->setText(0, gui::cp852ToQString(node.text));
        item->setData(0, KindRole, QString::fromLatin1(node.kind.c_str()));
        item->setData(0, KeyRole, QString::fromLatin1(node.key.c_str()));
        addNodes(item, node.children);
    }
}

// Without a current item, or on a day or cashier, it returns before anything is changed, so the
// document shown last stays in the panel.
void TAdmRacuni::Odaberi()
{
    const QTreeWidgetItem *item = Tree->currentItem();
    if (!item)
        return;
    const std::string kind = item->data(0, KindRole).toString().toStdString();
    const std::string key = item->data(0, KeyRole).toString().toStdString();
    const std::string title = documentTitle(kind, key);
    if (title.empty())
        return;
    LblNaslov->SetCaption(title);
    // The key goes to the query as it was read from the table; the dotted form is for the title
    // alone.
    Qry->SetNoIVar("DokId", key);
    Ds->ReFresh();
}

} // namespace kelvora
