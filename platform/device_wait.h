#pragma once

// Waiting for a device without freezing the window. Every wait for a device's
// reply goes through waitForDevice() or pauseForDevice(), which wait on the
// installed clock (platform/clock.h) in short slices and tell the installed
// DeviceWaitHook between them. The GUI installs a hook that keeps its windows
// painted and, on a long wait, shows what is being waited for; the drivers and
// the platform know nothing of windows.
//
//     platform::DeviceWait wait("Ceka se odgovor fiskalnog uredjaja");
//     while (!complete && !timedOut)
//         reply += COM_READ(port); // waits through waitForDevice
//
// A DeviceWait marks one wait as the user sees it (a request and its whole
// reply): the time the hook is told runs from the start of the outermost one.
// A wait outside any DeviceWait is a wait of its own.

#include <string>

namespace kelvora::platform {

class DeviceWaitHook
{
public:
    virtual ~DeviceWaitHook();
    // A wait has begun or goes on: what is awaited (CP852) and how long the wait
    // has lasted so far on the installed clock. Called at the start of every
    // read or pause of the wait and about every Clock::SliceMs while it waits.
    virtual void waiting(const std::string &what, long long elapsedMs) = 0;
    // The wait is over.
    virtual void waitEnded() = 0;
};

// Installs the hook for the whole program; nullptr removes it. The caller keeps
// ownership and must remove it before it goes away. The hook belongs to the thread
// that installs it (the GUI thread, which alone has windows to keep painted): only
// waits on that thread tell it, so it never runs on another thread, and the thread
// that installed it may put it back or remove it at any time.
void setDeviceWaitHook(DeviceWaitHook *hook);
// The hook, on the thread that installed it; nullptr on any other thread.
DeviceWaitHook *deviceWaitHook();

// What a wait is said to be for when nobody named it.
extern const char *const DeviceWaitDefaultText;
// What the fiscal drivers wait for.
extern const char *const FiscalReplyWaitText;

// One wait for a device, for the life of the object. Inner ones take part in
// the outermost one, whose text is shown.
class DeviceWait
{
public:
    explicit DeviceWait(std::string what = DeviceWaitDefaultText);
    ~DeviceWait();
    DeviceWait(const DeviceWait &) = delete;
    DeviceWait &operator=(const DeviceWait &) = delete;

    // Tells the hook that the current wait goes on (nothing outside a wait).
    static void tick();
};

// Waits until fd has input (or a hang-up) or ms milliseconds have passed on the
// installed clock, telling the hook meanwhile; true when fd is ready.
bool waitForDevice(int fd, int ms);
// Lets ms milliseconds pass on the installed clock, telling the hook meanwhile.
void pauseForDevice(int ms);

} // namespace kelvora::platform
