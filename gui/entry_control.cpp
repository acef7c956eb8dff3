/*
 * Decides which focus events count as entering or leaving an edit field, and hands key presses to
 * the field before QLineEdit gets them. A focus event goes from EntryEdit to EntryFocus, which
 * weighs the field's own entered flag against one refusing field shared by all of them; the answer
 * decides whether FocusIn, FocusOut or showUnfocused runs. While a refusal is pending, the other
 * fields stay silent until the focus is back.
 */
#include "gui/entry_control.h"

#include "gui/keys.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace kelvora::gui {

namespace {

// The field that refused its value while the focus is on its way back to it.
QPointer<QWidget> g_refusing;

// A refusing field whose window has gone away waits for nothing.
void dropStaleRefusal()
{
    if (g_refusing && !g_refusing->isVisible())
        g_refusing = nullptr;
}

} // namespace

bool EntryFocus::entering(const QFocusEvent &)
{
    dropStaleRefusal();
    if (g_refusing && g_refusing != m_field)
        return false;
    // The focus is back in the refusing field: this ends the refusal and counts as a fresh entry,
    // so FocusIn runs again.
    if (g_refusing == m_field) {
        g_refusing = nullptr;
        m_entered = false;
    }
    // Still set when leaving() ignored the focus-out, so a window coming back to the front is no
    // new entry.
    if (m_entered)
        return false;
    m_entered = true;
    return true;
}

bool EntryFocus::leftUnseen()
{
    dropStaleRefusal();
    if (!m_entered || (g_refusing && g_refusing != m_field))
        return false;
    m_entered = false;
    return true;
}

EntryFocus::Leaving EntryFocus::leaving(const QFocusEvent &event)
{
    dropStaleRefusal();
    if (!m_entered || (g_refusing && g_refusing != m_field))
        return Leaving::Ignore;
    const Qt::FocusReason reason = event.reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        if (m_field->window()->isVisible())
            return Leaving::Ignore;
        m_entered = false;
        return Leaving::Reset;
    }
    // Cleared before the leave test runs, so a second focus-out during the test is ignored.
    m_entered = false;
    return Leaving::Leave;
}

void EntryFocus::refuse()
{
    g_refusing = m_field;
    QWidget *field = m_field;
    // The zero timer waits until the current focus change is over; with the field as context, the
    // call is dropped if the field is destroyed first.
    QTimer::singleShot(0, field, [field] {
        if (g_refusing != field)
            return;
        // A field that cannot take the focus must give up its refusal, or the other fields would
        // stay silent.
        if (!field->isVisible() || !field->isEnabled()) {
            g_refusing = nullptr;
            return;
        }
        field->setFocus(Qt::OtherFocusReason);
    });
}

EntryEdit::EntryEdit(QWidget *parent) : QLineEdit(parent), m_focus(this)
{
}

bool EntryEdit::event(QEvent *event)
{
    // Before QWidget::event, which would move the focus on Tab unseen.
    if (event->type() == QEvent::KeyPress) {
        HandleKey(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void EntryEdit::focusInEvent(QFocusEvent *event)
{
    // The base class goes first because it may select the text on Tab; runEntryTest deselects it
    // when When says no, which the other order would undo.
    QLineEdit::focusInEvent(event);
    if (m_focus.entering(*event))
        FocusIn();
}

void EntryEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    switch (m_focus.leaving(*event)) {
    case EntryFocus::Leaving::Leave:
        FocusOut();
        break;
    case EntryFocus::Leaving::Reset:
        showUnfocused();
        break;
    case EntryFocus::Leaving::Ignore:
        break;
    }
}

int EntryEdit::programKey(QKeyEvent *event)
{
    const int typed = keyCode(*event);
    if (typed != 0)
        return typed;
    if (!event->text().isEmpty() && event->text().at(0).isPrint())
        event->accept();
    else
        QLineEdit::event(event);
    return 0;
}

void EntryEdit::passKey(QKeyEvent *event, int code)
{
    if (code == keyCode(*event)) {
        QLineEdit::event(event);
        return;
    }
    std::unique_ptr<QKeyEvent> converted = makeKeyEvent(QEvent::KeyPress, code);
    if (!converted) {
        event->accept();
        return;
    }
    QLineEdit::event(converted.get());
    // Qt looks at the original event to decide whether the parent widget gets the key too, so the
    // outcome is copied back.
    event->setAccepted(converted->isAccepted());
}

} // namespace kelvora::gui
