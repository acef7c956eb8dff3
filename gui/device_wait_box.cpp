#include "gui/device_wait_box.h"

#include "gui/busybox.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>

namespace kelvora::gui {

namespace {

// What the user can do to the program: typing, clicking, shortcuts, closing a window.
bool isUserAction(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::Shortcut:
        return true;
    case QEvent::Close:
    case QEvent::ShortcutOverride:
        return event->spontaneous();
    default:
        return event->spontaneous() && event->isInputEvent();
    }
}

} // namespace

DeviceWaitBox::DeviceWaitBox() = default;

DeviceWaitBox::~DeviceWaitBox()
{
    waitEnded();
}

std::string DeviceWaitBox::boxText(const std::string &what, long long elapsedMs)
{
    return what + " (" + std::to_string(elapsedMs / 1000) + " s) ...";
}

TBusyBox *DeviceWaitBox::box() const
{
    return m_box && m_box->Busy() ? m_box.get() : nullptr;
}

bool DeviceWaitBox::onGuiThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

void DeviceWaitBox::waiting(const std::string &what, long long elapsedMs)
{
    // Only the GUI thread has windows to keep painted, and only it may touch the box's
    // members: the thread is checked first. A wait started from an event handled
    // meanwhile just waits.
    if (!onGuiThread() || m_inside)
        return;
    m_inside = true;
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    if (elapsedMs >= ShowAfterMs) {
        if (!m_box) {
            m_active = QApplication::activeWindow();
            // Without an owner: the box disables no window (and so takes no focus
            // from one); the dropped input keeps the user out meanwhile.
            m_box = std::make_unique<TBusyBox>();
            m_box->Create();
        }
        m_box->Show(boxText(what, elapsedMs));
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_inside = false;
}

void DeviceWaitBox::waitEnded()
{
    if (!onGuiThread() || m_inside)
        return;
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    if (m_box) {
        m_box->Destroy();
        m_box.reset();
        if (m_active && m_active->isVisible())
            m_active->activateWindow();
        m_active.clear();
    }
}

bool DeviceWaitBox::eventFilter(QObject *watched, QEvent *event)
{
    if (isUserAction(event))
        return true;
    return QObject::eventFilter(watched, event);
}

ScopedDeviceWaitBox::ScopedDeviceWaitBox()
    : m_previous(platform::deviceWaitHook())
{
    Q_ASSERT(DeviceWaitBox::onGuiThread());
    platform::setDeviceWaitHook(&m_box);
}

ScopedDeviceWaitBox::~ScopedDeviceWaitBox()
{
    // On the GUI thread, the only one the hook is told on, no wait holds the hook now;
    // a hook installed after this one stays.
    Q_ASSERT(DeviceWaitBox::onGuiThread());
    if (platform::deviceWaitHook() == &m_box)
        platform::setDeviceWaitHook(m_previous);
}

} // namespace kelvora::gui
