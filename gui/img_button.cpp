/*
 * Paints a push button from its public members, keeping the caption's layout and the decoded
 * picture between paints. The Set methods change a member and call ReDraw, which lays the caption
 * out again and repaints; code that assigns Caption or its alignment directly has to call ReDraw
 * itself. Image needs no such call for its decoding, since DrawImage compares it with the bytes
 * the cached picture came from. The caption is laid out from the top edge, but imagePlacement
 * counts from the bottom and DrawImage turns its result over.
 */
#include "gui/img_button.h"

#include "core/text_utils.h"
#include "gui/bitmap.h"
#include "gui/colors.h"
#include "gui/focus_rect.h"
#include "gui/geometry.h"
#include "gui/prompt.h"
#include "gui/text.h"

#include <QEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace kelvora::gui {

namespace {

constexpr std::size_t kBmpFileHeader = 14;

std::string trimBlanks(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // A non-blank is known to exist here, so the second search succeeds too. With two blanks
    // before ab and one after, first is 2, last is 3 and the length 2.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void replaceAll(std::string &text, std::string_view from, std::string_view to)
{
    // The search resumes behind the inserted text, so a replacement is not itself replaced. An
    // empty from would match at each position and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::vector<std::string> splitTexts(std::string_view text, std::string_view separator)
{
    std::vector<std::string> parts;
    for (const dravlink::Value &part : READDEFFROMSTRING(text, separator, "NE"))
        parts.push_back(part.toText());
    return parts;
}

Qt::Alignment qtAlignment(int code)
{
    Qt::Alignment alignment;
    // The low two bits hold the horizontal code and the next two the vertical one: 5 is 1 + 4,
    // centred both ways, and 10 is right and bottom. The unlisted values 3 and 12 fall back to
    // left and top.
    switch (code & 3) {
    case 1: alignment |= Qt::AlignHCenter; break;
    case 2: alignment |= Qt::AlignRight; break;
    default: alignment |= Qt::AlignLeft; break;
    }
    switch (code & 12) {
    case 4: alignment |= Qt::AlignVCenter; break;
    case 8: alignment |= Qt::AlignBottom; break;
    default: alignment |= Qt::AlignTop; break;
    }
    return alignment;
}

} // namespace

CaptionLayout layoutCaption(const std::string &caption, int hAlign, int vAlign, QSize button,
                            const std::function<double(const std::string &)> &textWidth, double lineHeight)
{
    CaptionLayout layout;
    const bool wrap = hAlign >= 16;
    // An hAlign of 17 with a vAlign of 4 means wrapped and centred: 17 - 16 + 4 = 5, the form
    // qtAlignment takes apart.
    layout.align = (wrap ? hAlign - 16 : hAlign) + vAlign;

    std::string text = caption;
    // The pair has to go first; replaced one by one, CR and LF would leave two separators.
    replaceAll(text, "\r\n", ";");
    replaceAll(text, "\r", ";");
    replaceAll(text, "\n", ";");

    // Breaks given in the caption win over word wrap: such a text skips both branches and is split
    // where it stands.
    if (wrap && text.find(';') == std::string::npos) {
        const double limit = button.width() - 4;
        std::string wrapped;
        std::string line;
        for (const std::string &word : splitTexts(text, " ")) {
            // The blank after the word counts as well. At 10 pixels a character and a limit of 70,
            // "Stop " takes 50 and "Stop now " 90, so "now" starts a new line. A word wider than
            // the limit is not divided.
            if (textWidth(line + word + " ") <= limit) {
                line += word + " ";
            } else {
                wrapped += trimBlanks(line) + ";";
                line = word + " ";
            }
        }
        // The last line has no word after it to push it out, so it is added here.
        text = wrapped + trimBlanks(line);
    } else if (!wrap) {
        for (char &c : text) {
            if (c == ';')
                c = ' ';
        }
    }

    layout.lines = splitTexts(text, ";");
    const double lines = static_cast<double>(layout.lines.size());
    const double room = button.height();
    // Three lines of 20 in a button 40 high need 60, so the scale is 40 / 60, about 0.67. Five
    // lines would need 0.4 but are held at 0.6 and still take 60 pixels.
    if (lines * lineHeight > room && lines > 0 && room > 0)
        layout.fontScale = std::max(0.6, room / (lines * lineHeight));
    layout.lineHeight = lineHeight * layout.fontScale;
    layout.vertOffset = vAlign == 4 ? (button.height() - layout.lineHeight * lines) / 2 : 4;
    return layout;
}

std::optional<QRectF> imagePlacement(QSizeF button, QSizeF image, int hAlign, int vAlign)
{
    // A 20 x 20 picture in a 100 x 60 button with codes 2 and 8 lands at x = 76 and y = 4, counted
    // from the bottom.
    const double w = image.width();
    const double h = image.height();
    double x = 0;
    double y = 0;
    switch (hAlign) {
    case 0: x = 4; break;
    case 1: x = (button.width() - w) / 2; break;
    case 2: x = button.width() - w - 4; break;
    default: return std::nullopt;
    }
    switch (vAlign) {
    case 0: y = button.height() - h - 4; break;
    case 4: y = (button.height() - h) / 2; break;
    case 8: y = 4; break;
    default: return std::nullopt;
    }
    return QRectF(x, y, w, h);
}

TImgButton::TImgButton(QWidget *parent) : QPushButton(parent), Control(this)
{
    init();
}

TImgButton::TImgButton(QWidget *parent, QPoint pos, QSize size) : QPushButton(parent), Control(this, pos, size)
{
    init();
}

void TImgButton::init()
{
    BorderOutLineColor = rgbColor(0, 60, 116);
    // In a QDialog a push button is auto-default unless told otherwise, and Enter could then click
    // it.
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

void TImgButton::Create()
{
    Control::Create();
    MakeCaption();
}

void TImgButton::Destroy()
{
    hide();
    m_bmp = QImage();
    m_bmpData.clear();
    // Deletion waits for the event loop, so a handler of the button's own click may call Destroy.
    // The button must have been made with new.
    deleteLater();
}

void TImgButton::MakeCaption()
{
    const QFontMetricsF metrics(font());
    // Widths are measured in the unscaled font, after the same code page 852 conversion that
    // DrawCaption uses, so they match the drawn text.
    m_caption = layoutCaption(
        Caption, CaptionHAlign, CaptionVAlign, size(),
        [&metrics](const std::string &text) { return metrics.horizontalAdvance(cp852ToQString(text)); },
        metrics.height());
}

void TImgButton::ReDraw()
{
    MakeCaption();
    // repaint paints before it returns, so nothing called from paintEvent may use ReDraw. A hidden
    // button just gets its new lines.
    if (isVisible())
        repaint();
}

void TImgButton::SetCaption(const std::string &caption)
{
    Caption = caption;
    ReDraw();
}

void TImgButton::SetColorBg(int colour)
{
    BorderFillColor = colour;
    ReDraw();
}

void TImgButton::SetColorFg(int colour)
{
    CaptionColor = colour;
    ReDraw();
}

void TImgButton::SetImage(const std::string &bmpFile)
{
    // Image starts at the info header, so the 14 bytes of file header are cut off; input no longer
    // than that means no picture.
    Image = bmpFile.size() > kBmpFileHeader ? bmpFile.substr(kBmpFileHeader) : std::string();
    m_bmp = imageFromBmpData(Image);
    m_bmpData = Image;
    ReDraw();
}

void TImgButton::LoadImage(const std::string &fileName)
{
    std::string path = fileName;
    if (path.empty()) {
        const std::vector<FileFilter> filters = {
            {"BMP - Bitmap image", "*.bmp"},
            {"JPG - Joined Photographic Experts Group", "*.jpg"},
            {"GIF - Graphics Interchange Format", "*.gif"},
            {"PNG - Portable Network Graphics", "*.png"},
        };
        // A cancelled choice becomes an empty path, and the button keeps its picture.
        path = prompt().openFileName(this, "Ucitaj sliku", filters).value_or(std::string());
    }
    if (path.empty())
        return;
    QImage loaded;
    // If the file cannot be read, m_bmp keeps the old picture and Image is rebuilt from it.
    if (loaded.load(QFile::decodeName(QByteArray::fromStdString(path))))
        m_bmp = loaded;
    Image = bmpDataFromImage(m_bmp);
    m_bmpData = Image;
    ReDraw();
}

void TImgButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawButton(painter);
}

void TImgButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    if (IsCreated())
        ReDraw();
}

void TImgButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // The base class already asks for a repaint on a font change, so remaking the lines is enough.
    if (event->type() == QEvent::FontChange && IsCreated())
        MakeCaption();
}

// The order is that of the layers: the frame's fill would cover a picture or caption drawn before
// it.
void TImgButton::DrawButton(QPainter &painter)
{
    // Pressed and focused as the button itself knows them.
    DrawFrame(painter);
    DrawImage(painter);
    DrawCaption(painter, isDown() ? CaptionSelColor : CaptionColor);
    if (hasFocus())
        DrawFocus(painter);
}

void TImgButton::DrawFrame(QPainter &painter)
{
    const int w = width();
    const int h = height();
    QPen outline(toQColor(BorderOutLineColor));
    // Width 0 is Qt's cosmetic pen, one pixel wide under any scaling.
    outline.setWidth(0);
    painter.setPen(outline);
    const QColor fill = toQColor(BorderFillColor);
    painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(cornersRect(QPoint(0, 0), QPoint(w - 2, h - 2), h), 10, 10);
}

void TImgButton::DrawImage(QPainter &painter)
{
    if (Image.empty())
        return;
    // Image is public and may have been assigned directly. The bytes are remembered even if
    // decoding gives a null picture, so bad data is not decoded again at each paint.
    if (m_bmpData != Image) {
        m_bmp = imageFromBmpData(Image);
        m_bmpData = Image;
    }
    if (m_bmp.isNull())
        return;
    const std::optional<QRectF> place = imagePlacement(QSizeF(size()), QSizeF(ImageSize), ImageHAlign, ImageVAlign);
    if (!place)
        return;
    // Turns the bottom-left position into Qt's top-left one: height 60, y 4 and picture height 20
    // give a top of 36.
    const QRectF target(place->x(), height() - place->y() - place->height(), place->width(), place->height());
    // A plain copy; a reduction drops rows and columns.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, m_bmp);
}

void TImgButton::DrawCaption(QPainter &painter, int colour)
{
    const QColor pen = toQColor(colour);
    // With an invalid colour the pen stays the outline pen that DrawFrame set.
    if (pen.isValid())
        painter.setPen(pen);
    QFont shown = font();
    if (m_caption.fontScale < 1) {
        // A font sized in pixels reports -1 as its point size, so its pixel size is scaled
        // instead, and kept at 1 or more because Qt refuses 0.
        if (shown.pointSizeF() > 0)
            shown.setPointSizeF(shown.pointSizeF() * m_caption.fontScale);
        else
            shown.setPixelSize(std::max(1, static_cast<int>(shown.pixelSize() * m_caption.fontScale)));
    }
    painter.setFont(shown);
    const double w = width();
    const Qt::Alignment alignment = qtAlignment(m_caption.align);
    for (std::size_t i = 0; i < m_caption.lines.size(); ++i) {
        // With a line height of 20 and an offset of 10, the third line starts at 2 * 20 + 10 = 50
        // from the top.
        const QRectF box(4, static_cast<double>(i) * m_caption.lineHeight + m_caption.vertOffset, w - 8,
                         m_caption.lineHeight);
        painter.drawText(box, static_cast<int>(alignment) | Qt::TextDontClip | Qt::TextSingleLine,
                         cp852ToQString(m_caption.lines[i]));
    }
}

void TImgButton::DrawFocus(QPainter &painter)
{
    drawFocusRect(painter, cornersRect(QPoint(4, 4), QPoint(width() - 5, height() - 7), height()));
}

} // namespace kelvora::gui
