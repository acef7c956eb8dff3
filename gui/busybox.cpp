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

#include <chrono>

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

// The square the ball turns in. The animation thread only chooses the frame;
// the GUI thread paints it, whenever it handles its events (the device waits
// do so between their slices), since only the GUI thread may draw into the
// program's windows.
class BusyBall : public QWidget
{
public:
    explicit BusyBall(QWidget *parent) : QWidget(parent)
    {
        setBottomLeftGeometry(this, kBallPos, kBallSize);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void setFrames(const std::vector<QImage> *frames) { m_frames = frames; }

    // On the animation thread: the frame to paint next.
    void showFrame(int index)
    {
        m_index.store(index);
        // A posted call is dropped should the ball be gone before it runs.
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int index = m_index.load();
        if (m_frames && index >= 0 && index < static_cast<int>(m_frames->size()))
            p.drawImage(0, 0, (*m_frames)[index]);
        else
            p.fillRect(rect(), toQColor(kBoxBackground));
    }

private:
    const std::vector<QImage> *m_frames = nullptr;
    std::atomic<int> m_index{0};
};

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

    m_ball = new BusyBall(this);
}

TBusyBox::~TBusyBox()
{
    Destroy();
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
    m_created = true;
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
    if (!m_created)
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
    m_created = false;
    Bmp.clear();
}

void TBusyBox::Execute()
{
    int index = 0;
    while (m_busy.load()) {
        m_ball->showFrame(index);
        m_framesDrawn.fetch_add(1);
        {
            std::unique_lock<std::mutex> lock(m_pauseLock);
            if (m_pauseEnd.wait_for(lock, FramePause, [this] { return !m_busy.load(); }))
                break;
        }
        if (++index >= FrameCount)
            index = 0;
    }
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
