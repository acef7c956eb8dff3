// The fiscal drivers' port opening and closing on a pseudo-terminal: the error
// codes of each failure, what is left open after it, and the line settings a
// driver asks for (how long a read waits, whether old bytes are discarded).

#include "drivers/framed/device_port.h"

#include "platform/clock.h"
#include "platform/serial_port.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace kelvora;
using namespace kelvora::drivers::framed;

namespace {

constexpr int Port = 27;

// The far end of the line, and the line itself held open raw by the test, so
// that bytes can wait in it before the port is opened.
class Line
{
public:
    Line()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_path = ::ptsname(m_master);
        m_slave = ::open(m_path.c_str(), O_RDWR | O_NOCTTY);
        termios raw{};
        if (m_slave < 0 || ::tcgetattr(m_slave, &raw) != 0)
            return;
        ::cfmakeraw(&raw);
        ::tcsetattr(m_slave, TCSANOW, &raw);
        ::setenv(("KELVORA_COM" + std::to_string(Port)).c_str(), m_path.c_str(), 1);
    }
    ~Line()
    {
        platform::serialPorts().close(Port);
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }

    bool ready() const { return m_slave >= 0; }

    // Writes bytes toward the port and waits until they are in the line.
    bool waiting(const std::string &bytes)
    {
        if (::write(m_master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            return false;
        pollfd p{m_slave, POLLIN, 0};
        return ::poll(&p, 1, 15000) == 1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

struct Shown
{
    int count = 0;
    int lastError = 0;
};

} // namespace

TEST(DevicePort, EachFailureHasItsCodeIsShownOnceAndLeavesThePortAsItWas)
{
    Line pty;
    ASSERT_TRUE(pty.ready());
    bool connected = false;
    int error = -1;
    Shown shown;
    const auto show = [&] {
        ++shown.count;
        shown.lastError = error;
    };
    SerialLine line;
    line.nCom = Port;
    const PortSetup setup;

    // A speed the line cannot run at: the port is closed again.
    line.nBaud = 12345;
    EXPECT_FALSE(openPort(line, setup, connected, error, show));
    EXPECT_EQ(error, PortCannotInit);
    EXPECT_FALSE(connected);
    EXPECT_FALSE(platform::serialPorts().isOpen(Port));
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(shown.lastError, PortCannotInit);

    line.nBaud = 19200;
    EXPECT_TRUE(openPort(line, setup, connected, error, show));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(connected);
    EXPECT_TRUE(platform::serialPorts().isOpen(Port));
    EXPECT_FALSE(openPort(line, setup, connected, error, show));
    EXPECT_EQ(error, PortAlreadyOpen);
    EXPECT_TRUE(connected);
    EXPECT_TRUE(platform::serialPorts().isOpen(Port));

    EXPECT_TRUE(closePort(Port, connected, error, show));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(connected);
    EXPECT_FALSE(closePort(Port, connected, error, show));
    EXPECT_EQ(error, PortNotOpen);

    // Connected by the driver's account, yet the port is not open: it cannot be closed.
    connected = true;
    EXPECT_FALSE(closePort(Port, connected, error, show));
    EXPECT_EQ(error, PortCannotClose);
    EXPECT_TRUE(connected);

    ::setenv(("KELVORA_COM" + std::to_string(Port + 1)).c_str(), "/nonexistent/fiscal", 1);
    line.nCom = Port + 1;
    connected = false;
    EXPECT_FALSE(openPort(line, setup, connected, error, show));
    EXPECT_EQ(error, PortCannotOpen);
    EXPECT_FALSE(connected);
    EXPECT_EQ(shown.count, 5);
    EXPECT_EQ(shown.lastError, PortCannotOpen);
}

TEST(DevicePort, ReadWaitAndFlushAreTheDriversOwn)
{
    struct Case
    {
        int readWaitMs;
        bool flush;
    };
    for (const Case c : {Case{100, true}, Case{500, false}}) {
        SCOPED_TRACE(c.readWaitMs);
        Line pty;
        ASSERT_TRUE(pty.ready());
        ASSERT_TRUE(pty.waiting("late"));
        platform::FakeClock clock;
        platform::ScopedClock useClock{clock};
        bool connected = false;
        int error = 0;
        SerialLine line;
        line.nCom = Port;
        PortSetup setup;
        setup.readWaitMs = c.readWaitMs;
        setup.flush = c.flush;
        ASSERT_TRUE(openPort(line, setup, connected, error, [] { FAIL() << "nothing to show"; }));
        // What the line held before the port was opened.
        EXPECT_EQ(readPort(Port), c.flush ? std::string() : std::string("late"));
        const long long before = clock.advancedMs();
        EXPECT_EQ(readPort(Port), std::string());
        EXPECT_EQ(clock.advancedMs() - before, c.readWaitMs);
        ASSERT_TRUE(closePort(Port, connected, error, [] { FAIL() << "nothing to show"; }));

        // A port not open answers at once: the read still pauses instead of spinning.
        const long long closed = clock.advancedMs();
        EXPECT_EQ(readPort(Port), std::string());
        EXPECT_EQ(clock.advancedMs() - closed, 100);
    }
}
