#pragma once

// TNumSelect: the number field editor of the generic edit form. A
// right-aligned single-line edit that keeps its value as an exact number
// rounded to the decimals of its picture, takes only digits, one decimal
// point (a typed comma becomes a point) and a minus sign where one can
// stand, shows the plain number while focused and the number through the
// picture otherwise, and reads back the typed number.

#include <QLineEdit>

#include "dravlink/decimal.h"
#include "grid/field_editor.h"
#include "gui/control.h"
#include "gui/entry_control.h"

#include <string>
#include <string_view>

namespace kelvora::grid {

class TNumSelect : public FieldLineEdit, public gui::Control, public FieldEditor
{
    Q_OBJECT

public:
    // New: at the bottom-left position pos in parent; hidden until Create.
    TNumSelect(QWidget *parent, QPoint pos = {}, QSize size = {100, 20});

    // "9" a digit, "," a group separator, "." the point. Its length is the
    // most characters typed; set it with SetPicture (or before Create).
    std::string Picture = "999,999,999.99";
    // Decimals of the value: digit places after the first "." of Picture.
    int Dec = 2;

    QWidget *widget() override { return this; }

    // Right-aligned, colours -47 / 9, shows 0 through the picture.
    void Create() override;
    // Picture, Dec and the most characters typed.
    void SetPicture(const std::string &picture);
    // Shows the value (no value is 0, a text the number it begins with),
    // rounded to Dec: plain while focused, through Picture otherwise. A
    // picture given (not empty) becomes Picture first.
    void SetData(const dravlink::Value &value = {}) override;
    void SetData(const dravlink::Value &value, const std::string &picture);
    // The shown number without its group separators, rounded to Dec; 0 for
    // an empty field or a text that begins with no number.
    dravlink::Value GetData() override;
    dravlink::Decimal number();

    void SetInputFocus();
    void KillInputFocus();
    // Applies the key rules, turns Enter into Tab and hands the key to the
    // edit. False when the key was swallowed.
    bool KeyBoard(int key);

    const dravlink::Decimal &buffer() const { return Buffer; }

protected:
    void fieldKey(int code) override { KeyBoard(code); }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    dravlink::Decimal Buffer;

private:
    void show(bool plain);

    gui::EntryFocus m_focus;
};

// The key a number field editor takes, or 0 when swallowed: control
// characters, Delete and keys above 255 pass; digits pass; "," and "." give
// "." unless the text holds a point already; "-" passes when it replaces the
// whole text (or the field is empty), or stands at the start of a text
// without one, or follows a text of at most one character without one.
// text is the edit's text, [selectionStart, selectionEnd) its selection from
// 0 (both the caret when nothing is selected).
int numSelectKey(int key, std::string_view text, int selectionStart, int selectionEnd);

// Decimals of a numeric picture: the digits after its first ".".
int pictureDecimals(std::string_view picture);

// True when the picture can show the number: it has no more whole digits than the
// picture has "9"s before its point. A picture without a "9" takes any number. The
// pictures follow their columns, so a number that does not fit would be refused by
// the database.
bool fitsPicture(const dravlink::Decimal &number, std::string_view picture);

} // namespace kelvora::grid
