#pragma once

// The goods documents: goods-received calculations (kind "100", TDokKalk) and
// stock-takings (kind "001", TDokPopis). Both screens are one design: a filter
// strip, the headers of this client and outlet, the items of the header under
// the cursor with their totals in the footers, and the operations on headers
// (DokAdd, DokUpd, DokDel) and items (StvAdd, StvUpd, StvDel). A stock-taking
// has no supplier, no purchase price and so no margin.
//
// The statements, numbers, titles and amounts are plain functions below, so
// that they can be checked without a window.

// moc cannot read the C++20 library headers these bring in.
#ifndef Q_MOC_RUN
#include "core/tquery.h"
#include "documents/report_call.h"
#include "dravlink/dataset.h"
#include "dravlink/decimal.h"
#include "dravlink/value.h"
#endif
#include "gui/modal_form.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFrame;

namespace dravlink {
class TPgTable;
}
namespace kelvora::grid {
class TDsBrowse;
class TDialogEdit;
}
namespace kelvora::gui {
class TBoxRaised;
class TDatePicker;
class TDsListBox;
class TEditString;
class TIcon;
}
namespace kelvora::gui {
class CheckBox;
}

namespace kelvora {

enum class GoodsKind { Calculation, StockTaking };

// The header list of one client, outlet and kind under the filter parameters,
// each line followed by CR LF.
std::string goodsHeaderStatement(GoodsKind kind);
// The items of one document with their articles and line values.
std::string goodsItemStatement(GoodsKind kind);
// The highest number of a client, outlet and kind (parameters Klijent,
// Objekat, Vd).
TQueryPtr nextNumberQuery(const dravlink::Value &klijent, const dravlink::Value &objekat, const std::string &vd);
// The highest item number of a document (parameters Klijent, DokId).
TQueryPtr itemNumberQuery(const dravlink::Value &klijent, const dravlink::Value &dokid);
// The tax rates of the item form: "code percent% name", code, percent.
TQueryPtr taxRateQuery();

// The number after the highest one read: six digits with zeros on the left;
// no header yet (empty text) gives "000001".
std::string nextDocumentNumber(const dravlink::Value &highest);
// A typed bound of the number filter: blanks removed, zeros on the left to
// six characters ("5" gives "000005", "" six zeros).
std::string numberBound(const std::string &typed);

// Per-unit amounts of an item from its selling price with VAT, the rate in
// percent and the purchase price: VAT in the price, the base without it, and
// the margin over the purchase price. Unrounded.
struct ItemAmounts
{
    dravlink::Decimal pdv;
    dravlink::Decimal osnovica;
    dravlink::Decimal ruc;
};
ItemAmounts itemAmounts(const dravlink::Decimal &pcena, const dravlink::Decimal &stopa,
                        const dravlink::Decimal &ncena);

// A document's totals: purchase value, margin, VAT and selling value, the sums
// of the item list's columns nvred, ruc, pdv and pvred (a stock-taking's list
// has only the last two).
struct GoodsTotals
{
    dravlink::Decimal nvred;
    dravlink::Decimal ruc;
    dravlink::Decimal pdv;
    dravlink::Decimal pvred;

    // Adds (sign 1) or takes off (-1) the current row's values.
    void add(dravlink::DataSet &items, int sign = 1);
};
// Every row summed; the list is left at its first row.
GoodsTotals sumGoodsItems(dravlink::DataSet &items);

// The print of one document: report (kind, "1") with its key.
ReportCall goodsDocumentReport(const std::string &vd, const std::string &dokid);

class TGoodsDocuments : public gui::TDialog
{
    Q_OBJECT

public:
    ~TGoodsDocuments() override;

    // Reads the headers of the kind Vd holds (set before Create), then OnFormLoad.
    void Create() override;

    // Set by the opener: the kind ("100", "001") and its name (the title).
    std::string Vd;
    std::string VdNaziv;
    // The current document's totals, as the footers show them.
    dravlink::Decimal NVred;
    dravlink::Decimal Ruc;
    dravlink::Decimal Pdv;
    dravlink::Decimal PVred;

    gui::TBoxRaised *GrpFilter = nullptr;
    gui::CheckBox *ChkBroj = nullptr;
    gui::TEditString *EdtBrojOd = nullptr;
    gui::TEditString *EdtBrojDo = nullptr;
    gui::CheckBox *ChkDatum = nullptr;
    gui::TDatePicker *EdtDatumOd = nullptr;
    gui::TDatePicker *EdtDatumDo = nullptr;
    // Calculations only.
    gui::CheckBox *ChkPartner = nullptr;
    gui::TDsListBox *EdtPartner = nullptr;
    gui::TIcon *IcoSearch = nullptr;
    QFrame *StatLine1 = nullptr;
    gui::TIcon *IcoDokAdd = nullptr;
    gui::TIcon *IcoDokUpd = nullptr;
    gui::TIcon *IcoDokDel = nullptr;
    TQueryPtr QryDok;
    std::shared_ptr<dravlink::TPgTable> DsDok;
    grid::TDsBrowse *BrwDok = nullptr;
    QFrame *StatLine2 = nullptr;
    gui::TIcon *IcoStvAdd = nullptr;
    gui::TIcon *IcoStvUpd = nullptr;
    gui::TIcon *IcoStvDel = nullptr;
    gui::TIcon *IcoPrint = nullptr;
    TQueryPtr QryStv;
    std::shared_ptr<dravlink::TPgTable> DsStv;
    grid::TDsBrowse *BrwStv = nullptr;

    bool isCalculation() const { return m_kind == GoodsKind::Calculation; }

    // The filter strip into the header query, then the headers and items again.
    void Search();
    // The items and totals of the header under the cursor.
    void DokDet();
    void Report();
    // Esc and the status keys Alt+F, Alt+N, Alt+S.
    void Key(int key);
    // Enter adds, Insert changes, Delete deletes: headers and items.
    void DokKey(int key);
    void StvKey(int key);

    void DokAdd();
    void DokUpd();
    void DokDel();
    void StvAdd();
    void StvUpd();
    void StvDel();

protected:
    TGoodsDocuments(GoodsKind kind, const char *initialTitle, QWidget *owner);

    void OnFormLoad() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // "Kalkulacija" or "Popis": the word the forms' titles begin with.
    std::string formWord() const;
    // Runs one header or item form over the screen; `accepted` handles "Ok"
    // and may name the control that then gets the focus instead of `focus`.
    void runForm(const std::string &title, const std::function<void(grid::TDialogEdit &)> &fields, int focusField,
                 QWidget *focus, const std::function<QWidget *(grid::TDialogEdit &)> &accepted);
    // "Ne" / "Da" under "Paznja"; true for "Da".
    bool askDelete(const char *question);
    GoodsTotals totals() const;
    // Sets the four totals and the footers that show them.
    void setTotals(const GoodsTotals &totals);
    void showTotals();
    // The header form's fields, with the current header's values when changing.
    void addHeaderFields(grid::TDialogEdit &form, bool changing);
    // Appends the header of an accepted form under the next free number; gives
    // the number written, "" when the database refused the header.
    std::string appendHeader(const grid::TDialogEdit &form);
    // The item form's fields; the article sets the tax rate (and, adding, the
    // price) when another article is chosen.
    void addItemFields(grid::TDialogEdit &form, bool changing);
    // The item row's columns and values from an accepted form.
    void itemRow(const grid::TDialogEdit &form, bool changing, std::vector<std::string> &columns,
                 std::vector<dravlink::Value> &values);

    GoodsKind m_kind;
};

class TDokKalk : public TGoodsDocuments
{
    Q_OBJECT

public:
    explicit TDokKalk(QWidget *owner = nullptr);
};

class TDokPopis : public TGoodsDocuments
{
    Q_OBJECT

public:
    explicit TDokPopis(QWidget *owner = nullptr);
};

// The administrator menu's openers: the screen of its kind over the owner,
// returning when it is closed.
void openDokKalk(QWidget *owner);
void openDokPopis(QWidget *owner);

} // namespace kelvora
