#include "grid/field_editor.h"

#include "gui/colors.h"

#include <QDialog>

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

std::string valueText(const dravlink::Value &value)
{
    return value.isText() ? value.toText() : value.toDisplay();
}

std::string trimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

} // namespace kelvora::grid
