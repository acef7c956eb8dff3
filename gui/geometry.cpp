/*
 * Converts between bottom-left positions and Qt's top-left ones, and keeps top-level windows
 * inside the free area of their screen. The conversions are plain arithmetic on the height of the
 * parent or screen; the functions that place windows use them and finish in keepOnScreen.
 * WindowsOnScreen watches the application's events and calls fitOnScreen, whose own moves and
 * resizes come through the filter again; a window that already fits is left untouched, which ends
 * the chain. Two static values are shared: the last frame margins seen and the window now being
 * filled.
 */
#include "gui/geometry.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace kelvora::gui {

namespace {

int screenHeight(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

} // namespace

int referenceHeight(const QWidget *widget)
{
    if (widget && !widget->isWindow() && widget->parentWidget())
        return widget->parentWidget()->height();
    return screenHeight(widget);
}

QRect qtRect(QPoint pos, QSize size, int areaHeight)
{
    // In an area 600 high, a box at y 20 and 100 high gets the top edge 600 - 20 - 100 = 480.
    // bottomLeftPos applies the same formula to get back from 480 to 20.
    return QRect(pos.x(), areaHeight - pos.y() - size.height(), size.width(), size.height());
}

QPoint bottomLeftPos(const QRect &qtBox, int areaHeight)
{
    return QPoint(qtBox.x(), areaHeight - qtBox.y() - qtBox.height());
}

QRect cornersRect(QPoint lowerLeft, QPoint upperRight, int areaHeight)
{
    // The corners (10, 20) and (110, 70) in an area 600 high give a box at (10, 530), 100 wide and
    // 50 high.
    return QRect(lowerLeft.x(), areaHeight - upperRight.y(),
                 upperRight.x() - lowerLeft.x(), upperRight.y() - lowerLeft.y());
}

QPoint qtPixel(QPoint bottomLeftPixel, int areaHeight)
{
    // Pixel rows run from 0 to areaHeight - 1, hence the extra 1: with a height of 600, row 0
    // becomes row 599 and back.
    return QPoint(bottomLeftPixel.x(), areaHeight - 1 - bottomLeftPixel.y());
}

QPoint bottomLeftPixel(QPoint qtPixelPos, int areaHeight)
{
    return QPoint(qtPixelPos.x(), areaHeight - 1 - qtPixelPos.y());
}

void setBottomLeftGeometry(QWidget *widget, QPoint pos, QSize size)
{
    if (!widget->isWindow()) {
        widget->setGeometry(qtRect(pos, size, referenceHeight(widget)));
        return;
    }
    // The frame's extra width and height are known only once the window
    // system has decorated the window; before that they are 0.
    const QRect frame = widget->frameGeometry();
    const QRect client = widget->geometry();
    const QSize extra(frame.width() - client.width(), frame.height() - client.height());
    // resize() sets the client area without the frame. If the frame adds 8 x 30, a requested 800 x
    // 600 leaves a client area of 792 x 570.
    widget->resize(size - extra);
    // move() places the frame's corner, so the full size is used here, not the client size.
    widget->move(qtRect(pos, size, referenceHeight(widget)).topLeft());
    keepOnScreen(widget);
}

void moveBottomLeft(QWidget *widget, QPoint pos)
{
    const QSize size = widget->isWindow() ? widget->frameGeometry().size() : widget->size();
    widget->move(qtRect(pos, size, referenceHeight(widget)).topLeft());
    if (widget->isWindow())
        keepOnScreen(widget);
}

QPoint bottomLeftPos(const QWidget *widget)
{
    const QRect box = widget->isWindow() ? widget->frameGeometry() : widget->geometry();
    return bottomLeftPos(box, referenceHeight(widget));
}

void centerOver(QWidget *window, const QWidget *reference)
{
    // Without a reference this stays (0, 0), the lower-left corner of the screen.
    QPoint refPos;
    QSize refSize;
    if (reference) {
        const QWidget *refWindow = reference->window();
        refPos = bottomLeftPos(refWindow);
        refSize = refWindow->frameGeometry().size();
    } else {
        const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        refSize = screen ? screen->geometry().size() : QSize();
    }
    const QSize own = window->frameGeometry().size();
    // A window 400 wide over one at x 100 and 800 wide goes to 100 + (800 - 400) / 2 = 300.
    moveBottomLeft(window, QPoint(refPos.x() + (refSize.width() - own.width()) / 2,
                                  refPos.y() + (refSize.height() - own.height()) / 2));
}

QRect availableScreenArea(const QWidget *window)
{
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

namespace {

// The frame last seen around a decorated window.
QMargins &lastFrameMargins()
{
    static QMargins margins;
    return margins;
}

// Set only while fillScreen runs; the QPointer becomes null if the window is destroyed meanwhile.
QPointer<QWidget> &fillingWindow()
{
    static QPointer<QWidget> window;
    return window;
}

bool hasFrame(const QWidget *window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    const Qt::WindowType type = window->windowType();
    return !(flags & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)) && type != Qt::Popup
           && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

} // namespace

QMargins expectedFrameMargins(const QWidget *window)
{
    if (!window || !window->isWindow() || !hasFrame(window))
        return {};
    if (const QWindow *handle = window->windowHandle()) {
        const QMargins own = handle->frameMargins();
        // Null margins may just mean that the window is not decorated yet, so they neither replace
        // the remembered frame nor count as the answer.
        if (!own.isNull()) {
            lastFrameMargins() = own;
            return own;
        }
    }
    return lastFrameMargins();
}

namespace {

// Also true for child widgets, so keepOnScreen and fitOnScreen do nothing for them.
bool leftToWindowManager(const QWidget *window)
{
    return !window->isWindow() || window == fillingWindow()
           || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

} // namespace

void keepOnScreen(QWidget *window)
{
    const QRect area = availableScreenArea(window);
    if (leftToWindowManager(window) || area.isEmpty())
        return;
    const QMargins frameMargins = expectedFrameMargins(window);
    // Until the window manager has decorated the window, Qt counts its frame as
    // the window itself; the window manager then puts the frame where Qt put it.
    const bool decorated = window->frameGeometry() != window->geometry();
    const QRect frame = decorated ? window->frameGeometry()
                                  : QRect(window->pos(), window->size().grownBy(frameMargins));
    // The min pulls the right edge in and the max then has the last word, so an oversized frame
    // keeps its left edge. In an area from 0 and 1024 wide, a frame 800 wide at 300 moves to 224;
    // one 1100 wide would get -76 and is put at 0. The + 1 is there because QRect::right() is the
    // last column inside.
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top())
        window->move(x, y);
}

void fitOnScreen(QWidget *window)
{
    const QRect area = availableScreenArea(window);
    if (leftToWindowManager(window) || area.isEmpty())
        return;
    const QSize room = area.size().shrunkBy(expectedFrameMargins(window));
    const QSize client = window->size();
    if (client.width() > room.width() || client.height() > room.height()) {
        const QSize fitted = client.boundedTo(room);
        // The minimum size is lowered first, because resize() does not go below it.
        window->setMinimumSize(window->minimumSize().boundedTo(fitted));
        window->resize(fitted);
    }
    keepOnScreen(window);
}

WindowsOnScreen::WindowsOnScreen()
{
    // A filter on the application object sees the events of its widgets before they do, so
    // QApplication must exist before this object and outlive it.
    qApp->installEventFilter(this);
}

WindowsOnScreen::~WindowsOnScreen()
{
    qApp->removeEventFilter(this);
}

bool WindowsOnScreen::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Moves and resizes of a hidden window are passed over; its Show event brings it here
        // later.
        if (widget && widget->isWindow() && (type == QEvent::Show || widget->isVisible()))
            fitOnScreen(widget);
    }
    return QObject::eventFilter(watched, event);
}

void fillScreen(QWidget *window)
{
    // The window fills the free area itself until the window manager maximises
    // it: not to be fitted within the area less a frame meanwhile.
    const QPointer<QWidget> previous = fillingWindow();
    fillingWindow() = window;
    const QRect area = availableScreenArea(window);
    if (!area.isEmpty())
        window->setGeometry(area);
    // Added to the present state, so other state flags are kept; from then on the maximised flag
    // itself exempts the window from fitting.
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
    fillingWindow() = previous;
}

} // namespace kelvora::gui
