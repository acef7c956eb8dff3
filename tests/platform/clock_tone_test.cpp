#include "platform/clock.h"
#include "platform/tone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <unistd.h>

using namespace kelvora::platform;

TEST(FakeClock, SleepMovesBothClocksAtOnce)
{
    FakeClock fake;
    const auto start = fake.now();
    const auto wallStart = fake.wallNow();

    // A day: a clock that slept for real would never let the test end.
    fake.sleep(24 * 3600 * 1000);
    fake.advance(250);
    fake.sleep(-5);

    EXPECT_EQ(fake.elapsedMs(start), 86400250);
    EXPECT_EQ(fake.wallNow() - wallStart, std::chrono::milliseconds(86400250));
    EXPECT_EQ(fake.advancedMs(), 86400250);
}

TEST(FakeClock, WaitCountsAsPassedOnlyWhenNothingCame)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    FakeClock fake;

    EXPECT_FALSE(fake.waitReadable(fds[0], 100));
    EXPECT_EQ(fake.advancedMs(), 100);

    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    EXPECT_TRUE(fake.waitReadable(fds[0], 100));
    EXPECT_EQ(fake.advancedMs(), 100);
    ::close(fds[0]);
    ::close(fds[1]);
}

// A peer process that is slow to be scheduled: a read waits for real until its
// reply comes, or until it has read every byte written and says it is idle.
TEST(FakeClock, ARepliesLateOnlyWhenThePeerSaidItIsIdle)
{
    int device[2];
    int idle[2];
    ASSERT_EQ(::pipe(device), 0);
    ASSERT_EQ(::pipe(idle), 0);
    FakeClock fake;
    fake.setPeer(idle[0]);
    auto sayIdle = [&](unsigned long long consumed) {
        ASSERT_EQ(::write(idle[1], &consumed, sizeof consumed), static_cast<ssize_t>(sizeof consumed));
    };

    // Nothing written yet: nothing is owed, the read is the short slice alone.
    EXPECT_FALSE(fake.waitReadable(device[0], 100));

    // Written: the reply comes long after the slice, and is still read.
    fake.written(5);
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(::write(device[1], "reply", 5), 5);
    });
    EXPECT_TRUE(fake.waitReadable(device[0], 100));
    peer.join();
    char buffer[8];
    ASSERT_EQ(::read(device[0], buffer, sizeof buffer), 5);
    EXPECT_EQ(fake.advancedMs(), 100);

    // Idle having read only a part of what was written: still owed; idle with all
    // of it read: silence, and the wait passes on the test's clock.
    fake.written(3);
    std::thread slow([&] {
        sayIdle(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(::write(device[1], "ok", 2), 2);
    });
    EXPECT_TRUE(fake.waitReadable(device[0], 100));
    slow.join();
    ASSERT_EQ(::read(device[0], buffer, sizeof buffer), 2);
    sayIdle(8);
    EXPECT_FALSE(fake.waitReadableInSlices(device[0], 500, {}));
    EXPECT_EQ(fake.advancedMs(), 600);

    // A peer that went away is waited for no more.
    fake.written(1);
    ::close(idle[1]);
    EXPECT_FALSE(fake.waitReadable(device[0], 100));
    EXPECT_EQ(fake.advancedMs(), 700);
    ::close(idle[0]);
    ::close(device[0]);
    ::close(device[1]);
}

TEST(ClockInstall, ScopedClockPutsThePreviousOneBack)
{
    Clock *system = &currentClock();
    {
        FakeClock outer;
        ScopedClock a(outer);
        EXPECT_EQ(&currentClock(), &outer);
        {
            FakeClock inner;
            ScopedClock b(inner);
            EXPECT_EQ(&currentClock(), &inner);
        }
        EXPECT_EQ(&currentClock(), &outer);
    }
    EXPECT_EQ(&currentClock(), system);
}

TEST(Tone, RecordingToneKeepsNotesAndTakesTheirTime)
{
    FakeClock fake;
    ScopedClock installedClock(fake);
    RecordingTone recording;
    setTone(&recording);

    currentTone().play(1000, ticksToMilliseconds(3));
    currentTone().play(440, 50);
    setTone(nullptr);

    ASSERT_EQ(recording.notes.size(), 2u);
    EXPECT_EQ(recording.notes[0].frequencyHz, 1000);
    EXPECT_EQ(recording.notes[0].durationMs, 165);
    EXPECT_EQ(recording.notes[1].frequencyHz, 440);
    EXPECT_EQ(fake.advancedMs(), 215);
    EXPECT_NE(&currentTone(), &recording);
}

TEST(Tone, TicksOfTheOldPcClock)
{
    EXPECT_EQ(ticksToMilliseconds(0), 0);
    EXPECT_EQ(ticksToMilliseconds(3), 165);
    EXPECT_EQ(ticksToMilliseconds(18), 989);
    EXPECT_EQ(ticksToMilliseconds(182), 10000);
}
