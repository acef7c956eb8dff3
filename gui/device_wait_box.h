#pragma once

// What the program shows while the GUI thread waits for a device: the windows
// keep painting and their timers run, and a wait longer than ShowAfterMs shows
// the please-wait box (TBusyBox) with what is awaited and the seconds so far.
// Keys, clicks and close requests that arrive meanwhile are dropped, so that
// nothing can start a second sale or close a window while the device is busy
// with the first; they are not kept for later either.
//
// The program installs one DeviceWaitBox for its whole run (platform/device_wait.h).

#include "platform/device_wait.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>

namespace kelvora::gui {

class TBusyBox;

class DeviceWaitBox : public QObject, public platform::DeviceWaitHook
{
public:
    // A wait shorter than this shows no box.
    static constexpr long long ShowAfterMs = 1000;

    DeviceWaitBox();
    ~DeviceWaitBox() override;

    void waiting(const std::string &what, long long elapsedMs) override;
    void waitEnded() override;

    // The box while it is shown, else nullptr.
    TBusyBox *box() const;
    // The text of a wait of `elapsedMs` for `what` (CP852).
    static std::string boxText(const std::string &what, long long elapsedMs);
    // The box runs on the GUI thread only; on any other thread it does nothing.
    static bool onGuiThread();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<TBusyBox> m_box;
    // The window that was active when the box appeared; it gets the focus back.
    QPointer<QWidget> m_active;
    bool m_filtering = false;
    bool m_inside = false;
};

// Installs a DeviceWaitBox for the life of the object and puts the previous
// hook back. Made and destroyed on the GUI thread.
class ScopedDeviceWaitBox
{
public:
    ScopedDeviceWaitBox();
    ~ScopedDeviceWaitBox();
    ScopedDeviceWaitBox(const ScopedDeviceWaitBox &) = delete;
    ScopedDeviceWaitBox &operator=(const ScopedDeviceWaitBox &) = delete;

    DeviceWaitBox &box() { return m_box; }

private:
    DeviceWaitBox m_box;
    platform::DeviceWaitHook *m_previous;
};

} // namespace kelvora::gui
