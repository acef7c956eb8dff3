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

#include <QWidget>

#include "dravlink/value.h"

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
};

// The value as the run-time library's general value-to-text conversion writes
// it: a text as it is, a number with its own scale, a date "dd.mm.yyyy", a
// logical ".T." or ".F.", no value "NIL".
std::string valueText(const dravlink::Value &value);

// Leading and trailing blanks removed.
std::string trimBlanks(std::string_view text);

} // namespace kelvora::grid
