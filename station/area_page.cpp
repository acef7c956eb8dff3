/*
 * Draws an area's page as a tab over a framed body and hides or shows its floor plan together with
 * the page. The minimised state kept by the base class decides the painting: a closed tab alone
 * when minimised, the tab and the white body when maximised. Focus changes repaint just the tab,
 * because the focus rectangle lies there.
 */
#include "station/area_page.h"

#include "gui/colors.h"
#include "gui/focus_rect.h"
#include "gui/image.h"
#include "gui/text.h"

#include <QPainter>

namespace kelvora {

TAreaPage::TAreaPage(QWidget *parent, QPoint pos, QSize size) : TTabPage(parent, pos, size, true)
{
}

void TAreaPage::Create()
{
    Control::Create();
    hide();
    applyShape();
}

void TAreaPage::Minimize()
{
    if (Picture)
        Picture->hide();
    TTabPage::Minimize();
}

void TAreaPage::Maximize()
{
    if (Picture)
        Picture->show();
    TTabPage::Maximize();
}

void TAreaPage::activate()
{
    // Calling an empty std::function throws, so a page without a handler does nothing here.
    if (TabActivate)
        TabActivate(*this);
}

void TAreaPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect tab = tabRect();
    const QColor line(128, 128, 128);
    if (!IsMinimized()) {
        const QRect body(0, TabHeight, width(), height() - TabHeight);
        p.fillRect(body, gui::toQColor(gui::color::White));
        p.setPen(line);
        // A one-pixel pen puts the right and bottom edges just outside the rectangle given, where
        // the widget would clip them.
        p.drawRect(body.adjusted(0, 0, -1, -1));
    }
    p.fillRect(tab, gui::toQColor(IsMinimized() ? gui::color::PaleGray : gui::color::White));
    p.setPen(line);
    p.drawLine(tab.topLeft(), tab.topRight());
    p.drawLine(tab.topLeft(), tab.bottomLeft());
    p.drawLine(tab.topRight(), tab.bottomRight());
    // Left open while maximised, so that the tab runs into the body.
    if (IsMinimized())
        p.drawLine(tab.bottomLeft(), tab.bottomRight());
    p.setPen(gui::toQColor(gui::color::Black));
    p.setFont(font());
    p.drawText(tab, Qt::AlignCenter, gui::cp852ToQString(Caption));
    if (hasFocus())
        gui::drawFocusRect(p, tab.adjusted(3, 3, -4, -4));
}

void TAreaPage::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update(tabRect());
}

void TAreaPage::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update(tabRect());
}

} // namespace kelvora
