#pragma once

// The pipe through which a simulator program says it is idle (its option
// --idle-fd): made before the simulator starts, its write end kept by the
// simulator alone, its read end handed to the test clock installed then
// (platform::FakeClock::setPeer), so that a driver's read waits for real until
// the simulator has answered or says it is idle.

#include "platform/clock.h"

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace kelvora::test {

class SimIdlePipe
{
public:
    SimIdlePipe() = default;
    SimIdlePipe(const SimIdlePipe &) = delete;
    SimIdlePipe &operator=(const SimIdlePipe &) = delete;
    ~SimIdlePipe()
    {
        for (int &fd : m_fd)
            if (fd >= 0)
                ::close(fd);
    }

    bool open() { return ::pipe2(m_fd, O_CLOEXEC) == 0; }

    // In the simulator's process, right after the fork: its end kept across exec,
    // and the arguments that name it.
    std::vector<std::string> childArgs() const
    {
        ::fcntl(m_fd[1], F_SETFD, 0);
        return {"--idle-fd", std::to_string(m_fd[1])};
    }

    // In the test's process once the simulator runs: the read end to the test clock.
    void handToClock()
    {
        ::close(m_fd[1]);
        m_fd[1] = -1;
        if (auto *fake = dynamic_cast<platform::FakeClock *>(&platform::currentClock()))
            fake->setPeer(m_fd[0]);
    }

private:
    int m_fd[2] = {-1, -1};
};

} // namespace kelvora::test
