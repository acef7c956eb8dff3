/*
 * Paints a progress bar by hand from a stored range, position, look and background colour. An
 * accepted change is stored and followed by update(), so it shows at the next paint, not at once.
 * paintEvent draws the frame, the background and then the fill, whose pixel length filledLength
 * computes from the position; both take their area from innerRect, which keeps the fill off the
 * frame.
 */
#include "gui/progbar.h"

#include "gui/colors.h"

#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

namespace kelvora::gui {

namespace {

const QColor kFillColor(0, 0, 128);

} // namespace

TProgBar::TProgBar(QWidget *parent, QPoint pos, QSize size)
    : QWidget(parent), Control(this, pos, size), m_backColor(toAutomationColor(color::ButtonFace))
{
    resize(size);
    // Qt no longer clears the widget before painting, so paintEvent must cover every pixel: the
    // frame, then the background inside it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The position is not moved into the new range; filledLength clamps it when drawing.
void TProgBar::SetMin(int min)
{
    m_min = min;
    update();
}

void TProgBar::SetMax(int max)
{
    m_max = max;
    update();
}

void TProgBar::SetAppearance(int appearance)
{
    m_appearance = appearance;
    update();
}

void TProgBar::SetOrientation(int orientation)
{
    m_orientation = orientation;
    update();
}

void TProgBar::SetScrolling(int scrolling)
{
    m_scrolling = scrolling;
    update();
}

int TProgBar::GetColor() const
{
    return fromAutomationColor(m_backColor);
}

void TProgBar::SetColor(int colour)
{
    m_backColor = toAutomationColor(colour);
    update();
}

int TProgBar::SetData(int value)
{
    // A refused value is still returned, so EditBuffer is the way to learn the real position.
    if (value >= m_min && value <= m_max && value != m_value) {
        m_value = value;
        update();
    }
    return value;
}

QRect TProgBar::innerRect() const
{
    // Must equal the line widths paintEvent gives the two frames, 2 and 1.
    const int border = m_appearance == 1 ? 2 : 1;
    return rect().adjusted(border, border, -border, -border);
}

int TProgBar::filledLength() const
{
    const QRect inner = innerRect();
    const int length = m_orientation == 1 ? inner.height() : inner.width();
    if (length <= 0)
        return 0;
    // 64 bits keep the subtraction and the product below from overflowing. Range 1 to 4, position
    // 2 and an inner width of 296 give 1 * 296 / 3 = 98 pixels.
    const long long span = static_cast<long long>(m_max) - m_min;
    if (span <= 0) // a range of one value: full once it is reached
        return m_value >= m_max ? length : 0;
    long long done = static_cast<long long>(m_value) - m_min;
    done = std::clamp<long long>(done, 0, span);
    return static_cast<int>(done * length / span);
}

void TProgBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor back = toQColor(fromAutomationColor(m_backColor));
    if (m_appearance == 1)
        qDrawShadePanel(&p, rect(), palette(), true, 2, nullptr);
    else
        qDrawPlainRect(&p, rect(), palette().color(QPalette::Dark), 1, nullptr);

    const QRect inner = innerRect();
    p.fillRect(inner, back);
    const int filled = filledLength();
    if (filled <= 0)
        return;

    const bool vertical = m_orientation == 1;
    // QRect::bottom() is the last row inside, hence the + 1 when filling upwards: bottom 297 and
    // 98 filled give top 200.
    QRect fill = inner;
    if (vertical)
        fill.setTop(inner.bottom() - filled + 1);
    else
        fill.setWidth(filled);

    if (m_scrolling == 1) {
        p.fillRect(fill, kFillColor);
        return;
    }
    // Blocks of two thirds of the bar's thickness with a gap of two pixels.
    const int thickness = vertical ? inner.width() : inner.height();
    // A thickness of 20 gives blocks of 13, one every 15 pixels; the last is cut to what is left.
    // The minimum of 2 keeps very thin bars visible.
    const int block = std::max(2, thickness * 2 / 3);
    for (int at = 0; at < filled; at += block + 2) {
        const int len = std::min(block, filled - at);
        if (vertical)
            p.fillRect(QRect(inner.left(), inner.bottom() - at - len + 1, inner.width(), len), kFillColor);
        else
            p.fillRect(QRect(inner.left() + at, inner.top(), len, inner.height()), kFillColor);
    }
}

} // namespace kelvora::gui
