/*
 * Paints the main window's picture and its icon at run time, so no image file is loaded. Both
 * share one place-setting drawing that scales to the box it is given. The picture adds a sky, a
 * table cloth and two lines of text; the icon adds a rounded square.
 */
#include "shell/main_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

namespace kelvora {

namespace {

// A plate between a fork and a knife, in a box of the given size.
void drawPlaceSetting(QPainter &p, const QRectF &box)
{
    // One unit is a hundredth of the shorter side, which keeps the proportions in a box of any
    // shape: 280 x 210 gives 2.1, so the plate's radius of 34 units is 71.4 pixels.
    const double unit = std::min(box.width(), box.height()) / 100.0;
    const QPointF centre = box.center();

    QRadialGradient plate(centre, 34 * unit);
    plate.setColorAt(0.0, QColor(255, 255, 255));
    plate.setColorAt(0.8, QColor(236, 236, 240));
    plate.setColorAt(1.0, QColor(200, 200, 210));
    p.setPen(QPen(QColor(150, 150, 165), 1.5 * unit));
    p.setBrush(plate);
    p.drawEllipse(centre, 34 * unit, 34 * unit);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(190, 190, 205), 1.2 * unit));
    p.drawEllipse(centre, 24 * unit, 24 * unit);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 124, 140));
    // Fork: three tines over a handle, left of the plate.
    const double forkX = centre.x() - 44 * unit;
    // The tines stand 3 units apart around forkX; each is 1.6 wide, which leaves gaps of 1.4.
    for (int i = -1; i <= 1; ++i)
        p.drawRoundedRect(QRectF(forkX + i * 3 * unit - 0.8 * unit, centre.y() - 32 * unit, 1.6 * unit, 14 * unit),
                          0.8 * unit, 0.8 * unit);
    // The tines end at -18, the bar covers -19 to -16 and the handle starts at -17, so the parts
    // overlap and no gap shows.
    p.drawRoundedRect(QRectF(forkX - 4.4 * unit, centre.y() - 19 * unit, 8.8 * unit, 3 * unit), unit, unit);
    p.drawRoundedRect(QRectF(forkX - 1.6 * unit, centre.y() - 17 * unit, 3.2 * unit, 49 * unit), 1.6 * unit,
                      1.6 * unit);
    // Knife: a blade over a handle, right of the plate.
    const double knifeX = centre.x() + 44 * unit;
    QPainterPath blade;
    blade.moveTo(knifeX - 1.6 * unit, centre.y() - 32 * unit);
    blade.cubicTo(knifeX + 4 * unit, centre.y() - 28 * unit, knifeX + 4 * unit, centre.y() - 10 * unit,
                  knifeX + 1.6 * unit, centre.y() - 2 * unit);
    blade.lineTo(knifeX - 1.6 * unit, centre.y() - 2 * unit);
    blade.closeSubpath();
    p.drawPath(blade);
    p.drawRoundedRect(QRectF(knifeX - 1.8 * unit, centre.y() - 2 * unit, 3.6 * unit, 34 * unit), 1.8 * unit,
                      1.8 * unit);
}

} // namespace

QImage mainWindowPicture()
{
    QImage image(MainPictureWidth, MainPictureHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, MainPictureHeight);
    sky.setColorAt(0.0, QColor(22, 58, 104));
    sky.setColorAt(1.0, QColor(64, 126, 182));
    // A new QImage has undefined pixels; this fill covers all of them.
    p.fillRect(image.rect(), sky);

    // A table cloth under the place setting.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(246, 242, 230));
    p.drawRoundedRect(QRectF(40, 60, 320, 230), 18, 18);
    p.setBrush(QColor(190, 40, 46));
    // Stripes 20 wide at a pitch of 40: the first begins at x = 50 and the last ends at 350, 10
    // inside the cloth on either side, and their foot at 290 meets its lower edge.
    for (int i = 0; i < 8; ++i)
        p.drawRect(QRectF(40 + i * 40 + 10, 278, 20, 12));

    drawPlaceSetting(p, QRectF(60, 70, 280, 210));

    p.setPen(QColor(255, 255, 255));
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(0, 300, MainPictureWidth, 48), Qt::AlignCenter, QStringLiteral("Kelvora"));
    QFont line(QStringLiteral("Liberation Sans"));
    line.setPixelSize(15);
    p.setFont(line);
    p.drawText(QRectF(0, 344, MainPictureWidth, 24), Qt::AlignCenter, QStringLiteral("Restoran - kasa"));
    return image;
}

QIcon mainWindowIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QImage image(size, size, QImage::Format_ARGB32);
        // The corners outside the rounded square keep this transparency.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 74, 128));
        p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        drawPlaceSetting(p, QRectF(0, 0, size, size));
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace kelvora
