#include "gui/busybox.h"

#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/resources.h"
#include "gui/text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#if __has_include(<xcb/xcb.h>) && QT_CONFIG(xcb)
#define KELVORA_BUSY_X11 1
#include <xcb/xcb.h>

#include <dlfcn.h>
#endif

#include <chrono>
#include <cstdlib>

namespace kelvora::gui {

namespace {

constexpr QPoint kInfoPos{96, 34};
constexpr QSize kInfoSize{228, 72};
constexpr QPoint kBallPos{12, 34};
constexpr QSize kBallSize{70, 70};
constexpr int kBoxBackground = color::DarkGray;
constexpr int kInfoText = color::Neutral;

// The frame on the box's background: black is transparent.
QImage composeFrame(const QImage &frame, const QColor &background)
{
    QImage out = frame.convertToFormat(QImage::Format_RGB32);
    const QRgb black = qRgb(0, 0, 0);
    const QRgb back = background.rgb();
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == (black & 0xFFFFFF))
                line[x] = back;
        }
    }
    return out;
}

} // namespace

// The square the ball turns in. Where the animation thread cannot draw into
// it, the GUI thread paints the frame the thread last chose.
class BusyBall : public QWidget
{
public:
    BusyBall(QWidget *parent, bool nativeDrawing) : QWidget(parent), m_native(nativeDrawing)
    {
        setBottomLeftGeometry(this, kBallPos, kBallSize);
        if (m_native) {
            // A window of its own that Qt's backing store leaves alone.
            setAttribute(Qt::WA_NativeWindow);
            setAttribute(Qt::WA_PaintOnScreen);
            setAttribute(Qt::WA_NoSystemBackground);
        }
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    QPaintEngine *paintEngine() const override { return m_native ? nullptr : QWidget::paintEngine(); }

    void setFrames(const std::vector<QImage> *frames) { m_frames = frames; }
    void showFrame(int index) { m_index.store(index); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_native)
            return;
        QPainter p(this);
        const int index = m_index.load();
        if (m_frames && index >= 0 && index < static_cast<int>(m_frames->size()))
            p.drawImage(0, 0, (*m_frames)[index]);
        else
            p.fillRect(rect(), toQColor(kBoxBackground));
    }

private:
    bool m_native;
    const std::vector<QImage> *m_frames = nullptr;
    std::atomic<int> m_index{0};
};

// Where the animation thread draws a frame.
class BusyFrameSurface
{
public:
    virtual ~BusyFrameSurface() = default;
    // Called on the animation thread, before the first and after the last frame.
    virtual void begin() {}
    virtual void draw(int index) = 0;
    virtual void end() {}
};

namespace {

// Asks the GUI thread to paint the frame at its next chance (offscreen and
// other platforms whose windows only the GUI thread may draw into).
class PostedSurface : public BusyFrameSurface
{
public:
    explicit PostedSurface(BusyBall *ball) : m_ball(ball) {}

    void draw(int index) override
    {
        m_ball->showFrame(index);
        // A posted call is dropped should the ball be gone before it runs.
        BusyBall *ball = m_ball;
        QMetaObject::invokeMethod(ball, [ball] { ball->update(); }, Qt::QueuedConnection);
    }

private:
    BusyBall *m_ball;
};

#ifdef KELVORA_BUSY_X11
// The X11 calls the thread needs, taken from the client library that Qt's
// platform plugin has loaded (the program itself does not link it).
struct XcbCalls
{
    decltype(&xcb_generate_id) generateId = nullptr;
    decltype(&xcb_create_gc) createGc = nullptr;
    decltype(&xcb_free_gc) freeGc = nullptr;
    decltype(&xcb_put_image) putImage = nullptr;
    decltype(&xcb_get_geometry) getGeometry = nullptr;
    decltype(&xcb_get_geometry_reply) getGeometryReply = nullptr;
    decltype(&xcb_flush) flush = nullptr;

    static const XcbCalls *get()
    {
        static const XcbCalls calls = [] {
            XcbCalls c;
            c.generateId = reinterpret_cast<decltype(c.generateId)>(dlsym(RTLD_DEFAULT, "xcb_generate_id"));
            c.createGc = reinterpret_cast<decltype(c.createGc)>(dlsym(RTLD_DEFAULT, "xcb_create_gc"));
            c.freeGc = reinterpret_cast<decltype(c.freeGc)>(dlsym(RTLD_DEFAULT, "xcb_free_gc"));
            c.putImage = reinterpret_cast<decltype(c.putImage)>(dlsym(RTLD_DEFAULT, "xcb_put_image"));
            c.getGeometry = reinterpret_cast<decltype(c.getGeometry)>(dlsym(RTLD_DEFAULT, "xcb_get_geometry"));
            c.getGeometryReply =
                reinterpret_cast<decltype(c.getGeometryReply)>(dlsym(RTLD_DEFAULT, "xcb_get_geometry_reply"));
            c.flush = reinterpret_cast<decltype(c.flush)>(dlsym(RTLD_DEFAULT, "xcb_flush"));
            return c;
        }();
        const bool complete = calls.generateId && calls.createGc && calls.freeGc && calls.putImage
                              && calls.getGeometry && calls.getGeometryReply && calls.flush;
        return complete ? &calls : nullptr;
    }
};

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Draws straight into the ball's own X window; the X client library is
// thread-safe, so the GUI thread may be busy meanwhile.
class X11Surface : public BusyFrameSurface
{
public:
    X11Surface(xcb_connection_t *connection, const XcbCalls *xcb, BusyBall *ball, const std::vector<QImage> *frames)
        : m_connection(connection), m_xcb(xcb), m_frames(frames)
    {
        m_window = static_cast<xcb_window_t>(ball->winId());
    }

    void begin() override
    {
        xcb_get_geometry_reply_t *geometry =
            m_xcb->getGeometryReply(m_connection, m_xcb->getGeometry(m_connection, m_window), nullptr);
        m_depth = geometry ? geometry->depth : 0;
        std::free(geometry);
        m_gc = m_xcb->generateId(m_connection);
        m_xcb->createGc(m_connection, m_gc, m_window, 0, nullptr);
    }

    void draw(int index) override
    {
        // 24- and 32-bit visuals take 32-bit pixels, the layout of the frames.
        if (m_depth != 24 && m_depth != 32)
            return;
        if (index >= static_cast<int>(m_frames->size()))
            return;
        const QImage &frame = (*m_frames)[index];
        m_xcb->putImage(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc,
                        static_cast<uint16_t>(frame.width()), static_cast<uint16_t>(frame.height()), 0, 0, 0,
                        m_depth, static_cast<uint32_t>(frame.sizeInBytes()), frame.constBits());
        m_xcb->flush(m_connection);
    }

    void end() override
    {
        m_xcb->freeGc(m_connection, m_gc);
        m_xcb->flush(m_connection);
    }

private:
    xcb_connection_t *m_connection;
    const XcbCalls *m_xcb;
    const std::vector<QImage> *m_frames;
    xcb_window_t m_window = 0;
    xcb_gcontext_t m_gc = 0;
    uint8_t m_depth = 0;
};

#endif

bool canDrawDirectly()
{
#ifdef KELVORA_BUSY_X11
    return x11Connection() && XcbCalls::get();
#else
    return false;
#endif
}

} // namespace

TBusyBox::TBusyBox(QWidget *owner)
    : QFrame(nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_owner(owner)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setFixedSize(BoxSize);
    setBackgroundColor(this, kBoxBackground);

    Info = new QLabel(this);
    Info->setFont(fontFromName("10.MS Sans Serif Bold"));
    Info->setAlignment(Qt::AlignCenter);
    Info->setWordWrap(true);
    setForegroundColor(Info, kInfoText);
    setBackgroundColor(Info, kBoxBackground);
    setBottomLeftGeometry(Info, kInfoPos, kInfoSize);

    m_ball = new BusyBall(this, canDrawDirectly());
}

TBusyBox::~TBusyBox()
{
    Destroy();
}

bool TBusyBox::drawsDirectly() const
{
#ifdef KELVORA_BUSY_X11
    return dynamic_cast<X11Surface *>(m_surface.get()) != nullptr;
#else
    return false;
#endif
}

void TBusyBox::Create()
{
    // The animation thread reads the frames while the box is shown.
    if (m_busy.load())
        return;
    Bmp.clear();
    const QColor background = toQColor(kBoxBackground);
    for (int i = 0; i < FrameCount; ++i)
        Bmp.push_back(composeFrame(pngResource(png::BusyFirst + i), background));
    m_ball->setFrames(&Bmp);

    if (m_owner) {
        winId();
        if (QWindow *ownerHandle = m_owner->window()->windowHandle())
            windowHandle()->setTransientParent(ownerHandle);
    }
#ifdef KELVORA_BUSY_X11
    xcb_connection_t *connection = x11Connection();
    const XcbCalls *xcb = XcbCalls::get();
    if (connection && xcb) {
        m_surface = std::make_unique<X11Surface>(connection, xcb, m_ball, &Bmp);
        return;
    }
#endif
    m_surface = std::make_unique<PostedSurface>(m_ball);
}

TBusyBox &TBusyBox::Show(const std::optional<std::string> &text)
{
    if (text)
        Info->setText(cp852ToQString(*text));
    if (m_busy.load()) {
        // The GUI thread is likely busy: paint the new text now.
        Info->repaint();
        return *this;
    }
    if (!m_surface)
        Create();

    setOwnerEnabled(false);
    centreOverOwner();
    show();
    activateWindow();
    // The caller goes on working without an event loop: let the window
    // system show the box and paint it once before that.
    QElapsedTimer waited;
    waited.start();
    while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < 500)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    repaint();

    m_busy.store(true);
    m_thread = std::thread([this] { Execute(); });
    return *this;
}

void TBusyBox::Hide()
{
    if (!m_busy.load())
        return;
    {
        std::lock_guard<std::mutex> lock(m_pauseLock);
        m_busy.store(false);
    }
    m_pauseEnd.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    setOwnerEnabled(true);
    hide();
}

void TBusyBox::Destroy()
{
    if (m_busy.load())
        Hide();
    m_ball->setFrames(nullptr);
    m_surface.reset();
    Bmp.clear();
}

void TBusyBox::Execute()
{
    int index = 0;
    m_surface->begin();
    while (m_busy.load()) {
        m_surface->draw(index);
        m_framesDrawn.fetch_add(1);
        {
            std::unique_lock<std::mutex> lock(m_pauseLock);
            if (m_pauseEnd.wait_for(lock, FramePause, [this] { return !m_busy.load(); }))
                break;
        }
        if (++index >= FrameCount)
            index = 0;
    }
    m_surface->end();
}

void TBusyBox::centreOverOwner()
{
    QPoint ownerPos(0, 0);
    QSize ownerSize;
    if (m_owner) {
        const QWidget *ownerWindow = m_owner->window();
        ownerPos = bottomLeftPos(ownerWindow);
        ownerSize = ownerWindow->frameGeometry().size();
    } else if (const QScreen *s = screen()) {
        ownerSize = s->geometry().size();
    }
    const QSize box = frameGeometry().size();
    moveBottomLeft(this, QPoint(ownerPos.x() + (ownerSize.width() - box.width()) / 2,
                                ownerPos.y() + (ownerSize.height() - box.height()) / 2));
}

void TBusyBox::setOwnerEnabled(bool enabled)
{
    // An owner that is already gone is simply passed over.
    if (m_owner)
        m_owner->setEnabled(enabled);
}

} // namespace kelvora::gui
