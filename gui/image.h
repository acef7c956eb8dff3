#pragma once

// The picture box: one picture fitted into a canvas of the box's own size,
// handed out and taken back as the bytes of a 24-bit BMP file. The canvas, not
// the file the picture came from, is what the box shows and hands out, so a
// stored picture always has the size of the box that made it.

#include "gui/control.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace kelvora::gui {

// A pixel colour in the byte order of a 24-bit BMP: blue, green, red.
struct BgrColor
{
    int blue = 0;
    int green = 0;
    int red = 0;
    friend bool operator==(const BgrColor &, const BgrColor &) = default;
};

// Where a picture of pw x ph pixels lies in a box of w x h: scaled by the
// smaller of w / pw and h / ph (each rounded to six decimals), the drawn size
// cut to whole pixels, centred. x and y are bottom-left, y upwards.
struct PictureFit
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PictureFit &, const PictureFit &) = default;
};
PictureFit fitPicture(QSize picture, QSize box);

// The whole BMP file of an image, 24 bits per pixel, rows bottom-up.
std::string encodeBmp24(const QImage &image);
// The image of BMP file bytes; a null image for bytes that are no whole BMP file.
QImage decodeBmp(const std::string &bytes);

class TImage : public QWidget, public Control
{
public:
    using ActivateCallback = std::function<void(QPoint pos, TImage *box)>;

    // New: a child of parent at the bottom-left position pos, shown by Create.
    TImage(QWidget *parent, QPoint pos, QSize size);

    // Places the box and makes the blank canvas (SetData with no picture).
    void Create() override;

    // Loads a picture file, fits it on the canvas and shows it. An empty name
    // lets the user choose the file ("Ucitaj sliku"). False, with the box as it
    // was, when no file was chosen or the file holds no picture the box reads.
    bool Load(const std::string &fileName = {});

    // The canvas as the bytes of a 24-bit BMP file; "" while the box is empty.
    std::string GetData() const;
    // Shows a picture from BMP file bytes, unscaled. "" blanks the box, and so
    // do bytes that are no whole BMP file. Returns true.
    bool SetData(const std::string &bytes = {});

    // Gives every pixel of exactly the old colour the new one. No old colour
    // means black, no new colour the old one; the first form works on the canvas.
    void ReplaceColor(std::optional<BgrColor> oldColor = std::nullopt,
                      std::optional<BgrColor> newColor = std::nullopt);
    static void ReplaceColor(QImage &bitmap, std::optional<BgrColor> oldColor,
                             std::optional<BgrColor> newColor);

    // A new canvas of the box's size filled with BackgroundClr; the box is empty.
    void Blank();
    // Copies the canvas onto the box.
    void Redraw();

    const QImage &canvas() const { return m_canvas; }

    // Evaluated on a left click with the click's position (bottom-left, y upwards).
    ActivateCallback Activate = [](QPoint, TImage *) {};
    // The colour of a loaded picture that shows as background; none by default.
    std::optional<BgrColor> TransparentClr;
    // The canvas where no picture lies.
    BgrColor BackgroundClr{224, 223, 227};
    bool Empty = true;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage m_canvas; // RGB888, the box's size when it was made
};

} // namespace kelvora::gui
