/*
 * Runs the serial layer over pseudo-terminals: a test holds the master side as the device, and the
 * layer opens the slave path that it finds through a KELVORA_COMn environment variable. The
 * variable must be set before a port is opened and stay set for any reopening. One test goes
 * through the COM_ functions and the shared serialPorts() object, while the fixture opens port 7
 * on a SerialPorts object of its own. Read waits are checked in real time and on an installed
 * FakeClock.
 */
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace kelvora::platform;
using kelvora::test::ScopedEnv;

namespace {

// The far end of a serial line: the master side of a pseudo-terminal whose slave
// the layer opens as a port.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal, so
        // hanging it up does not signal the test.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The slave can be opened only after both grantpt and unlockpt; if a step fails the path
        // stays empty, which is what ready() tests.
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_slavePath = ::ptsname(m_master);
    }
    ~PseudoTerminal() { hangUp(); }

    bool ready() const { return !m_slavePath.empty(); }
    const std::string &slavePath() const { return m_slavePath; }

    void write(const std::string &bytes)
    {
        // A failed ASSERT leaves only this function, so the calling test goes on to its next
        // statement.
        ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads until count bytes have come or a few seconds have passed.
    std::string read(size_t count)
    {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_master, POLLIN, 0};
            // A wait that runs out goes back to the loop condition, so the deadline is looked at
            // about every 100 ms even when the line is silent.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            // On Linux the master reports an error once the last slave descriptor is closed;
            // reading then ends with what has come instead of spinning to the deadline.
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        return bytes;
    }

    void hangUp()
    {
        if (m_master >= 0)
            ::close(m_master);
        // Resetting the descriptor lets the destructor call this again after a test has hung up,
        // without closing a number that may since belong to another file.
        m_master = -1;
    }

private:
    int m_master = -1;
    std::string m_slavePath;
};

// Port 7 on a fresh pseudo-terminal.
class SerialPortTest : public ::testing::Test
{
protected:
    static constexpr int port = 7;

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may count on an
        // open port.
        ASSERT_TRUE(pty.ready());
        ASSERT_TRUE(ports.open(port)) << ports.lastErrorMessage();
    }

    // Collects what the port reads until count bytes have come or a few seconds have passed.
    std::string readPort(size_t count)
    {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // An empty read is not taken as the end: the loop joins whatever pieces come until the
        // count or the deadline is reached.
        while (bytes.size() < count && std::chrono::steady_clock::now() < deadline)
            bytes += ports.read(port);
        return bytes;
    }

    // The order of these members matters: env takes its value from pty, and ports, declared last,
    // is destroyed first, while the terminal still exists.
    PseudoTerminal pty;
    ScopedEnv env{"KELVORA_COM7", pty.slavePath()};
    SerialPorts ports;
};

} // namespace

// Port n maps to ttyS(n-1), so 3 gives /dev/ttyS2, unless its variable names a device. An empty
// variable counts as unset, and port 0 has no path at all.
TEST(SerialPortPath, PortNumberMapsToEnvironmentOrTtyS)
{
    {
        ScopedEnv unset("KELVORA_COM3", std::nullopt);
        EXPECT_EQ(comDevicePath(3), "/dev/ttyS2");
        EXPECT_EQ(comDevicePath(1), "/dev/ttyS0");
    }
    {
        ScopedEnv set("KELVORA_COM3", "/dev/pts/42");
        EXPECT_EQ(comDevicePath(3), "/dev/pts/42");
    }
    {
        ScopedEnv empty("KELVORA_COM3", "");
        EXPECT_EQ(comDevicePath(3), "/dev/ttyS2");
    }
    EXPECT_EQ(comDevicePath(0), "");
}

// The calls in the order the drivers make them; every byte value passes unchanged
// both ways at 115200 baud, and the modem lines a pseudo-terminal lacks are no error.
TEST(SerialPortCalls, RawLinePassesEveryByteBothWays)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ready());
    ScopedEnv env("KELVORA_COM7", pty.slavePath());
    const std::string bytes = kelvora::test::allByteValues();

    ASSERT_TRUE(COM_OPEN(7)) << serialPorts().lastErrorMessage();
    ASSERT_TRUE(COM_INIT(7, 115200, 'N', 8, 1)) << serialPorts().lastErrorMessage();
    EXPECT_TRUE(COM_HARD(7, false));
    EXPECT_TRUE(COM_SOFT(7, false));
    EXPECT_TRUE(COM_DTR(7, true)) << serialPorts().lastErrorMessage();
    EXPECT_TRUE(COM_RTS(7, true)) << serialPorts().lastErrorMessage();
    EXPECT_TRUE(COM_DTR(7, false));
    EXPECT_TRUE(COM_READMODE(7, 2, 100));
    EXPECT_TRUE(COM_SENDMODE(7, 1));
    EXPECT_TRUE(COM_FLUSH(7));
    EXPECT_TRUE(COM_SFLUSH(7));

    // Only a raw line passes this: in a terminal's usual mode bytes such as carriage return,
    // Ctrl-C or Ctrl-S would be translated or acted on.
    ASSERT_TRUE(COM_SEND(7, bytes));
    EXPECT_EQ(pty.read(bytes.size()), bytes);

    pty.write(bytes);
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (received.size() < bytes.size() && std::chrono::steady_clock::now() < deadline)
        received += COM_READ(7);
    EXPECT_EQ(received, bytes);

    EXPECT_TRUE(COM_CLOSE(7));
    // The shared object outlives this test, so the port has to be closed here; a second close is
    // refused as NotOpen.
    EXPECT_FALSE(COM_CLOSE(7));
    EXPECT_EQ(serialPorts().lastError(), SerialError::NotOpen);
}

TEST(SerialPortOpen, FailuresAreReportedWithTheirReason)
{
    kelvora::test::TempDir dir;
    const std::string plainFile = dir.file("not-a-port");
    // The file exists and can be opened, so its case gets past CannotOpen and fails for not being
    // a terminal.
    kelvora::test::writeWholeFile(plainFile, "x");

    struct Case
    {
        const char *name;
        int port;
        std::optional<std::string> device;
        SerialError error;
    };
    const Case cases[] = {
        {"missing device", 8, std::string("/nonexistent/ttyKelvora"), SerialError::CannotOpen},
        {"plain file", 8, plainFile, SerialError::NotATerminal},
        {"port zero", 0, std::nullopt, SerialError::BadPortNumber},
        {"negative port", -1, std::nullopt, SerialError::BadPortNumber},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env("KELVORA_COM8", c.device);
        // A new object for each case, so an error left by the case before cannot satisfy the
        // check.
        SerialPorts ports;
        EXPECT_FALSE(ports.open(c.port));
        EXPECT_EQ(ports.lastError(), c.error);
        EXPECT_FALSE(ports.lastErrorMessage().empty());
        EXPECT_FALSE(ports.isOpen(c.port));
    }
}

TEST_F(SerialPortTest, SecondOpenOfTheSamePortFails)
{
    EXPECT_FALSE(ports.open(port));
    EXPECT_EQ(ports.lastError(), SerialError::AlreadyOpen);
    EXPECT_TRUE(ports.isOpen(port));
}

TEST_F(SerialPortTest, InitRefusesImpossibleSettingsAndKeepsThePortOpen)
{
    struct Case
    {
        long speed;
        char parity;
        int dataBits;
        int stopBits;
        SerialError error;
    };
    // 115201 is one off an accepted speed: speeds must match exactly and are not rounded to a
    // neighbour.
    const Case cases[] = {
        {12345, 'N', 8, 1, SerialError::BadSpeed},
        {0, 'N', 8, 1, SerialError::BadSpeed},
        {-9600, 'N', 8, 1, SerialError::BadSpeed},
        {115201, 'N', 8, 1, SerialError::BadSpeed},
        {9600, 'X', 8, 1, SerialError::BadLineSettings},
        {9600, 'N', 9, 1, SerialError::BadLineSettings},
        {9600, 'N', 4, 1, SerialError::BadLineSettings},
        {9600, 'N', 8, 0, SerialError::BadLineSettings},
        {9600, 'N', 8, 3, SerialError::BadLineSettings},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + c.parity + std::to_string(c.dataBits) + std::to_string(c.stopBits));
        EXPECT_FALSE(ports.init(port, c.speed, c.parity, c.dataBits, c.stopBits));
        EXPECT_EQ(ports.lastError(), c.error);
        EXPECT_TRUE(ports.isOpen(port));
    }
    // Parity is accepted in lower case too, and a successful call clears the error the last
    // refused case left behind.
    EXPECT_TRUE(ports.init(port, 19200, 'n', 8, 1)) << ports.lastErrorMessage();
    EXPECT_TRUE(ports.init(port, 9600, 'E', 7, 2)) << ports.lastErrorMessage();
    EXPECT_EQ(ports.lastError(), SerialError::None);
}

TEST(SerialPortClosed, EveryCallOnAPortNotOpenFails)
{
    SerialPorts ports;
    EXPECT_FALSE(ports.init(5, 9600, 'N', 8, 1));
    EXPECT_EQ(ports.lastError(), SerialError::NotOpen);
    EXPECT_FALSE(ports.setHardwareHandshake(5, false));
    EXPECT_FALSE(ports.setDtr(5, false));
    EXPECT_FALSE(ports.setReadMode(5, 2, 100));
    EXPECT_FALSE(ports.flushInput(5));
    EXPECT_FALSE(ports.send(5, "x"));
    // An empty string is also what a silent line returns, so only lastError() tells a closed port
    // from one with nothing to read.
    EXPECT_EQ(ports.read(5), "");
    EXPECT_EQ(ports.lastError(), SerialError::NotOpen);
    EXPECT_FALSE(ports.close(5));
}

TEST_F(SerialPortTest, ReadWaitsTheReadModeTimeForTheFirstByte)
{
    ASSERT_TRUE(ports.setReadMode(port, 2, 100));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ports.read(port), "");
    // The bound is 10 ms under the set wait, which leaves room for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    EXPECT_EQ(ports.lastError(), SerialError::None);

    // Bytes that come during a long wait end it at once: a read that waited the
    // whole day would never let the test end.
    ASSERT_TRUE(ports.setReadMode(port, 2, 24 * 3600 * 1000));
    std::thread peer([this] {
        // The pause lets the read below start waiting before the byte arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pty.write("\x06");
    });
    const std::string reply = ports.read(port);
    peer.join();
    EXPECT_EQ(reply, "\x06");
}

TEST_F(SerialPortTest, ReadWaitsOnTheInstalledClock)
{
    FakeClock fake;
    fake.setRealWaitSlice(0);
    ScopedClock installed(fake);

    EXPECT_EQ(ports.read(port), ""); // a new port reads at once
    EXPECT_EQ(fake.advancedMs(), 0);

    ASSERT_TRUE(ports.setReadMode(port, 2, 100));
    for (int i = 0; i < 1000; ++i)
        ports.read(port);
    // Each silent read moves the fake clock by exactly its wait: 1000 reads of 100 ms make 100000
    // ms.
    EXPECT_EQ(fake.advancedMs(), 100 * 1000); // 100 seconds of silence
}

TEST_F(SerialPortTest, HungUpLineStillTakesTheReadTime)
{
    FakeClock fake;
    ScopedClock installed(fake);
    ASSERT_TRUE(ports.setReadMode(port, 2, 100));
    pty.hangUp();

    EXPECT_EQ(ports.read(port), "");
    EXPECT_EQ(ports.lastError(), SerialError::ReadFailed);
    // A dead line fails at once, so without this wait a driver polling until a time limit would
    // spin while its clock stood still.
    EXPECT_EQ(fake.advancedMs(), 100);
}

TEST_F(SerialPortTest, FlushInputDiscardsBytesWaitingBeforeARequest)
{
    // A second opening of the same terminal shows when the stale bytes have arrived.
    const int watcher = ::open(pty.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(watcher, 0);
    pty.write("late reply");
    // Without this wait the flush could run before the stale bytes reach the slave's input, and
    // they would then be read ahead of the answer.
    pollfd p{watcher, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 15000), 1);

    ASSERT_TRUE(ports.flushInput(port));
    ASSERT_TRUE(ports.setReadMode(port, 2, 100));
    pty.write("answer");
    EXPECT_EQ(readPort(6), "answer");
    ::close(watcher);
}

TEST_F(SerialPortTest, SendWritesLargeFramesWhole)
{
    ASSERT_TRUE(ports.init(port, 115200, 'N', 8, 1));
    std::string frame;
    // 7 and 256 share no factor, so the pattern runs through all byte values before it repeats; i
    // = 37 gives 259, stored as 3.
    for (int i = 0; i < 64 * 1024; ++i)
        frame.push_back(static_cast<char>(i * 7));
    std::string received;
    // The frame is larger than a terminal buffers, so the peer has to read while send() is still
    // writing. The result is looked at only after the join.
    std::thread reader([&] { received = pty.read(frame.size()); });
    EXPECT_TRUE(ports.send(port, frame)) << ports.lastErrorMessage();
    reader.join();
    EXPECT_EQ(received, frame);
}

// Back-to-back prints flush the send side before each one; on a pseudo-terminal what
// was sent is already with the peer and must still reach it.
TEST_F(SerialPortTest, FlushOutputKeepsWhatThePeerHasNotReadYet)
{
    ASSERT_TRUE(ports.send(port, "first ticket"));
    ASSERT_TRUE(ports.close(port));
    ASSERT_TRUE(ports.open(port));
    EXPECT_TRUE(ports.flushOutput(port));
    ASSERT_TRUE(ports.send(port, "|second"));
    // 12 bytes of the first print and 7 of the second; had the flush dropped the first, only the
    // second would come.
    EXPECT_EQ(pty.read(19), "first ticket|second");
}
