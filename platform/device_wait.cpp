#include "platform/device_wait.h"

#include "platform/clock.h"

#include <atomic>
#include <thread>
#include <utility>

namespace kelvora::platform {

namespace {

std::atomic<DeviceWaitHook *> installedHook{nullptr};
std::atomic<std::thread::id> hookThread{};

// The wait in progress on this thread: device waits run on the thread that
// talks to the device, and only that thread's waits are told.
struct CurrentWait
{
    int depth = 0;
    std::string what;
    Clock::TimePoint start;
};

thread_local CurrentWait current;

} // namespace

// Program text (CP852): "\xac" is "Č", "\xd0" is "đ".
const char *const DeviceWaitDefaultText = "\xac" "eka se odgovor ure\xd0" "aja";
const char *const FiscalReplyWaitText = "\xac" "eka se odgovor fiskalnog ure\xd0" "aja";

DeviceWaitHook::~DeviceWaitHook() = default;

void setDeviceWaitHook(DeviceWaitHook *hook)
{
    // Only the owning thread ever reads the hook, so the pair never tears for a caller.
    hookThread.store(std::this_thread::get_id());
    installedHook.store(hook);
}

DeviceWaitHook *deviceWaitHook()
{
    if (hookThread.load() != std::this_thread::get_id())
        return nullptr;
    return installedHook.load();
}

DeviceWait::DeviceWait(std::string what)
{
    if (current.depth++ > 0)
        return;
    current.what = std::move(what);
    current.start = currentClock().now();
}

DeviceWait::~DeviceWait()
{
    if (--current.depth > 0)
        return;
    current.what.clear();
    if (DeviceWaitHook *hook = deviceWaitHook())
        hook->waitEnded();
}

void DeviceWait::tick()
{
    if (current.depth == 0)
        return;
    if (DeviceWaitHook *hook = deviceWaitHook())
        hook->waiting(current.what, currentClock().elapsedMs(current.start));
}

bool waitForDevice(int fd, int ms)
{
    DeviceWait wait;
    DeviceWait::tick();
    return currentClock().waitReadableInSlices(fd, ms, &DeviceWait::tick);
}

void pauseForDevice(int ms)
{
    DeviceWait wait;
    DeviceWait::tick();
    Clock &clock = currentClock();
    const Clock::TimePoint start = clock.now();
    for (;;) {
        const long long left = ms - clock.elapsedMs(start);
        if (left <= 0)
            return;
        clock.sleep(static_cast<int>(left < Clock::SliceMs ? left : Clock::SliceMs));
        if (left > Clock::SliceMs)
            DeviceWait::tick();
    }
}

} // namespace kelvora::platform
