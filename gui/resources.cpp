/*
 * Draws the program's icons, check boxes, sort arrows and busy animation in code, so no picture
 * files are read. The public functions pick a drawing by number and return a QImage; thin wrappers
 * turn that into a QPixmap or a QIcon. Icon drawings share one canvas that drawIcon scales, while
 * check boxes, sort arrows and busy frames work directly in pixels. An unknown number gives a null
 * image, which passes through the wrappers as a null pixmap or icon.
 */
#include "gui/resources.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <functional>
#include <iterator>
#include <map>

namespace kelvora::gui {

namespace {

// Icons are drawn on a 48 x 48 canvas scaled to the size asked for.
constexpr double kCanvas = 48.0;

// The drawing function works in canvas units and the painter scales them: at size 24 the factor is
// 0.5, so a circle 42 units wide comes out 21 pixels wide. Pen widths and fonts shrink with it. A
// size of zero or less gives a null image.
QImage drawIcon(int size, const std::function<void(QPainter &)> &draw)
{
    if (size <= 0)
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kCanvas, size / kCanvas);
    draw(p);
    return image;
}

// The outline is centred on the edge, so the ink reaches from 2 to 46 and stays inside the canvas.
// Pen and brush are left set, so whatever is drawn next must choose its own.
void disc(QPainter &p, const QColor &fill)
{
    p.setPen(QPen(fill.darker(150), 2));
    p.setBrush(fill);
    p.drawEllipse(QRectF(3, 3, 42, 42));
}

// pixelSize is in canvas units, so the glyph keeps its proportion to the disc at any icon size.
void centredGlyph(QPainter &p, const QString &glyph, const QColor &colour, int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(0, 0, kCanvas, kCanvas), Qt::AlignCenter, glyph);
}

// inset is the distance of the line ends from the canvas edges: 15 draws from 15 to 33 in both
// directions. The round caps reach half the width further.
void cross(QPainter &p, const QColor &colour, double inset, double width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(inset, inset), QPointF(kCanvas - inset, kCanvas - inset));
    p.drawLine(QPointF(kCanvas - inset, inset), QPointF(inset, kCanvas - inset));
}

void drawWarning(QPainter &p)
{
    const QPolygonF triangle({QPointF(24, 3), QPointF(46, 44), QPointF(2, 44)});
    p.setPen(QPen(QColor(120, 90, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 210, 0));
    p.drawPolygon(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The bar and the dot of the exclamation mark, both centred on x = 24 under the triangle's
    // tip.
    p.drawRoundedRect(QRectF(21.5, 15, 5, 17), 2, 2);
    p.drawEllipse(QRectF(21.5, 35, 5, 5));
}

void drawAdd(QPainter &p)
{
    disc(p, QColor(40, 160, 60));
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
    // Two strokes of 22 units crossing at the centre, 24; with their caps they stay inside the
    // disc.
    p.drawLine(QPointF(24, 13), QPointF(24, 35));
    p.drawLine(QPointF(13, 24), QPointF(35, 24));
}

void drawChange(QPainter &p)
{
    // A sheet with a pencil across it.
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 4, 28, 38));
    p.setPen(QPen(QColor(150, 150, 150), 1.5));
    // Four lines of writing, at y = 12, 18, 24 and 30.
    for (double y = 12; y <= 30; y += 6)
        p.drawLine(QPointF(10, y), QPointF(30, y));
    // The pencil is drawn upright around its own origin and turned as a whole: 45 degrees
    // clockwise puts its tip, (0, 14), at about (20, 38) on the sheet and the rubber at the upper
    // right. restore() takes the shift and the turn back for later drawing.
    p.save();
    p.translate(30, 28);
    p.rotate(45);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(QColor(250, 190, 30));
    p.drawRect(QRectF(-4, -20, 8, 26));
    p.setBrush(QColor(240, 120, 120));
    p.drawRect(QRectF(-4, -24, 8, 4));
    p.setBrush(QColor(240, 210, 170));
    p.drawPolygon(QPolygonF({QPointF(-4, 6), QPointF(4, 6), QPointF(0, 14)}));
    p.restore();
}

void drawDelete(QPainter &p)
{
    // The wider dark cross goes first; the narrower red one on top leaves a rim of (11 - 7) / 2 =
    // 2 units.
    cross(p, QColor(120, 0, 0), 9, 11);
    cross(p, QColor(220, 30, 30), 9, 7);
}

// A red no-entry disc: cancel a line.
void drawCancelLine(QPainter &p)
{
    disc(p, QColor(210, 30, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(10, 20, 28, 8), 2, 2);
}

// The same disc with a green tick: cancel the whole order.
void drawCancelOrder(QPainter &p)
{
    // Has to come first, since the tick is laid over its disc and bar. The tick is drawn twice,
    // dark 7 wide and light 4 wide, for a rim of 1.5 units.
    drawCancelLine(p);
    p.setPen(QPen(QColor(0, 90, 0), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(20, 34), QPointF(29, 43), QPointF(46, 22)}));
    p.setPen(QPen(QColor(40, 200, 60), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(20, 34), QPointF(29, 43), QPointF(46, 22)}));
}

void drawSearch(QPainter &p)
{
    // The handle goes first so that the lens and its ring cover the joint.
    p.setPen(QPen(QColor(80, 50, 20), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(29, 29), QPointF(43, 43));
    p.setPen(QPen(QColor(60, 60, 60), 4));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QRectF(5, 5, 27, 27));
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock: this
    // highlight runs from 100 to 170 degrees, the upper left of the lens.
    p.drawArc(QRectF(10, 10, 17, 17), 100 * 16, 70 * 16);
}

void drawPay(QPainter &p)
{
    // A cash register printing a receipt.
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(Qt::white);
    // The receipt reaches down to y = 19 and the register, drawn next, starts at 14, so the paper
    // seems to come out of it.
    p.drawRect(QRectF(28, 3, 12, 16));
    p.setBrush(QColor(70, 90, 120));
    p.drawRoundedRect(QRectF(4, 14, 40, 30), 3, 3);
    p.setBrush(QColor(120, 230, 140));
    p.drawRect(QRectF(8, 18, 18, 8));
    p.setBrush(QColor(220, 220, 220));
    // Two rows of four keys, 9 units apart across and 7 down, starting at (8, 30).
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(8 + col * 9, 30 + row * 7, 6, 4));
    }
}

// Black bars of several widths on a white label, the digits' line below.
void drawBarcodes(QPainter &p)
{
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 8, 40, 32));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Bars and gaps in turn: entries with an even index are drawn, odd ones only move x on. Each
    // step adds one unit more, so the first bar covers 8 to 10 and the second starts at 8 + 3 + 2
    // = 13. The last bar ends at 37, inside the label; a longer table needs that checked again.
    static const int widths[] = {2, 1, 3, 1, 2, 1, 1, 3, 2, 1, 2, 3};
    double x = 8;
    for (size_t i = 0; i < std::size(widths); ++i) {
        if (i % 2 == 0)
            p.drawRect(QRectF(x, 12, widths[i], 20));
        x += widths[i] + 1;
    }
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(QRectF(8, 34, 32, 3));
}

void drawPhoto(QPainter &p)
{
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(90, 90, 100));
    p.drawRoundedRect(QRectF(3, 13, 42, 29), 4, 4);
    p.drawRect(QRectF(15, 8, 16, 6));
    p.setBrush(QColor(40, 40, 50));
    // The two circles share the centre (24.5, 27.5), which makes the dark one a ring around the
    // glass.
    p.drawEllipse(QRectF(14, 17, 21, 21));
    p.setBrush(QColor(110, 170, 230));
    p.drawEllipse(QRectF(19, 22, 11, 11));
    p.setBrush(QColor(255, 230, 120));
    p.drawRect(QRectF(37, 16, 5, 4));
}

void drawPrint(QPainter &p)
{
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(Qt::white);
    // Order makes the depth: the upper sheet goes before the body and is partly hidden by it, the
    // lower sheet after the body and lies in front.
    p.drawRect(QRectF(13, 3, 22, 16));
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(QRectF(3, 17, 42, 18), 3, 3);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(13, 29, 22, 16));
    p.setPen(QPen(QColor(120, 120, 120), 1.5));
    p.drawLine(QPointF(16, 35), QPointF(32, 35));
    p.drawLine(QPointF(16, 40), QPointF(32, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 200, 60));
    p.drawEllipse(QRectF(37, 21, 4, 4));
}

// Draws in the image's own pixels, without the canvas scaling, so the frame stays one pixel wide
// at any size. The half-pixel offset puts that line exactly on a pixel row, where antialiasing
// does not blur it. CheckNone is a grey box, the other states are white, and only CheckOn gets a
// tick.
void drawCheckBox(QImage &image, int number)
{
    const int s = image.width();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1.5, 1.5, s - 3, s - 3);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(number == bitmap::CheckNone ? QColor(192, 192, 192) : QColor(Qt::white));
    p.drawRect(box);
    if (number == bitmap::CheckOn) {
        // The tick grows with the box, 2 pixels at size 16, but never gets thinner than 1.5.
        p.setPen(QPen(Qt::black, std::max(1.5, s / 8.0), Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(s * 0.25, s * 0.5), QPointF(s * 0.43, s * 0.7),
                                  QPointF(s * 0.75, s * 0.28)}));
    }
}

// The blank marker is an empty image of the same 12 x 12 size as the arrows. Ascending points up
// in the upper half, and any other id points down in the lower half, so callers must filter the
// ids first, as pngResource does.
QImage sortMarker(int id)
{
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (id == png::SortBlank)
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 0, 0));
    if (id == png::SortAscending)
        p.drawPolygon(QPolygonF({QPointF(6, 0), QPointF(12, 6), QPointF(0, 6)}));
    else
        p.drawPolygon(QPolygonF({QPointF(0, 6), QPointF(12, 6), QPointF(6, 12)}));
    return image;
}

// Frame `frame` (0 to 9) of a ball with green and white segments turning on
// black; ten frames make a full turn.
QImage busyFrame(int frame)
{
    QImage image(70, 70, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ball(5, 5, 60, 60);
    constexpr int kSegments = 8;
    // 36 degrees a frame, so ten frames make 360 and the last leads back to the first.
    const double start = frame * 36.0;
    p.setPen(Qt::NoPen);
    // Eight pies of 45 degrees close the circle, and their even number keeps the colours
    // alternating where the last meets the first. Frame 1 starts at 36 degrees, passed to Qt as
    // 576 sixteenths.
    for (int i = 0; i < kSegments; ++i) {
        p.setBrush(i % 2 ? QColor(255, 255, 255) : QColor(30, 170, 60));
        p.drawPie(ball, static_cast<int>((start + i * 45.0) * 16), 45 * 16);
    }
    // A half-transparent light centred to the upper left of the ball, fading to a half-transparent
    // shadow; it goes over the segments, which still show through.
    QRadialGradient shine(QPointF(25, 25), 40);
    shine.setColorAt(0, QColor(255, 255, 255, 90));
    shine.setColorAt(1, QColor(0, 0, 0, 90));
    p.setBrush(shine);
    p.drawEllipse(ball);
    return image;
}

} // namespace

QImage systemIconImage(int number, int size)
{
    switch (number) {
    case sysicon::Warning:
        return drawIcon(size, drawWarning);
    case sysicon::Question:
        return drawIcon(size, [](QPainter &p) {
            disc(p, QColor(40, 90, 200));
            centredGlyph(p, QStringLiteral("?"), Qt::white, 32);
        });
    case sysicon::Information:
        return drawIcon(size, [](QPainter &p) {
            disc(p, QColor(40, 90, 200));
            centredGlyph(p, QStringLiteral("i"), Qt::white, 32);
        });
    case sysicon::Error:
        return drawIcon(size, [](QPainter &p) {
            disc(p, QColor(210, 30, 30));
            // Drawn over the disc, with the same cross helper as the delete icon but white and
            // further from the edges.
            cross(p, Qt::white, 15, 6);
        });
    default:
        return QImage();
    }
}

// A new icon needs its drawing function and a case here; resourceIcon and resourceWindowIcon then
// find it without change.
QImage resourceIconImage(int number, int size)
{
    switch (number) {
    case icon::Add:
        return drawIcon(size, drawAdd);
    case icon::Change:
        return drawIcon(size, drawChange);
    case icon::Delete:
        return drawIcon(size, drawDelete);
    case icon::Search:
        return drawIcon(size, drawSearch);
    case icon::Pay:
        return drawIcon(size, drawPay);
    case icon::CancelLine:
        return drawIcon(size, drawCancelLine);
    case icon::CancelOrder:
        return drawIcon(size, drawCancelOrder);
    case icon::Barcodes:
        return drawIcon(size, drawBarcodes);
    case icon::Photo:
        return drawIcon(size, drawPhoto);
    case icon::Print:
        return drawIcon(size, drawPrint);
    default:
        return QImage();
    }
}

QImage resourceBitmapImage(int number, int size)
{
    // A range test, so the check box numbers have to stay consecutive from CheckOff to CheckNone.
    if (size <= 0 || number < bitmap::CheckOff || number > bitmap::CheckNone)
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    drawCheckBox(image, number);
    return image;
}

// These pictures have fixed sizes, 12 x 12 for the markers and 70 x 70 for the busy frames, hence
// no size argument. A busy id becomes its frame number by its distance from BusyFirst, so those
// ids must run without gaps.
QImage pngResource(int id)
{
    if (id == png::SortAscending || id == png::SortDescending || id == png::SortBlank)
        return sortMarker(id);
    if (id >= png::BusyFirst && id <= png::BusyLast)
        return busyFrame(id - png::BusyFirst);
    return QImage();
}

QPixmap systemIcon(int number, int size)
{
    return QPixmap::fromImage(systemIconImage(number, size));
}

QPixmap resourceIcon(int number, int size)
{
    return QPixmap::fromImage(resourceIconImage(number, size));
}

// Each number is drawn once, at resourceIcon's default size, and kept until the program ends; an
// unknown number is kept too, as a null icon. The map has no lock, so calls belong on the GUI
// thread, where pixmaps are made anyway.
QIcon resourceWindowIcon(int number)
{
    static std::map<int, QIcon> icons;
    const auto found = icons.find(number);
    if (found != icons.end())
        return found->second;
    return icons.emplace(number, QIcon(resourceIcon(number))).first->second;
}

// Draws anew on each call; nothing is cached here, unlike the window icons.
QPixmap resourceBitmap(int number, int size)
{
    return QPixmap::fromImage(resourceBitmapImage(number, size));
}

} // namespace kelvora::gui
