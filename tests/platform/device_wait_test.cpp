// The wait for a device: the hook is told on the installed clock while a reply
// or a pause is waited for, and once when the wait is over.

#include "platform/clock.h"
#include "platform/device_wait.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace kelvora::platform;

namespace {

class RecordingHook : public DeviceWaitHook
{
public:
    void waiting(const std::string &what, long long elapsedMs) override { calls.emplace_back(what, elapsedMs); }
    void waitEnded() override { calls.emplace_back("end", -1); }

    std::vector<std::pair<std::string, long long>> calls;
};

class DeviceWaitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::pipe(fds), 0);
        setDeviceWaitHook(&hook);
    }
    void TearDown() override
    {
        setDeviceWaitHook(nullptr);
        ::close(fds[0]);
        ::close(fds[1]);
    }

    int fds[2] = {-1, -1};
    RecordingHook hook;
    FakeClock clock;
    ScopedClock useClock{clock};
};

} // namespace

TEST_F(DeviceWaitTest, HookFollowsTheWholeWaitOnTheInstalledClock)
{
    {
        DeviceWait wait("Ceka se FP");
        EXPECT_FALSE(waitForDevice(fds[0], 250));
        pauseForDevice(300);
        {
            DeviceWait inner("unutra");
            EXPECT_FALSE(waitForDevice(fds[0], 100));
        }
    }
    using Calls = std::vector<std::pair<std::string, long long>>;
    EXPECT_EQ(hook.calls, (Calls{{"Ceka se FP", 0},
                                 {"Ceka se FP", 100},
                                 {"Ceka se FP", 200},
                                 {"Ceka se FP", 250},
                                 {"Ceka se FP", 350},
                                 {"Ceka se FP", 450},
                                 {"Ceka se FP", 550},
                                 {"end", -1}}));
    EXPECT_EQ(clock.advancedMs(), 650);
}

TEST_F(DeviceWaitTest, AWaitOfItsOwnAndAReadyDevice)
{
    EXPECT_FALSE(waitForDevice(fds[0], 150));
    using Calls = std::vector<std::pair<std::string, long long>>;
    EXPECT_EQ(hook.calls, (Calls{{DeviceWaitDefaultText, 0}, {DeviceWaitDefaultText, 100}, {"end", -1}}));

    hook.calls.clear();
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    EXPECT_TRUE(waitForDevice(fds[0], 5000));
    EXPECT_EQ(hook.calls, (Calls{{DeviceWaitDefaultText, 0}, {"end", -1}}));
    EXPECT_EQ(clock.advancedMs(), 150);

    // Nobody to tell: the wait is the same.
    setDeviceWaitHook(nullptr);
    EXPECT_TRUE(waitForDevice(fds[0], 100));
    pauseForDevice(250);
    EXPECT_EQ(clock.advancedMs(), 400);
}

TEST(DeviceWaitSystemClock, ALongWaitIsToldBetweenItsSlices)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    SystemClock system;
    int between = 0;
    const auto start = system.now();
    EXPECT_FALSE(system.waitReadableInSlices(fds[0], 3 * Clock::SliceMs + 50, [&] { ++between; }));
    EXPECT_GE(system.elapsedMs(start), 3 * Clock::SliceMs + 50);
    // Each slice but the last; a slow machine may merge the last two.
    EXPECT_GE(between, 2);
    EXPECT_LE(between, 3);
    ::close(fds[0]);
    ::close(fds[1]);
}

// The hook belongs to the thread that installed it: a wait on another thread waits
// without telling it, so it never runs there.
TEST_F(DeviceWaitTest, AWaitOnAnotherThreadNeverTellsTheHook)
{
    DeviceWaitHook *seen = &hook;
    std::thread other([&seen] {
        seen = deviceWaitHook();
        DeviceWait wait("Druga nit");
        DeviceWait::tick();
    });
    other.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_TRUE(hook.calls.empty());
    EXPECT_EQ(deviceWaitHook(), &hook);
    {
        DeviceWait wait("Ova nit");
        DeviceWait::tick();
    }
    EXPECT_EQ(hook.calls.size(), 2u);
}
