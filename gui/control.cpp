/*
 * Keeps a control hidden from construction until Create, and creates a whole tree of them in a
 * depth-first walk that passes through plain widgets but stops at windows.
 */
#include "gui/control.h"

#include "gui/geometry.h"

#include <QWidget>

namespace kelvora::gui {

Control::Control(QWidget *self) : m_self(self)
{
    m_self->hide();
}

Control::Control(QWidget *self, QPoint pos, QSize size) : m_self(self), m_pos(pos), m_size(size)
{
    m_self->hide();
}

Control::~Control() = default;

void Control::Create()
{
    if (m_pos && m_size)
        setBottomLeftGeometry(m_self, *m_pos, *m_size);
    m_created = true;
    m_self->show();
}

void Control::createChildren(QWidget *parent)
{
    if (!parent)
        return;
    // A copy: a Create may add children of its own.
    const QObjectList children = parent->children();
    for (QObject *object : children) {
        auto *widget = qobject_cast<QWidget *>(object);
        if (!widget || widget->isWindow())
            continue;
        if (auto *control = dynamic_cast<Control *>(widget); control && !control->IsCreated())
            control->Create();
        // Goes down even when widget is no Control or was created earlier, so that controls added
        // inside it later are found.
        createChildren(widget);
    }
}

} // namespace kelvora::gui
