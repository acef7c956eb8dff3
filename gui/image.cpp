/*
 * Keeps one picture as an RGB888 canvas and moves it between picture files, BMP bytes and the
 * screen. Load scales a file's picture with fitPicture and draws it into a fresh blank canvas,
 * while SetData makes the decoded BMP itself the canvas; GetData encodes whatever the canvas
 * holds. Blank sets Empty, so code that puts a picture in has to clear Empty after calling Blank.
 * The BMP header is written and checked here byte by byte, and the pixels are decoded by Qt.
 */
#include "gui/image.h"

#include "dravlink/decimal.h"
#include "gui/geometry.h"
#include "gui/prompt.h"

#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

namespace kelvora::gui {

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

void putLe16(std::string &out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void putLe32(std::string &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller must know that at + 3 lies inside the string. The cast to unsigned char keeps bytes
// from 0x80 upwards from spreading their sign into the higher bits; 36 10 00 00 reads as 0x1036.
uint32_t le32(const std::string &bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

uint16_t le16(const std::string &bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at])
                                 | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

QColor toQColor(const BgrColor &c)
{
    return QColor(c.red, c.green, c.blue);
}

// Checks what a BMP file must hold before its pixels are read: the headers,
// and for uncompressed pictures every row.
bool isWholeBmp(const std::string &bytes)
{
    // The size test comes first because the fixed header reads below reach up to byte 33 without
    // checks of their own.
    if (bytes.size() < kFileHeaderSize + kInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const uint32_t dataOffset = le32(bytes, 10);
    const uint32_t headerSize = le32(bytes, 14);
    if (headerSize < kInfoHeaderSize || dataOffset < kFileHeaderSize + headerSize || dataOffset > bytes.size())
        return false;
    const int32_t width = static_cast<int32_t>(le32(bytes, 18));
    const int32_t height = static_cast<int32_t>(le32(bytes, 22));
    const uint16_t bitCount = le16(bytes, 28);
    const uint32_t compression = le32(bytes, 30);
    // A negative height is allowed, as it marks a BMP stored top-down. INT32_MIN is refused before
    // std::abs sees it, since its absolute value does not fit.
    if (width <= 0 || height == 0 || height == INT32_MIN || width > 32768 || std::abs(height) > 32768)
        return false;
    if (compression == 0) {
        if (bitCount == 0 || bitCount > 32)
            return false;
        // Rows are padded to four bytes: 5 pixels of 24 bits need 15 bytes, and (120 + 31) / 32 *
        // 4 gives 16. At 32768 x 32768 with 32 bits the rows take 2^32 bytes, hence the 64-bit
        // arithmetic.
        const uint64_t rowBytes = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
        if (dataOffset + rowBytes * static_cast<uint64_t>(std::abs(height)) > bytes.size())
            return false;
    }
    return true;
}

} // namespace

PictureFit fitPicture(QSize picture, QSize box)
{
    using dravlink::Decimal;
    PictureFit fit;
    // A picture without area keeps the all-zero fit, so the divisions below never divide by zero.
    if (picture.width() <= 0 || picture.height() <= 0)
        return fit;
    // A 300 x 200 picture in a 100 x 100 box gives 0.333333 and 0.5; the smaller one makes it 99 x
    // 66 at (0, 17). Rounding can thus leave the picture a pixel short of the box.
    const Decimal sx = (Decimal(box.width()) / Decimal(picture.width())).round(6);
    const Decimal sy = (Decimal(box.height()) / Decimal(picture.height())).round(6);
    const Decimal s = sx < sy ? sx : sy;
    fit.width = static_cast<int>((Decimal(picture.width()) * s).toInt64());
    fit.height = static_cast<int>((Decimal(picture.height()) * s).toInt64());
    fit.x = (box.width() - fit.width) / 2;
    fit.y = (box.height() - fit.height) / 2;
    return fit;
}

std::string encodeBmp24(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    const uint32_t rowBytes = ((static_cast<uint32_t>(width) * 24 + 31) / 32) * 4;
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(height);
    const uint32_t offset = kFileHeaderSize + kInfoHeaderSize;

    std::string out;
    out.reserve(offset + pixelBytes);
    // The fields follow in file order, 14 bytes of file header and then 40 of info header, so none
    // may be moved or dropped. A 100 x 50 image has rows of 300 bytes and a file size of 54 +
    // 15000 = 15054.
    out += "BM";
    putLe32(out, offset + pixelBytes);
    putLe32(out, 0);
    putLe32(out, offset);
    putLe32(out, kInfoHeaderSize);
    putLe32(out, static_cast<uint32_t>(width));
    // A positive height declares the rows bottom-up, which is why the loop below starts with the
    // last scan line.
    putLe32(out, static_cast<uint32_t>(height));
    putLe16(out, 1);
    putLe16(out, 24);
    putLe32(out, 0); // uncompressed
    putLe32(out, pixelBytes);
    putLe32(out, 3780); // 96 dpi
    putLe32(out, 3780);
    putLe32(out, 0);
    putLe32(out, 0);

    // One buffer serves all rows; the padding at its end stays zero because the inner loop writes
    // just 3 * width bytes.
    std::string row(rowBytes, '\0');
    for (int y = height - 1; y >= 0; --y) {
        const uchar *src = rgb.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Format_RGB888 stores red first and BMP blue first, so the outer two bytes change
            // places.
            row[3 * x] = static_cast<char>(src[3 * x + 2]);
            row[3 * x + 1] = static_cast<char>(src[3 * x + 1]);
            row[3 * x + 2] = static_cast<char>(src[3 * x]);
        }
        out += row;
    }
    return out;
}

QImage decodeBmp(const std::string &bytes)
{
    if (!isWholeBmp(bytes))
        return QImage();
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar *>(bytes.data()), static_cast<int>(bytes.size()), "BMP"))
        return QImage();
    return image.convertToFormat(QImage::Format_RGB888);
}

TImage::TImage(QWidget *parent, QPoint pos, QSize size) : QWidget(parent), Control(this, pos, size)
{
    resize(size);
    // Qt no longer clears the widget before a paint, so paintEvent has to cover the whole box
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
}

void TImage::Create()
{
    Control::Create();
    SetData();
}

bool TImage::Load(const std::string &fileName)
{
    std::string name = fileName;
    if (name.empty()) {
        const std::optional<std::string> chosen =
            prompt().openFileName(this, "Ucitaj sliku",
                                  {{"BMP - Bitmap image", "*.bmp"},
                                   {"JPG - Joined Photographic Experts Group", "*.jpg"},
                                   {"GIF - Graphics Interchange Format", "*.gif"},
                                   {"PNG - Portable Network Graphics", "*.png"}});
        if (!chosen || chosen->empty())
            return false;
        name = *chosen;
    }

    QImageReader reader(QFile::decodeName(QByteArray::fromStdString(name)));
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return false;
    picture = picture.convertToFormat(QImage::Format_RGB888);
    // Just exact matches change, so shades close to the transparent colour, as JPEG compression
    // leaves them, stay as they are.
    if (TransparentClr)
        ReplaceColor(picture, TransparentClr, BackgroundClr);

    const QSize box = size();
    const PictureFit fit = fitPicture(picture.size(), box);
    // This replaces the canvas and sets Empty, so it must come before the drawing and before Empty
    // is cleared.
    Blank();
    // A very thin picture can be cut to nothing: 1 x 1000 in a 100 x 100 box has scale 0.1 and
    // width 0, and then nothing is drawn.
    if (fit.width > 0 && fit.height > 0) {
        // Rows and columns that a reduction drops are discarded, as a plain
        // stretch of the pixels does.
        const QImage scaled = picture.scaled(fit.width, fit.height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QPainter p(&m_canvas);
        p.drawImage(qtRect(QPoint(fit.x, fit.y), QSize(fit.width, fit.height), box.height()).topLeft(), scaled);
    }
    Redraw();
    Empty = false;
    return true;
}

std::string TImage::GetData() const
{
    if (Empty)
        return std::string();
    return encodeBmp24(m_canvas);
}

bool TImage::SetData(const std::string &bytes)
{
    if (bytes.empty()) {
        Blank();
        return true;
    }
    const QImage picture = decodeBmp(bytes);
    if (picture.isNull()) {
        Blank();
        return true;
    }
    // The canvas takes the picture's own size, which may differ from the box; paintEvent handles
    // that case.
    m_canvas = picture;
    Redraw();
    Empty = false;
    return true;
}

void TImage::ReplaceColor(std::optional<BgrColor> oldColor, std::optional<BgrColor> newColor)
{
    ReplaceColor(m_canvas, oldColor, newColor);
}

void TImage::ReplaceColor(QImage &bitmap, std::optional<BgrColor> oldColor, std::optional<BgrColor> newColor)
{
    const BgrColor from = oldColor.value_or(BgrColor{});
    const BgrColor to = newColor.value_or(from);
    // The loop steps three bytes per pixel in the order red, green, blue, which holds for this
    // format alone.
    if (bitmap.format() != QImage::Format_RGB888)
        bitmap = bitmap.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < bitmap.height(); ++y) {
        // The pointer is fetched anew for each row because scan lines can end in padding. scanLine
        // also detaches a shared image, so other copies of it keep their colours.
        uchar *px = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x, px += 3) {
            if (px[0] == from.red && px[1] == from.green && px[2] == from.blue) {
                px[0] = static_cast<uchar>(to.red);
                px[1] = static_cast<uchar>(to.green);
                px[2] = static_cast<uchar>(to.blue);
            }
        }
    }
}

void TImage::Blank()
{
    m_canvas = QImage(size(), QImage::Format_RGB888);
    m_canvas.fill(Qt::black);
    // The fill made each pixel black, the default BgrColor, so this recolours the whole canvas.
    ReplaceColor(BgrColor{}, BackgroundClr);
    Redraw();
    Empty = true;
}

void TImage::Redraw()
{
    // This merely schedules a paint, so several changes in a row can end in a single paintEvent.
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A canvas of another size lies in the lower left corner, unscaled.
    if (m_canvas.size() != size())
        p.fillRect(rect(), toQColor(BackgroundClr));
    p.drawImage(qtRect(QPoint(0, 0), m_canvas.size(), height()).topLeft(), m_canvas);
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && Activate)
        Activate(bottomLeftPixel(event->position().toPoint(), height()), this);
    // The base class ignores the press, so the parent widget gets it too.
    QWidget::mousePressEvent(event);
}

} // namespace kelvora::gui
