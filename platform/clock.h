#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

namespace kelvora::platform {

// Time as the program sees it. Everything that waits or measures a time limit goes
// through the installed clock, so that tests can swap in a FakeClock and run
// limits of 100 seconds in milliseconds.
class Clock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~Clock();

    // Monotonic time, for measuring elapsed time and time limits.
    virtual TimePoint now() = 0;
    // Date and time of day, for what is shown or compared with a device's clock.
    virtual WallTime wallNow() = 0;
    // Waits for the given number of milliseconds (nothing when ms <= 0).
    virtual void sleep(int ms) = 0;
    // Waits until fd has input (or a hang-up) or ms milliseconds have passed;
    // true when fd is ready. This is the one place where readers of a device wait.
    virtual bool waitReadable(int fd, int ms) = 0;
    // waitReadable in slices of at most SliceMs, calling between after every slice
    // but the last, so that the caller can do a little work (paint its windows)
    // while it waits.
    virtual bool waitReadableInSlices(int fd, int ms, const std::function<void()> &between);

    static constexpr int SliceMs = 100;

    // Bytes were written to a device (counted by a test's clock; nothing here).
    virtual void written(size_t bytes);

    // Milliseconds from since to now().
    long long elapsedMs(TimePoint since);
};

// The computer's clocks.
class SystemClock : public Clock
{
public:
    TimePoint now() override;
    WallTime wallNow() override;
    void sleep(int ms) override;
    bool waitReadable(int fd, int ms) override;
};

// A clock for tests: time moves only when sleep() or advance() is called, or when
// waitReadable() finds nothing. It waits for real only for a short slice in
// waitReadable (1 ms unless set), so that a peer on another thread or process
// still gets its bytes through, and then counts the whole wait as passed.
// With a peer process that says when it is idle (setPeer), a read that finds
// nothing first waits for real until the reply comes or the peer has read every
// byte written since and says it is idle: however long the peer takes to be
// scheduled, a reply is never taken for silence.
class FakeClock : public Clock
{
public:
    FakeClock();
    ~FakeClock() override;
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    TimePoint now() override;
    WallTime wallNow() override;
    void sleep(int ms) override;
    bool waitReadable(int fd, int ms) override;
    // As waitReadable; when nothing came, the wait passes slice by slice with
    // between called after each but the last, without waiting for real.
    bool waitReadableInSlices(int fd, int ms, const std::function<void()> &between) override;

    void advance(int ms);
    void setWallTime(WallTime time);
    void setRealWaitSlice(int ms);
    // The peer's idle pipe (its read end, copied): each idle message is the count
    // of bytes the peer has read in all since it started, as an unsigned 64-bit
    // number. The count of bytes written starts again at 0. One peer at a time:
    // a new one takes the place of the last. A peer that does not say so within
    // limitMs of real time counts as idle; one that closed its end is forgotten.
    // clearPeer forgets it.
    void setPeer(int idleFd, int limitMs = 10'000);
    void clearPeer();
    void written(size_t bytes) override;
    // Total milliseconds this clock has moved since it was made.
    long long advancedMs() const;

private:
    mutable std::mutex m_mutex;
    TimePoint m_now;
    WallTime m_wall;
    long long m_advancedMs = 0;
    int m_realSliceMs = 1;
    int m_peerFd = -1;
    int m_peerLimitMs = 0;
    unsigned long long m_written = 0;
    unsigned long long m_peerRead = 0;
    std::string m_peerBytes; // a message not read whole yet

    // Waits for real until fd has input (true) or the peer is idle (false).
    bool awaitPeer(int fd);
    // Takes the peer's messages that have come; false when it closed its end.
    bool readPeer();
};

// The clock in use: the installed one, or the computer's.
Clock &currentClock();
// Installs a clock for the whole program; nullptr puts the computer's back.
// The caller keeps ownership and must uninstall it before it goes away.
void setClock(Clock *clock);

// Installs a clock for the life of the object and puts the previous one back.
class ScopedClock
{
public:
    explicit ScopedClock(Clock &clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;

private:
    Clock *m_previous;
};

} // namespace kelvora::platform
