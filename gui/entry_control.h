#pragma once

// EntryControl: how every entry control of the program is filled, read,
// checked and told about focus changes, so that screens treat them alike.
// It is a convention of member names; each control has the members it needs:
//
//   SetData / GetData      show a value / read the value entered
//   When                   edit fields: entry test, (value, control) -> bool
//   Valid                  edit fields: leave test, (value, control) -> bool;
//                          other controls: the result of the last IsValid
//   DoValid / IsValid      the caller's test of the other controls
//   OnFocusIn / OnFocusOut on entering / on leaving with a valid value
//   Picture, Length        display picture, maximum number of characters
//   KeyBoard               edit fields: (key, control), every accepted key
//   ClrSelected            background while focused: palette colour 7
//   ClrUnSelected          background otherwise: system colour -47
//
// Enter moves on like Tab in every edit field and never reaches a dialog's
// buttons. A value refused by Valid keeps the focus in its field.
//
// EntryFocus below decides when an edit field's own focus handlers run;
// EntryEdit is what the edit fields (TEditString, TEditNumber) share.

#include <QLineEdit>
#include <QPointer>

class QFocusEvent;
class QKeyEvent;
class QWidget;

namespace kelvora::gui {

class EntryFocus
{
public:
    explicit EntryFocus(QWidget *field) : m_field(field) {}

    // True when a focus-in means the user enters the field; false when the
    // window only comes back to the front or while the focus returns to a
    // field that refused its value.
    bool entering(const QFocusEvent &event);

    enum class Leaving {
        Leave,  // the user leaves the field: run the leave test
        Ignore, // another window came in front for a while, or the focus passes through
        Reset,  // the window was hidden: back to the unfocused look, no tests
    };
    Leaving leaving(const QFocusEvent &event);
    // The focus moved on while the window was not active, so that Qt sent no
    // focus-out: true when the user had entered the field and now leaves it.
    bool leftUnseen();

    // Gives the focus back to the field after its value was refused; the
    // fields the focus passed on to meanwhile run no handlers.
    void refuse();

private:
    QWidget *m_field;
    bool m_entered = false;
};

// The single-line edit under every edit field: runs the field's FocusIn and
// FocusOut as EntryFocus decides, and gives every key press to the field's
// HandleKey before Qt can move the focus on Tab unseen.
class EntryEdit : public QLineEdit
{
    Q_OBJECT

public:
    virtual void FocusIn() = 0;
    virtual void FocusOut() = 0;
    virtual void HandleKey(QKeyEvent *event) = 0;

protected:
    explicit EntryEdit(QWidget *parent);

    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    // Reads the value and shows it as the field looks without the focus.
    virtual void showUnfocused() = 0;

    // The key as the program knows it, or 0 when the key is dealt with here:
    // a character that program text cannot hold is refused, a modifier
    // pressed alone goes to the edit.
    int programKey(QKeyEvent *event);
    // Lets the edit handle the key, as code when a picture changed it.
    void passKey(QKeyEvent *event, int code);

    // Runs the field's When on its value, then its OnFocusIn. False when the
    // field is not entered (When said no, the field is left unmarked) or
    // one of them destroyed it.
    template <class Field>
    static bool runEntryTest(Field &field);
    // Runs the field's Valid on its value, then its OnFocusOut; a value
    // refused keeps the focus in the field.
    template <class Field>
    static void runLeaveTest(Field &field);

private:
    EntryFocus m_focus;
};

template <class Field>
bool EntryEdit::runEntryTest(Field &field)
{
    QPointer<EntryEdit> self(&field);
    const bool enter = !field.When || field.When(field.GetData(), field);
    if (!self)
        return false;
    if (!enter) {
        field.deselect();
        return false;
    }
    if (field.OnFocusIn)
        field.OnFocusIn(field);
    return !self.isNull();
}

template <class Field>
void EntryEdit::runLeaveTest(Field &field)
{
    QPointer<EntryEdit> self(&field);
    const bool valid = !field.Valid || field.Valid(field.GetData(), field);
    if (!self)
        return;
    if (!valid) {
        field.m_focus.refuse();
        return;
    }
    if (field.OnFocusOut)
        field.OnFocusOut(field);
}

} // namespace kelvora::gui
