#pragma once

// TPanelSpd: "Grupa", the article and picture of one speed button of a group
// (InpParam: Grupa, the group's slot key, and Sifra, the speed slot key). The
// picker lists the articles that stand on no speed button of any group, and
// the button's own article, which is current when the dialog opens. "Ok"
// updates the button's subgrupa row, or inserts one for a free slot, and ends
// with 1 with OutParam Naziv (the article's name) and Image (the picture box's
// BMP bytes); with an empty picker it does nothing. The picture is saved only
// while "Snimi sliku" is ticked. "Odustani", the close box and a failed write
// end with 2.

#include "backoffice/quick_panel_dialog_parts.h"
#include "core/tquery.h"
#include "dravlink/tpgtable.h"

#include <QPoint>
#include <QSize>

namespace kelvora::grid {
class TDsBrowse;
}

namespace kelvora {

// The picker: sifra (the article's orgsifra), naziv and id (its sifra) of the
// articles on no speed button, and of the article SIFRA ("*" matches none).
TQueryPtr speedPickerQuery();

class TPanelSpd : public TQuickPanelDialog
{
public:
    static constexpr QPoint DefaultPos{305, 433};
    static constexpr QSize DefaultSize{412, 252};

    explicit TPanelSpd(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    grid::TDsBrowse *Brw = nullptr;
    TQueryPtr Qry;
    dravlink::TPgTablePtr Ds;

    void OnOk() override;

protected:
    // Puts the cursor on the button's article and shows its picture.
    void OnFormLoad() override;
};

} // namespace kelvora
