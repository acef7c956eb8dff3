#pragma once

// TPanelBtn: "Grupa", the name and picture of one group button of the quick
// panels (InpParam: Sifra, the slot key). "Ok" updates the slot's podgrupa row,
// or inserts one for a free slot, and ends with 1 with OutParam Naziv (the name
// as saved, 20 characters) and Image (the picture box's BMP bytes). The picture
// is saved only while "Snimi sliku" is ticked, NULL otherwise. "Odustani", the
// close box and a failed write end with 2.

#include "backoffice/quick_panel_dialog_parts.h"

#include <QPoint>
#include <QSize>

namespace kelvora::gui {
class TEditString;
}
namespace kelvora::gui {
class Label;
}

namespace kelvora {

class TPanelBtn : public TQuickPanelDialog
{
public:
    static constexpr QPoint DefaultPos{305, 433};
    static constexpr QSize DefaultSize{178, 156};

    explicit TPanelBtn(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    gui::Label *LblNaziv = nullptr;
    gui::TEditString *EdtNaziv = nullptr;

    void OnOk() override;

protected:
    // Shows the slot's row: its name, and its picture ticked when it has one.
    void OnFormLoad() override;
};

} // namespace kelvora
