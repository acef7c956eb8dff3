#pragma once

// Reprinting a receipt from the receipt review: which report a receipt gets
// (by its type letter and open amount), the list of marked receipts of a
// type "P" list, and the buyer dialog of a cash invoice (TGotovinski).

// moc cannot read the C++20 library headers these bring in.
#ifndef Q_MOC_RUN
#include "documents/report_call.h"
#include "dravlink/dataset.h"
#include "dravlink/decimal.h"
#endif
#include "gui/modal_form.h"

#include <memory>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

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
class TIcon;
}

namespace kelvora {

// The buyer of a cash invoice, each field as typed.
struct BuyerData
{
    std::string pib;
    std::string naziv;
    std::string vlasnik;
    std::string adresa;
    std::string mesto;
    std::string isecak;
};

// What a receipt's reprint is: the report kind, and whether it is a cash
// invoice (buyer dialog first) or a list of marked receipts.
struct ReceiptPrintPlan
{
    std::string kind;
    bool buyerDialog = false;
    bool keyList = false;

    friend bool operator==(const ReceiptPrintPlan &, const ReceiptPrintPlan &) = default;
};

// By the type letter (first character of the list's tip) and the open amount.
ReceiptPrintPlan receiptPrintPlan(const std::string &tip, const dravlink::Decimal &ost);

// The report calls ("RACUN", kind).
ReportCall cashInvoiceCall(const std::string &dokid, const BuyerData &buyer);
ReportCall receiptCall(const std::string &kind, const std::string &dokid);
ReportCall receiptListCall(const std::string &dokLista);

// The keys of the marked rows (stt) in row order, quoted and joined by commas;
// the current row's key alone when none is marked. The current row stays current.
std::string markedReceiptList(dravlink::DataSet &receipts);

// The partner search of the buyer dialog, each line followed by CR LF.
std::string partnerSearchStatement();

class TGotovinski : public gui::TDialog
{
    Q_OBJECT

public:
    explicit TGotovinski(QWidget *owner = nullptr);
    ~TGotovinski() override;

    void Create() override;

    void SetTrazi(bool check);
    void Trazi();
    void Detalji();
    void Print();

    // Filled by Print: Pib, Naziv, Vlasnik, Adresa, Mesto, Isecak.
    BuyerData buyer() const;

    QCheckBox *ChkTip = nullptr;
    QGroupBox *GrpLista = nullptr;
    QLineEdit *EdtTrazi = nullptr;
    gui::TIcon *IcoTrazi = nullptr;
    std::shared_ptr<TQuery> Qry;
    std::shared_ptr<dravlink::TPgTable> Ds;
    grid::TDsBrowse *Brw = nullptr;
    QGroupBox *GrpPodaci = nullptr;
    QLabel *LblPib = nullptr;
    QLineEdit *EdtPib = nullptr;
    QLabel *LblNaziv = nullptr;
    QLineEdit *EdtNaziv = nullptr;
    QLabel *LblVlasnik = nullptr;
    QLineEdit *EdtVlasnik = nullptr;
    QLabel *LblAdresa = nullptr;
    QLineEdit *EdtAdresa = nullptr;
    QLabel *LblMesto = nullptr;
    QLineEdit *EdtMesto = nullptr;
    QLabel *LblIsecak = nullptr;
    QLineEdit *EdtIsecak = nullptr;
    QPushButton *BtnPrint = nullptr;
    QPushButton *BtnCancel = nullptr;

protected:
    void OnFormLoad() override;
};

} // namespace kelvora
