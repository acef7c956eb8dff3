/*
 * Gives the program its time and its waits through one replaceable Clock. SystemClock uses the
 * real clocks and poll; FakeClock holds both times as numbers and moves them when someone sleeps
 * or a wait runs out. A fake wait first lets a test's peer catch up with what was written to it,
 * then polls the descriptor briefly in real time, and only then advances by the full wait. Data
 * that arrives therefore costs no simulated time. One process-wide pointer selects the clock in
 * use.
 */
#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kelvora::platform {

namespace {

// Null selects the system clock.
std::atomic<Clock *> installedClock{nullptr};

bool pollReadable(int fd, int ms)
{
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    // A fixed deadline, so that a wait interrupted by signals resumes with the time left and does
    // not start over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
    for (;;) {
        // Rounded up: a wait cut down to 0 ms would not wait at all.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        const int rc = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        // A hang-up or an error also counts as readable; the caller learns which from its read.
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
        // Measured from the start, so time spent in between counts towards ms. A wait of two and a
        // half slices calls between twice, after the first and the second slice.
        const long long left = ms - elapsedMs(start);
        const int slice = static_cast<int>(left < SliceMs ? (left > 0 ? left : 0) : SliceMs);
        if (waitReadable(fd, slice))
            return true;
        // That was the last slice, so between is not called after it.
        if (left <= SliceMs)
            return false;
        if (between)
            between();
    }
}

// Nothing to count here; FakeClock keeps a total to compare with its peer's.
void Clock::written(size_t)
{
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

FakeClock::~FakeClock()
{
    clearPeer();
}

void FakeClock::setPeer(int idleFd, int limitMs)
{
    // clearPeer takes the mutex itself, so it must run before the lock below.
    clearPeer();
    std::lock_guard lock(m_mutex);
    // A duplicate of its own, so that clearPeer can close it while the caller keeps idleFd. It is
    // made non-blocking because readPeer reads until nothing is left.
    m_peerFd = ::fcntl(idleFd, F_DUPFD_CLOEXEC, 0);
    if (m_peerFd >= 0)
        ::fcntl(m_peerFd, F_SETFL, ::fcntl(m_peerFd, F_GETFL) | O_NONBLOCK);
    m_peerLimitMs = limitMs;
    m_written = 0;
    m_peerRead = 0;
    m_peerBytes.clear();
}

void FakeClock::clearPeer()
{
    std::lock_guard lock(m_mutex);
    if (m_peerFd >= 0)
        ::close(m_peerFd);
    m_peerFd = -1;
}

void FakeClock::written(size_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_written += bytes;
}

// Collects the peer's reports, each a running total of the bytes it has read, as a raw unsigned
// long long. Returns false only at end of file; having nothing more to read for now gives true.
bool FakeClock::readPeer()
{
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(m_peerFd, buffer, sizeof buffer);
        if (n > 0) {
            m_peerBytes.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A report may arrive in parts. With 8-byte counts, 20 bytes hold two reports, and the
        // other 4 wait for the next call.
        while (m_peerBytes.size() >= sizeof m_peerRead) {
            unsigned long long count = 0;
            std::memcpy(&count, m_peerBytes.data(), sizeof count);
            std::lock_guard lock(m_mutex);
            m_peerRead = std::max(m_peerRead, count);
            m_peerBytes.erase(0, sizeof count);
        }
        return n != 0;
    }
}

// Waits in real time until fd has data (true), or until the peer has read everything written, is
// gone, or stays silent past its limit (false). After writes of 100 and 20 bytes a report of 100
// keeps it waiting, and one of 120 ends the wait.
bool FakeClock::awaitPeer(int fd)
{
    // The peer is the test's own: set, read and forgotten on the thread that waits.
    auto idle = [this] {
        std::lock_guard lock(m_mutex);
        return m_peerRead >= m_written;
    };
    if (m_peerFd < 0 || idle())
        return false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_peerLimitMs);
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {m_peerFd, POLLIN, 0}};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now()).count();
        const int rc = ::poll(p, 2, left > 0 ? static_cast<int>(left) : 0);
        if (rc < 0 && errno == EINTR)
            continue;
        // Looked at before the peer's report, so that data wins when both are ready.
        if (rc > 0 && (p[0].revents & (POLLIN | POLLHUP)))
            return true;
        if (rc > 0 && p[1].revents) {
            if (!readPeer()) {
                // The peer is gone: nothing more will come from it.
                ::close(m_peerFd);
                m_peerFd = -1;
                return false;
            }
            // The callers poll fd once more after this, so an answer sent just before the report
            // is still found.
            if (idle())
                return false;
            continue;
        }
        // Not heard from in time: taken as idle, until the next write.
        std::lock_guard lock(m_mutex);
        m_peerRead = m_written;
        return false;
    }
}

bool FakeClock::waitReadable(int fd, int ms)
{
    if (fd >= 0 && awaitPeer(fd))
        return true;
    int slice;
    {
        // Copied under a short lock: the poll may block, and advance takes the mutex itself.
        std::lock_guard lock(m_mutex);
        slice = m_realSliceMs;
    }
    if (pollReadable(fd, ms < slice ? ms : slice))
        return true;
    // The whole wait passes in simulated time, however short the real poll was.
    advance(ms);
    return false;
}

bool FakeClock::waitReadableInSlices(int fd, int ms, const std::function<void()> &between)
{
    if (fd >= 0 && awaitPeer(fd))
        return true;
    int slice;
    {
        std::lock_guard lock(m_mutex);
        slice = m_realSliceMs;
    }
    // The only real poll of this wait; the slices below pass in simulated time alone.
    if (pollReadable(fd, ms < slice ? ms : slice))
        return true;
    for (int done = 0; done < ms;) {
        const int step = ms - done < SliceMs ? ms - done : SliceMs;
        advance(step);
        done += step;
        // Skipped after the last step, as in the base class.
        if (done < ms && between)
            between();
    }
    return false;
}

void FakeClock::advance(int ms)
{
    // Simulated time does not run backwards through here.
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
    // Only the wall time jumps; now() and the waits measured with it are unaffected.
    m_wall = time;
}

void FakeClock::setRealWaitSlice(int ms)
{
    std::lock_guard lock(m_mutex);
    // 0 makes the real poll a mere look, without waiting.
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

// The clock is not owned: it must live until another one, or null, is installed.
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
    // Nested scopes must end in reverse order, or an earlier clock comes back too soon.
    installedClock.store(m_previous);
}

} // namespace kelvora::platform
