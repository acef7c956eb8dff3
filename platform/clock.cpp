#include "platform/clock.h"

#include <atomic>
#include <cerrno>
#include <thread>

#include <poll.h>

namespace kelvora::platform {

namespace {

std::atomic<Clock *> installedClock{nullptr};

bool pollReadable(int fd, int ms)
{
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
    for (;;) {
        // Rounded up: a wait cut down to 0 ms would not wait at all.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        const int rc = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (rc > 0)
            return true;
        if (rc == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

Clock::~Clock() = default;

bool Clock::waitReadableInSlices(int fd, int ms, const std::function<void()> &between)
{
    const TimePoint start = now();
    for (;;) {
        const long long left = ms - elapsedMs(start);
        const int slice = static_cast<int>(left < SliceMs ? (left > 0 ? left : 0) : SliceMs);
        if (waitReadable(fd, slice))
            return true;
        if (left <= SliceMs)
            return false;
        if (between)
            between();
    }
}

long long Clock::elapsedMs(TimePoint since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(now() - since).count();
}

Clock::TimePoint SystemClock::now()
{
    return std::chrono::steady_clock::now();
}

Clock::WallTime SystemClock::wallNow()
{
    return std::chrono::system_clock::now();
}

void SystemClock::sleep(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool SystemClock::waitReadable(int fd, int ms)
{
    return pollReadable(fd, ms);
}

FakeClock::FakeClock()
    : m_now(std::chrono::steady_clock::now())
    , m_wall(std::chrono::system_clock::now())
{
}

Clock::TimePoint FakeClock::now()
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

Clock::WallTime FakeClock::wallNow()
{
    std::lock_guard lock(m_mutex);
    return m_wall;
}

void FakeClock::sleep(int ms)
{
    advance(ms);
}

bool FakeClock::waitReadable(int fd, int ms)
{
    int slice;
    {
        std::lock_guard lock(m_mutex);
        slice = m_realSliceMs;
    }
    if (pollReadable(fd, ms < slice ? ms : slice))
        return true;
    advance(ms);
    return false;
}

bool FakeClock::waitReadableInSlices(int fd, int ms, const std::function<void()> &between)
{
    int slice;
    {
        std::lock_guard lock(m_mutex);
        slice = m_realSliceMs;
    }
    if (pollReadable(fd, ms < slice ? ms : slice))
        return true;
    for (int done = 0; done < ms;) {
        const int step = ms - done < SliceMs ? ms - done : SliceMs;
        advance(step);
        done += step;
        if (done < ms && between)
            between();
    }
    return false;
}

void FakeClock::advance(int ms)
{
    if (ms <= 0)
        return;
    std::lock_guard lock(m_mutex);
    m_now += std::chrono::milliseconds(ms);
    m_wall += std::chrono::milliseconds(ms);
    m_advancedMs += ms;
}

void FakeClock::setWallTime(WallTime time)
{
    std::lock_guard lock(m_mutex);
    m_wall = time;
}

void FakeClock::setRealWaitSlice(int ms)
{
    std::lock_guard lock(m_mutex);
    m_realSliceMs = ms > 0 ? ms : 0;
}

long long FakeClock::advancedMs() const
{
    std::lock_guard lock(m_mutex);
    return m_advancedMs;
}

Clock &currentClock()
{
    static SystemClock systemClock;
    Clock *c = installedClock.load();
    return c ? *c : systemClock;
}

void setClock(Clock *clock)
{
    installedClock.store(clock);
}

ScopedClock::ScopedClock(Clock &clock)
    : m_previous(installedClock.exchange(&clock))
{
}

ScopedClock::~ScopedClock()
{
    installedClock.store(m_previous);
}

} // namespace kelvora::platform
