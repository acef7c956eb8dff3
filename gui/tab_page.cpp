/*
 * Keeps the widget's mask equal to the area the page may occupy: its tab, plus the body unless it
 * is minimised. Creation, showing, resizing and both state changes go through applyShape. A left
 * press on the tab and the keys Space and Enter end in activate, which the subclass defines.
 */
#include "gui/tab_page.h"

#include "gui/keys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace kelvora::gui {

TTabPage::TTabPage(QWidget *parent, QPoint pos, QSize size, bool minimized)
    : QWidget(parent), Control(this, pos, size), m_minimized(minimized)
{
    setFocusPolicy(Qt::StrongFocus);
}

void TTabPage::Create()
{
    Control::Create();
    applyShape();
}

void TTabPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The offsets are plain fields and setting them reshapes nothing, so values given after Create
    // take effect here.
    applyShape();
}

QRect TTabPage::tabRect() const
{
    // Width 200 with offsets 25 and 50 gives left = 50 and right = 200 - 100 = 100, a tab 50 wide.
    // Offsets that cross give width 0, not a negative one.
    const int left = static_cast<int>(std::lround(width() * PreOffset / 100.0));
    const int right = width() - static_cast<int>(std::lround(width() * PostOffset / 100.0));
    return QRect(left, 0, std::max(right - left, 0), TabHeight);
}

void TTabPage::Minimize()
{
    m_minimized = true;
    applyShape();
    update();
}

void TTabPage::Maximize()
{
    m_minimized = false;
    applyShape();
    // Pages of a set overlap, so the opened body must come to the front.
    raise();
    update();
}

void TTabPage::applyShape()
{
    QRegion shape(tabRect());
    if (!m_minimized)
        shape += QRegion(0, TabHeight, width(), std::max(height() - TabHeight, 0));
    setMask(shape);
}

void TTabPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyShape();
}

void TTabPage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && tabRect().contains(event->position().toPoint())) {
        setFocus(Qt::MouseFocusReason);
        activate();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TTabPage::keyPressEvent(QKeyEvent *event)
{
    const int code = keyCode(*event);
    if (code == key::Space || code == key::Enter) {
        activate();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kelvora::gui
