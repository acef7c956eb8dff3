#pragma once

// TPanelBtn: "Grupa", the name and picture of one group button of the quick
// panels (InpParam: Sifra, the slot key). "Ok" updates the slot's podgrupa row,
// or inserts one for a free slot, and ends with 1 with OutParam Naziv (the name
// as saved, 20 characters) and Image (the picture box's BMP bytes). The picture
// is saved only while "Snimi sliku" is ticked, NULL otherwise. "Odustani", the
// close box and a failed write end with 2.

#include "core/tquery.h"
#include "gui/modal_form.h"

#include <QPoint>
#include <QSize>

#include <initializer_list>
#include <optional>
#include <string>

namespace kelvora::gui {
class TBoxRaised;
class TEditString;
class TImage;
}
namespace kelvora::shell {
class CheckBox;
class Label;
class PushButton;
}

namespace kelvora {

// A statement template of these lines, each ending with CR LF.
TQueryPtr quickPanelQuery(std::initializer_list<const char *> lines);

// The picture to write: PGENCODE of the box's bytes while "Snimi sliku" is
// ticked (a zero-length picture for an empty box), no value (NULL) otherwise.
std::optional<std::string> quickPanelPicture(bool save, const std::string &boxBytes);

class TPanelBtn : public gui::TDialog
{
public:
    static constexpr QPoint DefaultPos{305, 433};
    static constexpr QSize DefaultSize{178, 156};

    explicit TPanelBtn(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    shell::Label *LblNaziv = nullptr;
    gui::TEditString *EdtNaziv = nullptr;
    gui::TImage *ImgSlika = nullptr;
    shell::PushButton *BtnSlika = nullptr;
    shell::CheckBox *ChkSlika = nullptr;
    gui::TBoxRaised *StatLine = nullptr;
    shell::PushButton *BtnOk = nullptr;
    shell::PushButton *BtnCancel = nullptr;

    void OnOk();

protected:
    // Shows the slot's row: its name, and its picture ticked when it has one.
    void OnFormLoad() override;
};

} // namespace kelvora
