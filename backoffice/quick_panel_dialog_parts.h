#pragma once

// What the group and speed button dialogs of the quick panels share: the
// window, the picture row ("Ucitaj", "Snimi sliku"), "Ok" and "Odustani", and
// the write of the slot's row.

#include "core/tquery.h"
#include "dravlink/value.h"
#include "gui/modal_form.h"

#include <QPoint>
#include <QSize>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace kelvora::gui {
class TBoxRaised;
class TImage;
}
namespace kelvora::gui {
class CheckBox;
class PushButton;
}

namespace kelvora {

// A statement template of these lines, each ending with CR LF.
TQueryPtr quickPanelQuery(std::initializer_list<const char *> lines);

// The picture to write: PGENCODE of the box's bytes while "Snimi sliku" is
// ticked (a zero-length picture for an empty box), Nil (NULL) otherwise.
dravlink::Value quickPanelPicture(bool save, const std::string &boxBytes);

// Where the shared controls stand in one dialog.
struct QuickPanelLayout
{
    QPoint image;
    QPoint load;
    QPoint check;
    QSize checkSize;
    QPoint statLine;
    QSize statLineSize;
    QPoint ok;
    QPoint cancel;
};

class TQuickPanelDialog : public gui::TDialog
{
public:
    gui::TImage *ImgSlika = nullptr;
    gui::PushButton *BtnSlika = nullptr;
    gui::CheckBox *ChkSlika = nullptr;
    gui::TBoxRaised *StatLine = nullptr;
    gui::PushButton *BtnOk = nullptr;
    gui::PushButton *BtnCancel = nullptr;

    virtual void OnOk() = 0;

protected:
    // The "Grupa" window; the dialog adds its own controls, then the shared ones.
    TQuickPanelDialog(QWidget *owner, QPoint pos, QSize size);

    // Creates the shared controls; the tab order runs from first through them.
    void addPictureAndButtons(const QuickPanelLayout &layout, QWidget *first);

    // Ticks "Snimi sliku" and shows the picture when the row has one (hex).
    void showSavedPicture(const dravlink::Value &hex);

    // Writes the slot's row: update when exists finds it, insert otherwise.
    // bindKeys sets the slot's keys on every statement, bindRow the row's own
    // values on the write; SLIKA follows "Snimi sliku". Ends with 1 and OutParam
    // Naziv and Image (the box's bytes), or with 2 when the write fails. When
    // exists fails the library has shown why; nothing is written.
    void saveSlot(const TQueryPtr &exists, const TQueryPtr &update, const TQueryPtr &insert,
                  const std::function<void(TQuery &)> &bindKeys, const std::function<void(TQuery &)> &bindRow,
                  const dravlink::Value &naziv);
};

// The text of a result field, "" for NULL.
std::string quickPanelText(const dravlink::Value &value);

} // namespace kelvora
