#pragma once

// Controls are made in two steps, as every screen makes them: the constructor
// (New) records where the control goes and the screen then sets its members;
// Create() places it and lets it show with its parent. Until Create a control
// stays hidden. A screen's Create creates its controls with createChildren().

#include <QPoint>
#include <QSize>

#include <optional>

class QWidget;

namespace kelvora::gui {

class Control
{
public:
    virtual ~Control();
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;

    // Places the control at the position and size it was made with (the
    // lower-left corner in its parent's client area) and shows it with its
    // parent. Subclasses do their own set-up first and then call this.
    virtual void Create();
    bool IsCreated() const { return m_created; }

    // Creates the controls below parent that are not created yet, in the
    // order they were made, each before the controls inside it.
    static void createChildren(QWidget *parent);

protected:
    // self is the widget this control is; without a position and a size the
    // control keeps the geometry Qt or the screen gives it.
    explicit Control(QWidget *self);
    Control(QWidget *self, QPoint pos, QSize size);

private:
    QWidget *m_self;
    std::optional<QPoint> m_pos;
    std::optional<QSize> m_size;
    bool m_created = false;
};

} // namespace kelvora::gui
