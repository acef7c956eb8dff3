#pragma once

// The waiter's review of issued receipts (TRacuni): the receipts of this client
// and till by cashier, type, period and fiscal state, the items of the chosen
// one, the totals in the footers, marks, the recapitulation and the reprint.
// The statements, titles, totals and marks are plain functions below, so that
// they can be checked without a window.

// moc cannot read the C++20 library headers these bring in.
#ifndef Q_MOC_RUN
#include "documents/report_call.h"
#include "dravlink/dataset.h"
#include "dravlink/date.h"
#include "dravlink/decimal.h"
#endif
#include "gui/modal_form.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QKeyEvent;
class QMenu;

namespace kelvora {
class TQuery;
}
namespace dravlink {
class TPgTable;
}
namespace kelvora::grid {
class TDsBrowse;
}
namespace kelvora::gui {
class TDsListBox;
class TDatePicker;
class TIcon;
}
namespace kelvora::gui {
class CheckBox;
}

namespace kelvora {

// The fiscal filter of the receipt query (kasa_dok.stt_fp).
enum FiscalFilter { FpAll = -1, FpNonFiscal = 0, FpFiscal = 1 };

// The statements, each line followed by CR LF.
std::string receiptStatement();
std::string receiptItemStatement();
std::string cashierListStatement();
std::string typeListStatement();

// "YYYY-MM-DD HH:MM:SS": one bound of a period as the statements take it.
std::string periodText(const dravlink::Date &date, const std::string &time);

// A screen's title under a three-way filter: as it is for 1, "(N) " before it
// for 0, "(S) " before it for all (-1).
std::string filterTitle(const std::string &title, int filter);

// The title for a fiscal filter: "Pregled računa", "(N) Pregled računa", "(S) Pregled računa".
std::string reviewTitle(int fp);

// The three-way filter that Alt+F (1), Alt+N (0) and Alt+S (-1) choose; none
// for other keys.
std::optional<int> fiscalFilterForKey(int key);

// Hands a key press of Alt+F, Alt+N or Alt+S to the screen's key handler and
// accepts it; false for any other key.
bool filterKeyPressed(QKeyEvent &event, const std::function<void(int)> &key);

// The sums of a receipt list's columns iznos, got, cek, kre and ost, every row
// counted; the list is left at its first row.
struct ReceiptTotals
{
    dravlink::Decimal iznos;
    dravlink::Decimal got;
    dravlink::Decimal cek;
    dravlink::Decimal kre;
    dravlink::Decimal ost;
};
ReceiptTotals sumReceipts(dravlink::DataSet &receipts);

// The sum of one column over every row; the set is left at its first row.
dravlink::Decimal sumColumn(dravlink::DataSet &rows, const std::string &column);

// The marking keys of the receipt grid (Space, Tab, Ctrl+A, Ctrl+D) on the
// column stt, in memory only; the current row stays current. True when the
// key is one of them.
bool markReceipts(dravlink::DataSet &receipts, int key);

// Keys each in single quotes, joined by commas without blanks: 'k1','k2'.
std::string quotedKeyList(const std::vector<std::string> &keys);

// The column dokid of every row, in order; the current row stays current.
std::vector<std::string> receiptKeys(dravlink::DataSet &receipts);

// The recapitulation of the listed receipts ("PAZAR", "1"); none for an empty list.
std::optional<ReportCall> recapitulationCall(const std::vector<std::string> &keys, const std::string &stampOd,
                                             const std::string &stampDo);

class TRacuni : public gui::TDialog
{
    Q_OBJECT

public:
    explicit TRacuni(QWidget *owner = nullptr);
    ~TRacuni() override;

    void Create() override;

    void SamoMoji(bool check);
    void SamoDanasnji(bool check);
    void Search();
    void Rekap();
    void Print();
    void Detalji();
    void Suma();
    void Key(int key);
    void KeyBrw(int key);

    QMenu *oMnu = nullptr;
    gui::CheckBox *ChkMoji = nullptr;
    gui::TDsListBox *LstKasiri = nullptr;
    gui::CheckBox *ChkTip = nullptr;
    gui::TDsListBox *LstTip = nullptr;
    gui::CheckBox *ChkDanasnji = nullptr;
    gui::TDatePicker *EdtDatumOd = nullptr;
    gui::TDatePicker *EdtVremeOd = nullptr;
    gui::TDatePicker *EdtDatumDo = nullptr;
    gui::TDatePicker *EdtVremeDo = nullptr;
    gui::TIcon *IcoSearch = nullptr;
    gui::TIcon *IcoPrint = nullptr;
    std::shared_ptr<TQuery> QryDok;
    std::shared_ptr<dravlink::TPgTable> DsDok;
    grid::TDsBrowse *BrwDok = nullptr;
    std::shared_ptr<TQuery> QryStv;
    std::shared_ptr<dravlink::TPgTable> DsStv;
    grid::TDsBrowse *BrwStv = nullptr;

protected:
    void OnFormLoad() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reloadReceipts();
};

// Opens the review over the owner window and returns when it is closed.
void openRacuni(QWidget *owner);

} // namespace kelvora
