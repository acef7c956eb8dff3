#pragma once

// TStrSelect: the text field editor of the generic edit form. A single-line
// edit that takes at most Length characters, filters keys by the picture
// functions "@N" (digits only), "@A" (no digits) and "@!" (capitals), shows
// the raw text while focused and the text through its picture otherwise, and
// reads back its text trimmed and padded (or cut) to exactly Length.

#include <QLineEdit>

#include "grid/field_editor.h"
#include "gui/control.h"
#include "gui/entry_control.h"

#include <string>
#include <string_view>

namespace kelvora::grid {

class TStrSelect : public FieldLineEdit, public gui::Control, public FieldEditor
{
    Q_OBJECT

public:
    // New: at the bottom-left position pos in parent; hidden until Create.
    TStrSelect(QWidget *parent, QPoint pos = {}, QSize size = {100, 20});

    // Picture functions, and the picture of the text shown unfocused.
    std::string Picture;
    // The most characters typed, and the exact length of GetData's text.
    int Length = 30;

    QWidget *widget() override { return this; }

    // Left-aligned, at most Length characters, colours -47 / 12, empty.
    void Create() override;
    void SetPicture(const std::string &picture);
    // Shows the value as it is (no value shows ""); Buffer keeps it whole.
    // A length other than Length becomes the new Length.
    void SetData(const dravlink::Value &value = {}) override;
    void SetData(const dravlink::Value &value, int length);
    // The shown text, trimmed, then padded with blanks or cut to Length.
    dravlink::Value GetData() override;

    void SetInputFocus();
    void KillInputFocus();
    // Filters the key by the picture, turns Enter into Tab and hands the
    // rest to the edit. False when the key was swallowed.
    bool Keyboard(int key);

    const std::string &buffer() const { return Buffer; }

protected:
    void fieldKey(int code) override { Keyboard(code); }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    std::string Buffer;

private:
    gui::EntryFocus m_focus;
};

// The key a text field editor takes with this picture: the key, its capital,
// or 0 when swallowed. Only with "@" in the picture, and only the first of
// "N", "A", "!" found applies; "N" and "A" judge characters 31 to 255 only.
int strSelectKey(std::string_view picture, int key);

} // namespace kelvora::grid
