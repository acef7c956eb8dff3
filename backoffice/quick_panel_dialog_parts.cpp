/*
 * Supplies the common half of the slot dialogs. A derived dialog builds its own controls, then
 * calls addPictureAndButtons, which must come before showSavedPicture and saveSlot because both
 * use the controls it creates. "Ok" leads to the derived OnOk; saveSlot then chooses between
 * update and insert, and on success leaves the name and picture in OutParam for the opener.
 */
#include "backoffice/quick_panel_dialog_parts.h"

#include "dravlink/literals.h"
#include "dravlink/statements.h"
#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/frames.h"
#include "gui/geometry.h"
#include "gui/image.h"
#include "gui/form_controls.h"

namespace kelvora {

using dravlink::Value;

namespace {

gui::PushButton *dialogButton(QWidget *parent, QPoint pos, QSize size, const char *caption, bool system)
{
    auto *button = new gui::PushButton(parent, pos, size, caption);
    // Qt otherwise makes a push button in a QDialog an automatic default, which Enter can press.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    if (system) {
        gui::setBackgroundColor(button, gui::color::ButtonFace);
        gui::setForegroundColor(button, gui::color::ButtonText);
    }
    return button;
}

} // namespace

TQueryPtr quickPanelQuery(std::initializer_list<const char *> lines)
{
    TQueryPtr q = TQuery::New();
    // The line ends keep words of neighbouring lines apart, so callers need no trailing blanks.
    for (const char *line : lines)
        q->Query += std::string(line) + "\r\n";
    return q;
}

Value quickPanelPicture(bool save, const std::string &boxBytes)
{
    if (!save)
        return Value();
    return dravlink::PGENCODE(boxBytes);
}

std::string quickPanelText(const Value &value)
{
    return value.isText() ? value.toText() : std::string();
}

TQuickPanelDialog::TQuickPanelDialog(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Grupa"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBackgroundColor(this, gui::color::White);
    gui::setBottomLeftGeometry(this, pos, size);
}

void TQuickPanelDialog::addPictureAndButtons(const QuickPanelLayout &layout, QWidget *first)
{
    ImgSlika = new gui::TImage(this, layout.image, {24, 24});
    ImgSlika->TransparentClr = gui::BgrColor{0, 0, 0};
    BtnSlika = dialogButton(this, layout.load, {36, 24}, "Ucitaj", false);
    BtnSlika->Activate = [this](gui::PushButton &) { ImgSlika->Load(); };
    ChkSlika = new gui::CheckBox(this, layout.check, layout.checkSize, "Snimi sliku");
    ChkSlika->setFocusPolicy(Qt::StrongFocus);

    StatLine = new gui::TBoxRaised(this, layout.statLine, layout.statLineSize);

    BtnOk = dialogButton(this, layout.ok, {68, 24}, "Ok", true);
    BtnOk->Activate = [this](gui::PushButton &) { OnOk(); };
    BtnCancel = dialogButton(this, layout.cancel, {68, 24}, "Odustani", true);
    // The same result as a failed write; openers act on 1 alone.
    BtnCancel->Activate = [this](gui::PushButton &) { setModalResult(2); };

    // Each pair starts with the widget that ended the one before; a gap would break the chain.
    setTabOrder(first, BtnSlika);
    setTabOrder(BtnSlika, ChkSlika);
    setTabOrder(ChkSlika, BtnOk);
    setTabOrder(BtnOk, BtnCancel);
}

void TQuickPanelDialog::showSavedPicture(const Value &hex)
{
    const std::string text = quickPanelText(hex);
    if (text.empty())
        return;
    // Without the tick, opening a slot and pressing "Ok" would write NULL over its stored picture.
    ChkSlika->SetData(true);
    ImgSlika->SetData(dravlink::PGDECODE(text));
}

void TQuickPanelDialog::saveSlot(const TQueryPtr &exists, const TQueryPtr &update, const TQueryPtr &insert,
                                 const std::function<void(TQuery &)> &bindKeys,
                                 const std::function<void(TQuery &)> &bindRow, const Value &naziv)
{
    // Keys are bound twice, here and on the chosen write, because each statement holds its own
    // parameters.
    bindKeys(*exists);
    const Value found = dravlink::PGGET(Value(exists));
    if (found.isNil())
        return; // the library has shown why; nothing is written

    // A logical true means the row is there. Other non-Nil answers lead to the insert.
    const TQueryPtr q = found.isLogical() && found.toBool() ? update : insert;
    const std::string image = ImgSlika->GetData();
    const Value slika = quickPanelPicture(ChkSlika->GetData(), image);
    bindKeys(*q);
    bindRow(*q);
    // Set after bindRow, so the check box has the last word on the picture.
    q->set("Slika", slika);
    if (!dravlink::PGEXEC(Value(q))) {
        setModalResult(2);
        return;
    }
    // Filled after the write has succeeded. Image is what the box shows, even when NULL was stored
    // because the box was unticked.
    OutParam->set("Naziv", naziv);
    OutParam->set("Image", image);
    setModalResult(1);
}

} // namespace kelvora
