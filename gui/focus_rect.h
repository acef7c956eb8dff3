#pragma once

// The focus rectangle of the controls that paint themselves: a dotted line,
// drawn whatever the style thinks of how the focus came.

#include <QRect>

class QPainter;

namespace kelvora::gui {

void drawFocusRect(QPainter &painter, const QRect &rect);

} // namespace kelvora::gui
