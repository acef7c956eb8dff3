#pragma once

// TDate: the entry control for a calendar date, shown and typed as dd.mm.yyyy
// in a recessed box of three spin fields (day, month, year) with a "." between
// them. The time entry (time_edit.h) is built on the same box, SpinEntry.
//
//     auto *from = new TDate(form, {112, 40});
//     from->OnFocusOut = [](TDate &date, QWidget *form) { ... };
//     from->Create();
//     from->SetData(dravlink::Date::fromYmd(2024, 3, 5));
//     ... dravlink::Date d = from->GetData(); ...
//
// Enter in any of the three fields takes the date and moves on to the field
// after the box; a date that is no real calendar date is not taken and the
// focus goes back to the day field instead.

#include <QFrame>
#include <QSpinBox>

#include "dravlink/date.h"
#include "gui/control.h"

#include <array>
#include <functional>
#include <string>

class QLabel;
class QToolButton;

namespace kelvora::gui {

// One part of a date or time entry: a spin field of a fixed number of digits,
// shown with leading zeros. It takes only digits, at most `digits` of them and
// never above its maximum; the up and down keys step it within its range.
// Focused it shows background colour 7 with all its digits selected,
// otherwise background 0. Every key goes to KeyHandler after the field's own
// handling; Enter goes to KeyHandler alone, so it never reaches a dialog's
// default button.
class SpinPart : public QSpinBox
{
    Q_OBJECT

public:
    SpinPart(QWidget *box, int digits);

    int digits() const { return m_digits; }
    std::function<void(int key)> KeyHandler;

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_digits;
};

// The box shared by the date and the time entry: a recessed frame 20 pixels
// high holding three spin parts and two separators. The last part is the
// master spin field: the arrows at its right end step whichever of the three
// parts has the focus. The box never keeps the focus itself: one given to it
// goes on into the first part, or back to the control before the box once
// after a caller has set Focus to false.
class SpinEntry : public QFrame, public Control
{
    Q_OBJECT

public:
    // The dialog window that holds the box; found by Create, nullptr when
    // the box lies on no dialog.
    QWidget *Parent = nullptr;
    // Direction in which a focus that lands on the box itself is handed on.
    bool Focus = true;
    // Validity flag, set by GetData and IsValid of the entries.
    bool Valid = false;

    // Creates the box, finds Parent and shows the initial value (OnLoad).
    void Create() override;

    // Keeps the box at least minWidth() wide and always 20 high, with its
    // lower-left corner in place; the parts keep their places.
    void OnResize(int width);
    // Hands a focus that the box itself received on: forward into the first
    // part, or (Focus false) back to the control before the box.
    void SetInputFocus();

    SpinPart *part(int index) const { return m_parts[index]; }
    QLabel *separator(int index) const { return m_seps[index]; }
    // The arrows at the right end of the master part.
    QToolButton *upArrow() const { return m_up; }
    QToolButton *downArrow() const { return m_down; }

protected:
    struct PartLayout
    {
        int x;
        int width;
        int digits;
        int maximum;
    };

    // A box at pos (lower-left, in its parent) of the given size, holding parts
    // laid out at the given x positions; the separators stand between them.
    SpinEntry(QWidget *parent, QPoint pos, QSize size, int minWidth,
              const std::array<PartLayout, 3> &parts, const std::string &separator);

    int minWidth() const { return m_minWidth; }

    // Sets the ranges and shows the initial value; runs at the end of Create.
    virtual void OnLoad() = 0;
    // The key handler of part `index` (0, 1, 2), after the part's own handling.
    virtual void partKey(int index, int key) = 0;

    // Moves the focus from part `index` to the next one, the last to the first.
    void focusNextPart(int index);
    // After a value was taken with Enter: the focus goes to the master part and
    // on, with a posted Tab, to the field after the box.
    void leaveByEnter();

    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void stepFocusedPart(int steps);

    int m_minWidth;
    std::array<SpinPart *, 3> m_parts{};
    std::array<QLabel *, 2> m_seps{};
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    bool m_resizing = false;
};

class TDate : public SpinEntry
{
    Q_OBJECT

public:
    using ValidBlock = std::function<bool(TDate &, QWidget *parent)>;
    using FocusBlock = std::function<void(TDate &, QWidget *parent)>;

    // New: a box at the bottom-left position pos in parent, 100 x 20 unless
    // another size is given (never narrower than 100). Hidden until Create.
    explicit TDate(QWidget *parent, QPoint pos = {}, QSize size = {100, 20});

    // The caller's validity test, evaluated by IsValid.
    ValidBlock DoValid;
    // Held for the protocol; the date entry never evaluates it.
    FocusBlock OnFocusIn;
    // Evaluated when the user confirms a real date with Enter.
    FocusBlock OnFocusOut;

    SpinPart *Day() const { return part(0); }
    SpinPart *Month() const { return part(1); }
    SpinPart *Year() const { return part(2); }

    // Shows the date; the empty date shows zeros in all three fields.
    void SetData(const dravlink::Date &date = {});
    // The date the fields hold. A field at 0 means no date: all three fields
    // become 0 and the result is the empty date, Valid true when all three
    // were 0 and false when only some were. A date that does not exist gives
    // the empty date with Valid false, and the fields keep what was typed.
    dravlink::Date GetData();
    // False, without asking DoValid, while the fields hold an incomplete or
    // impossible date; otherwise the result of DoValid. Stored in Valid.
    bool IsValid();

    // The key handlers of the three fields.
    void KeyDay(int key);
    void KeyMonth(int key);
    void KeyYear(int key);

    // The value last shown by SetData or read by GetData.
    const dravlink::Date &buffer() const { return Buffer; }

protected:
    void OnLoad() override;
    void partKey(int index, int key) override;

    dravlink::Date Buffer;

private:
    // The date of the fields, empty when one is 0 or it does not exist.
    dravlink::Date fieldsDate() const;
};

} // namespace kelvora::gui
