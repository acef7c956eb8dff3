#pragma once

// TArtBcd: "Barkodovi", the barcodes of one article (InpParam: Sifra, Naziv). The
// entry field takes digits only (13); the add icon stores the typed barcode, the
// delete icon the current one without a question, the delete-all icon every listed
// barcode after "Obrisati sve barkodove ?". Each change is written at once; left
// with the close box.

#include "core/tquery.h"
#include "dravlink/tpgtable.h"
#include "gui/modal_form.h"

#include <QPoint>
#include <QSize>

namespace kelvora::gui {
class TEditString;
class TIcon;
}
namespace kelvora::grid {
class TDsBrowse;
}
namespace kelvora::gui {
class Label;
}

namespace kelvora {

// The barcodes of the article SIFRA ("*", none, until set), with "#OID".
TQueryPtr barcodeQuery();

// Whether a field value (padded to 13) holds a barcode to store.
bool isBarcodeEntered(const std::string &value);

class TArtBcd : public gui::TDialog
{
public:
    static constexpr QPoint DefaultPos{443, 301};
    static constexpr QSize DefaultSize{309, 254};

    explicit TArtBcd(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    gui::Label *Lbl = nullptr;
    gui::TEditString *Edt = nullptr;
    gui::TIcon *IcoAdd = nullptr;
    gui::TIcon *IcoDel = nullptr;
    gui::TIcon *IcoDelAll = nullptr;
    TQueryPtr Qry;
    dravlink::TPgTablePtr Ds;
    grid::TDsBrowse *Brw = nullptr;

    void BcdAdd();
    void BcdDel();
    void BcdDelAll();

protected:
    // Shows the article's name and reads its barcodes.
    void OnFormLoad() override;
};

} // namespace kelvora
