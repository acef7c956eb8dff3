#include "gui/entry_control.h"

#include <QFocusEvent>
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
    if (g_refusing == m_field) {
        g_refusing = nullptr;
        m_entered = false;
    }
    if (m_entered)
        return false;
    m_entered = true;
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
    m_entered = false;
    return Leaving::Leave;
}

void EntryFocus::refuse()
{
    g_refusing = m_field;
    QWidget *field = m_field;
    QTimer::singleShot(0, field, [field] {
        if (g_refusing != field)
            return;
        if (!field->isVisible() || !field->isEnabled()) {
            g_refusing = nullptr;
            return;
        }
        field->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace kelvora::gui
