#include "platform/clock.h"
#include "platform/tone.h"

#include <gtest/gtest.h>

#include <chrono>

#include <unistd.h>

using namespace kelvora::platform;

TEST(FakeClock, SleepMovesBothClocksAtOnce)
{
    FakeClock fake;
    const auto start = fake.now();
    const auto wallStart = fake.wallNow();
    const auto realStart = std::chrono::steady_clock::now();

    fake.sleep(100 * 1000);
    fake.advance(250);
    fake.sleep(-5);

    EXPECT_EQ(fake.elapsedMs(start), 100250);
    EXPECT_EQ(fake.wallNow() - wallStart, std::chrono::milliseconds(100250));
    EXPECT_EQ(fake.advancedMs(), 100250);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(1));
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
