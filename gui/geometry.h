#pragma once

// Window positions as the screens give them: the lower-left corner, measured
// from the lower-left corner of the parent's client area, y growing upwards.
// Top-level windows count from the lower-left corner of the screen. Qt counts
// from the upper-left corner with y growing downwards; these helpers convert.

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kelvora::gui {

// Height of the area a widget's position counts from: its parent's client
// area, or the screen for a top-level window.
int referenceHeight(const QWidget *widget);

// A box at bottom-left position pos with the given size, in Qt coordinates
// of an area areaHeight pixels high.
QRect qtRect(QPoint pos, QSize size, int areaHeight);

// The bottom-left position of a box given in Qt coordinates.
QPoint bottomLeftPos(const QRect &qtBox, int areaHeight);

// A drawn rectangle given by its lower-left and upper-right corners.
QRect cornersRect(QPoint lowerLeft, QPoint upperRight, int areaHeight);

// A pixel (a mouse position, say) between the two systems. Pixel row 0 is the
// bottom row in bottom-left coordinates and the top row in Qt's.
QPoint qtPixel(QPoint bottomLeftPixel, int areaHeight);
QPoint bottomLeftPixel(QPoint qtPixelPos, int areaHeight);

// Places a widget by bottom-left position and size. A top-level window is
// placed by its frame, as the size of a window includes its frame.
void setBottomLeftGeometry(QWidget *widget, QPoint pos, QSize size);
void moveBottomLeft(QWidget *widget, QPoint pos);

// A widget's bottom-left position in its parent (or on the screen).
QPoint bottomLeftPos(const QWidget *widget);

// Centres a top-level window over reference's window, frame over frame, or on
// the screen without one: position = (reference size - own size) / 2 on each
// axis; then kept on the screen.
void centerOver(QWidget *window, const QWidget *reference);

// The part of the window's screen that windows may take.
QRect availableScreenArea(const QWidget *window);

// The frame a window manager puts around a top-level window: its own once the
// window is decorated, before that the one last seen around another window
// (none without a window manager, and none for a window without a frame).
QMargins expectedFrameMargins(const QWidget *window);

// Moves a top-level window, by its frame, back onto the screen where it reaches
// past an edge; one larger than the screen keeps its upper-left corner, with the
// title bar, on the screen. Maximised windows are left to the window manager.
void keepOnScreen(QWidget *window);

// Fits a top-level window, its frame included, into the screen's free area: a
// window larger than the area shrinks to it (the screens are designed for
// 800 x 600, and a window manager's title bar takes part of that), then it is
// kept on the screen. Done when a window is shown, after its controls are laid
// out, so that a form's anchors follow.
void fitOnScreen(QWidget *window);

// Fits every top-level window of the program to the screen (fitOnScreen) when it
// is shown and whenever it moves or changes size, Qt's own dialogs included, for
// the life of the object.
class WindowsOnScreen : public QObject
{
public:
    WindowsOnScreen();
    ~WindowsOnScreen() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Maximises a window. Without a window manager nobody grants that, so the window
// fills the screen's free area by itself as well.
void fillScreen(QWidget *window);

} // namespace kelvora::gui
