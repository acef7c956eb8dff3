#pragma once

// TImgButton: the large push button of the touch screens. It paints itself:
// a rounded frame filled with a colour, an optional picture scaled to a
// fixed size in one of nine places, and a caption broken into lines, with
// or without automatic word wrap. While pressed only the caption changes
// colour; a focused button shows a focus rectangle.
//
// Coordinates are pixels from the button's lower-left corner, y upwards.
// Alignment codes, for picture and caption: horizontal 0 left, 1 centred,
// 2 right; vertical 0 top, 4 centred, 8 bottom. A caption code of 16 or more
// turns word wrap on, the code then being the value less 16.
//
// Screens set the members before Create (the font with setFont) and the
// Set methods afterwards; a click emits clicked().

// moc cannot read the C++20 library headers these bring in.
#ifndef Q_MOC_RUN
#include "dravlink/value.h"
#endif
#include "gui/control.h"

#include <QImage>
#include <QPushButton>
#include <QRectF>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvora::gui {

// The caption's lines and where they go.
struct CaptionLayout
{
    std::vector<std::string> lines; // line 1 at the top
    int align = 0;                  // horizontal + vertical code of each line
    double lineHeight = 0;
    double vertOffset = 0;          // from the top edge to the top of line 1
    double fontScale = 1;           // below 1 when the lines are taller than the button
};

// Breaks a caption into lines for a button of the given size. CR LF, CR, LF
// and ";" break lines; without wrap the caption is one line; with wrap and
// no breaks, words move to the next line once the line, the word and a
// blank are wider than width - 4. textWidth measures program text. Lines
// that together are taller than the button are drawn in a smaller font
// (down to 0.6 of it), so that no line is cut.
CaptionLayout layoutCaption(const std::string &caption, int hAlign, int vAlign, QSize button,
                            const std::function<double(const std::string &)> &textWidth,
                            double lineHeight);

// Where a picture of that size goes in a button of that size, as a
// lower-left corner and size; nothing for an alignment code not listed.
std::optional<QRectF> imagePlacement(QSizeF button, QSizeF image, int hAlign, int vAlign);

class TImgButton : public QPushButton, public Control
{
    Q_OBJECT

public:
    explicit TImgButton(QWidget *parent = nullptr);
    TImgButton(QWidget *parent, QPoint pos, QSize size);

    std::string Caption;          // CR LF, CR, LF and ";" break lines
    // Kept for callers; the caption is drawn in the button's own font.
    dravlink::Value CaptionFont;
    int CaptionColor = 2;         // caption colour, not pressed
    int CaptionSelColor = 8;      // caption colour, pressed
    int CaptionHAlign = 1;
    int CaptionVAlign = 4;
    // The picture as BMP data without the file header; empty: no picture.
    std::string Image;
    QSize ImageSize{20, 20};
    int ImageHAlign = 2;
    int ImageVAlign = 8;
    int BorderOutLineColor;       // RGB {0, 60, 116}
    int BorderFillColor = 0;
    // The caller's own data (a table, an article code).
    dravlink::Value Cargo;

    // Makes the caption's lines for the created button's size and font.
    void Create() override;
    void Destroy();

    void MakeCaption();
    // Makes the caption's lines again and repaints at once.
    void ReDraw();
    void SetCaption(const std::string &caption);
    void SetColorBg(int colour);
    void SetColorFg(int colour);
    // The bytes of a whole BMP file; empty for no picture.
    void SetImage(const std::string &bmpFile);
    // Loads BMP, JPG, GIF or PNG; without a file name the user picks one.
    void LoadImage(const std::string &fileName = {});

    const CaptionLayout &caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    void DrawButton(QPainter &painter);
    void DrawFrame(QPainter &painter);
    void DrawImage(QPainter &painter);
    void DrawCaption(QPainter &painter, int colour);
    void DrawFocus(QPainter &painter);

private:
    void init();

    QImage m_bmp;
    std::string m_bmpData; // the data m_bmp was made from
    CaptionLayout m_caption;
};

} // namespace kelvora::gui
