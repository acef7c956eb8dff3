/*
 * Opens a pseudo-terminal pair, prints the slave's path for the driver and runs the loop on the
 * master side. serve gathers bytes in one buffer and lends it to the callbacks, which erase what
 * they have used; the rest waits for more. The running byte count lets announceIdle tell how far
 * the simulator has come. open must succeed before write or serve.
 */
#include "sim_pty.h"

#include "sim_base.h"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace kelvora::sim {

PtyPort::~PtyPort()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyPort::open(const char *program)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    const char *name = m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ? nullptr : ::ptsname(m_master);
    if (!name) {
        std::perror((std::string(program) + ": pseudo-terminal").c_str());
        return false;
    }
    // ptsname returns a static buffer that a later call may overwrite, so the path is copied.
    const std::string path = name;
    // Holding the slave open keeps the terminal alive while the driver closes and reopens it.
    m_slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode stops the terminal from echoing replies back as input and from altering control
    // bytes in the frames.
    termios tio{};
    if (m_slave >= 0 && ::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    // Set before the path is printed, since whoever reads it may send a signal at once.
    watchStopSignals();
    std::printf("%s\n", path.c_str());
    // On a pipe stdout is buffered in full, and the reader would wait for the path.
    std::fflush(stdout);
    return true;
}

bool PtyPort::write(const std::string &bytes) const
{
    return writeAll(m_master, bytes);
}

void PtyPort::serve(const std::function<void(std::string &input)> &received,
                    const std::function<void(std::string &input, int quietPolls)> &quiet) const
{
    std::string input;
    int quietPolls = 0;
    while (!stopRequested()) {
        pollfd pfd{m_master, POLLIN, 0};
        // The 100 ms limit also bounds how long a stop request can go unnoticed while nothing
        // comes.
        if (::poll(&pfd, 1, 100) <= 0 || !(pfd.revents & POLLIN)) {
            ++quietPolls;
            if (quiet)
                quiet(input, quietPolls);
            continue;
        }
        quietPolls = 0;
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        input.append(buffer, static_cast<size_t>(n));
        // Counted before received runs, because it may call idle itself while holding a reply
        // back.
        m_consumed += static_cast<unsigned long long>(n);
        received(input);
        pollfd more{m_master, POLLIN, 0};
        // Bytes already waiting are read first, so idle is not announced too early.
        if (::poll(&more, 1, 0) <= 0 || !(more.revents & POLLIN))
            idle();
    }
}

void PtyPort::idle() const
{
    announceIdle(m_consumed);
}

} // namespace kelvora::sim
