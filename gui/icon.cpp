/*
 * Shows a resource picture on a small widget and turns mouse, key and focus events into background
 * changes, repaints and calls of Activate. Create looks up the colour behind the widget and stores
 * the two backgrounds that the enter and leave events then switch between, so it has to run before
 * the pointer arrives. A press is kept in m_pressed until the release that decides whether it was
 * a click.
 */
#include "gui/icon.h"

#include "gui/colors.h"
#include "gui/focus_rect.h"
#include "gui/geometry.h"
#include "gui/keys.h"
#include "gui/resources.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kelvora::gui {

int surroundingColor(const QWidget *widget)
{
    // The window test ends the walk at the top even if the window fills no background; a null
    // widget falls through to color::Background.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return fromQColor(w->palette().color(w->backgroundRole()));
    }
    return color::Background;
}

TIcon::TIcon(QWidget *parent) : QWidget(parent), Control(this)
{
    init();
}

TIcon::TIcon(QWidget *parent, QPoint pos, QSize size) : QWidget(parent), Control(this, pos, size)
{
    init();
}

void TIcon::init()
{
    Activate = [](QPoint, TIcon &) {};
    setFocusPolicy(Qt::TabFocus);
}

void TIcon::setIconNumber(int number)
{
    m_number = number;
    update();
}

void TIcon::Create()
{
    ColorBg = surroundingColor(parentWidget());
    ColorSelect = color::PaleGray;
    setBackgroundColor(this, ColorBg);
    Control::Create();
}

void TIcon::FocusIn()
{
    update();
}

void TIcon::FocusOut()
{
    update();
}

void TIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int side = std::min(width(), height());
    // The picture is the largest centred square: a 40 x 32 widget asks for side 32 and draws it at
    // (4, 0).
    const QPixmap picture = resourceIcon(m_number, side);
    if (!picture.isNull())
        painter.drawPixmap((width() - side) / 2, (height() - side) / 2, picture);
    if (hasFocus()) {
        // One pixel inside the edges: from (1, 1) to (W - 2, H - 2).
        drawFocusRect(painter, cornersRect(QPoint(1, 1), QPoint(width() - 2, height() - 2), height()));
    }
}

void TIcon::enterEvent(QEnterEvent *event)
{
    setBackgroundColor(this, ColorSelect);
    QWidget::enterEvent(event);
}

void TIcon::leaveEvent(QEvent *event)
{
    setBackgroundColor(this, ColorBg);
    QWidget::leaveEvent(event);
}

void TIcon::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button while the left one is down clears the flag, which cancels the click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TIcon::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click && Activate)
        Activate(bottomLeftPixel(event->position().toPoint(), height()), *this);
}

void TIcon::keyPressEvent(QKeyEvent *event)
{
    // Ctrl or Alt adds a base to the code, so Ctrl+Enter does not match here and is passed on.
    const int key = keyCode(*event);
    // No keyboard action; Enter must not reach the dialog's buttons either.
    if (key == key::Enter || key == key::Space) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TIcon::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    FocusIn();
}

void TIcon::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    FocusOut();
}

} // namespace kelvora::gui
