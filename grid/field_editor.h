#pragma once

// FieldEditor: what the six field editors of the generic edit form
// (dialog_edit.h) share. Each editor is a widget of its own kind and this
// interface: the form it sits in (Parent), its validity (Valid, DoValid,
// IsValid) and its focus callbacks, each called with the editor and Parent;
// SetData shows a value and GetData reads it back.
//
// Colours follow the fields' convention: foreground 1 on background 7 while
// the editor has the focus; when it is left, its class's own foreground on
// -47 for a valid value, 0 on 3 for an invalid one. Validation never blocks:
// an invalid editor only shows the colours, and the focus moves on.

#include <QLineEdit>
#include <QWidget>

#include "dravlink/value.h"
#include "gui/entry_control.h"

#include <functional>
#include <string>
#include <string_view>

namespace kelvora::grid {

class FieldEditor
{
public:
    using ValidBlock = std::function<bool(FieldEditor &editor, QWidget *parent)>;
    using FocusBlock = std::function<void(FieldEditor &editor, QWidget *parent)>;

    virtual ~FieldEditor();

    // The form the editor sits in, found by Create; nullptr when it lies on
    // no dialog.
    QWidget *Parent = nullptr;
    // The result of the last IsValid; false until the editor was first left.
    bool Valid = false;
    // The validity rule; true unless the owner sets one.
    ValidBlock DoValid;
    // Called each time the editor gains and loses the focus.
    FocusBlock OnFocusIn;
    FocusBlock OnFocusOut;

    // The editor as a widget.
    virtual QWidget *widget() = 0;
    // Shows a value; no value (Nil) as each class says.
    virtual void SetData(const dravlink::Value &value = {}) = 0;
    // The edited value.
    virtual dravlink::Value GetData() = 0;
    // Evaluates DoValid with the editor and Parent into Valid; returns it.
    virtual bool IsValid();

    // Members the class does not declare, read and assigned by name. Nil and
    // nothing unless the class answers them.
    virtual dravlink::Value GetNoIVar(std::string_view name);
    virtual void SetNoIVar(std::string_view name, const dravlink::Value &value);

protected:
    FieldEditor();

    // Parent := the dialog window the editor's widget lies on.
    void findParent();
    // DoValid(editor, Parent), true without a rule.
    bool evalDoValid();
    void evalFocusIn();
    void evalFocusOut();
    // Paints a widget's text and background in colour numbers.
    static void paint(QWidget *widget, int foreground, int background);
    // The look on gaining the focus.
    static void paintFocused(QWidget *widget);
    // IsValid, then the look of a left editor: validForeground on the
    // unfocused background when valid, the invalid colours otherwise.
    bool paintValidity(QWidget *widget, int validForeground);

    // What a focus-out does as EntryFocus judged it: leave when the user
    // left the editor, reset (back to the unfocused look, nothing
    // evaluated) when its window was hidden.
    template <class Leave, class Reset>
    static void focusLeft(gui::EntryFocus::Leaving leaving, Leave &&leave, Reset &&reset);
};

template <class Leave, class Reset>
void FieldEditor::focusLeft(gui::EntryFocus::Leaving leaving, Leave &&leave, Reset &&reset)
{
    switch (leaving) {
    case gui::EntryFocus::Leaving::Leave:
        leave();
        break;
    case gui::EntryFocus::Leaving::Reset:
        reset();
        break;
    case gui::EntryFocus::Leaving::Ignore:
        break;
    }
}

// The single-line edit under the typed field editors (TNumSelect,
// TStrSelect): every key press goes to fieldKey first, so that Tab and
// Enter move on by the editor's rules and a character program text cannot
// hold never reaches the edit. Esc goes on to the dialog, which cancels.
class FieldLineEdit : public QLineEdit
{
    Q_OBJECT

protected:
    explicit FieldLineEdit(QWidget *parent);

    bool event(QEvent *event) override;

    // The editor's key rules for a key as the program knows it.
    virtual void fieldKey(int code) = 0;
    // Hands on a key the rules let through: Enter moves on like Tab, Tab
    // and Shift+Tab move the focus, any other key goes to the edit. False
    // when the key cannot be given to the edit.
    bool passKey(int code);

private:
    QKeyEvent *m_keyEvent = nullptr;
};

// The value as the run-time library's general value-to-text conversion writes
// it: a text as it is, a number with its own scale, a date "dd.mm.yyyy", a
// logical ".T." or ".F.", no value "NIL".
std::string valueText(const dravlink::Value &value);

// Leading and trailing blanks removed.
std::string trimBlanks(std::string_view text);

} // namespace kelvora::grid
