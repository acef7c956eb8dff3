/*
 * Draws a dotted outline just inside a rectangle and restores the painter's state afterwards.
 */
#include "gui/focus_rect.h"

#include <QPainter>
#include <QPen>

namespace kelvora::gui {

void drawFocusRect(QPainter &painter, const QRect &rect)
{
    painter.save();
    QPen pen(Qt::black, 0, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The outline covers one pixel more than the given width and height, so a 10 x 10 box is
    // passed as 9 x 9.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

} // namespace kelvora::gui
