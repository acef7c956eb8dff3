/*
 * Gives the field editors their shared validity, colour and focus steps, and the key path of the
 * single-line edits. When an editor is left, paintValidity calls IsValid, which runs DoValid,
 * keeps the answer in Valid and so decides the colours. A key press goes from event to the
 * editor's fieldKey, which may hand it back through passKey; m_keyEvent ties the two together for
 * the length of that call. The callbacks get Parent as findParent last set it, so it has to run
 * before a callback that needs the form.
 */
#include "grid/field_editor.h"

#include "gui/colors.h"
#include "gui/keys.h"

#include <QDialog>
#include <QKeyEvent>

#include <memory>

namespace kelvora::grid {

FieldEditor::FieldEditor()
{
    DoValid = [](FieldEditor &, QWidget *) { return true; };
    OnFocusIn = [](FieldEditor &, QWidget *) {};
    OnFocusOut = [](FieldEditor &, QWidget *) {};
}

FieldEditor::~FieldEditor() = default;

bool FieldEditor::IsValid()
{
    Valid = evalDoValid();
    return Valid;
}

dravlink::Value FieldEditor::GetNoIVar(std::string_view)
{
    return {};
}

void FieldEditor::SetNoIVar(std::string_view, const dravlink::Value &) {}

void FieldEditor::findParent()
{
    Parent = nullptr;
    for (QWidget *w = widget()->parentWidget(); w; w = w->parentWidget()) {
        if (w->isWindow()) {
            if (qobject_cast<QDialog *>(w))
                Parent = w;
            // The search ends at the nearest window even if that is no dialog, so an editor in a
            // plain window opened from a dialog gets no Parent.
            return;
        }
    }
}

bool FieldEditor::evalDoValid()
{
    return DoValid ? DoValid(*this, Parent) : true;
}

void FieldEditor::evalFocusIn()
{
    if (OnFocusIn)
        OnFocusIn(*this, Parent);
}

void FieldEditor::evalFocusOut()
{
    if (OnFocusOut)
        OnFocusOut(*this, Parent);
}

void FieldEditor::paint(QWidget *widget, int foreground, int background)
{
    gui::setForegroundColor(widget, foreground);
    gui::setBackgroundColor(widget, background);
}

void FieldEditor::paintFocused(QWidget *widget)
{
    paint(widget, gui::color::Blue, gui::color::Focused);
}

bool FieldEditor::paintValidity(QWidget *widget, int validForeground)
{
    if (IsValid()) {
        paint(widget, validForeground, gui::color::EntryBackground);
        return true;
    }
    paint(widget, gui::color::Background, gui::color::Pink);
    return false;
}

FieldLineEdit::FieldLineEdit(QWidget *parent) : QLineEdit(parent) {}

bool FieldLineEdit::passKey(int code)
{
    if (code == gui::key::Enter)
        code = gui::key::Tab;
    if (code == gui::key::Tab || code == gui::key::ShiftTab) {
        focusNextPrevChild(code == gui::key::Tab);
        return true;
    }
    // An unchanged key reuses the original event. A key the rules changed, such as "," made ".",
    // no longer matches and needs a new event. Both go straight to QLineEdit::event, because this
    // class's own event would send them to fieldKey again.
    if (m_keyEvent && code == gui::keyCode(*m_keyEvent)) {
        QLineEdit::event(m_keyEvent);
        return true;
    }
    std::unique_ptr<QKeyEvent> converted = gui::makeKeyEvent(QEvent::KeyPress, code);
    if (!converted)
        return false;
    QLineEdit::event(converted.get());
    return true;
}

bool FieldLineEdit::event(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QLineEdit::event(event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int code = gui::keyCode(*keyEvent);
    if (code == 0) {
        // A modifier alone goes to the edit; a character program text cannot
        // hold is dropped.
        if (keyEvent->text().isEmpty() || !keyEvent->text().at(0).isPrint())
            return QLineEdit::event(event);
        keyEvent->accept();
        return true;
    }
    if (code == gui::key::Esc)
        return QLineEdit::event(event); // on to the dialog, which cancels
    m_keyEvent = keyEvent;
    fieldKey(code);
    m_keyEvent = nullptr;
    // Accepted even when the rules swallowed the key or the edit ignored it; otherwise the key
    // would travel on to the parent widget.
    keyEvent->accept();
    return true;
}

std::string valueText(const dravlink::Value &value)
{
    return value.isText() ? value.toText() : value.toDisplay();
}

std::string trimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    // For "  12 " first is 2 and the last non-blank is at 3, so 3 - 2 + 1 = 2 characters are kept.
    // Tabs are not blanks here.
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

} // namespace kelvora::grid
