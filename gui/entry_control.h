#pragma once

// EntryControl: how every entry control of the program is filled, read,
// checked and told about focus changes, so that screens treat them alike.
// It is a convention of member names, not a base class; each control has
// the members it needs:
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
// EntryFocus below decides when an edit field's own focus handlers run.

#include <QPointer>

class QFocusEvent;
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

    // Gives the focus back to the field after its value was refused; the
    // fields the focus passed on to meanwhile run no handlers.
    void refuse();

private:
    QWidget *m_field;
    bool m_entered = false;
};

} // namespace kelvora::gui
