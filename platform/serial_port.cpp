/*
 * Drives serial lines through termios, keeping the open ports in one map keyed by port number. A
 * port enters the map once open() has its device in raw, non-blocking mode; settings, flushes,
 * send() and read() then find it through openPort() and work on its descriptor, until close()
 * removes it. Outcomes go through fail() or succeed(), which overwrite one shared error state, so
 * a failure's reason must be read before the next call. init() and the handshake calls change
 * separate flags and may come in either order after open(). The COM_ functions forward to one
 * program-wide object.
 */
#include "platform/serial_port.h"

#include "platform/clock.h"
#include "platform/device_wait.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace kelvora::platform {

namespace {

// How long a send may stand still (the device takes no byte) before it gives up,
// so that a printer that is switched off cannot hang the till for good.
constexpr int sendStallLimitMs = 10000;

// Pairs a plain baud number with its termios constant, because cfsetispeed and cfsetospeed take
// the constant and the two need not be equal.
struct SpeedEntry
{
    long baud;
    speed_t constant;
};

constexpr SpeedEntry speeds[] = {
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200},
    {300, B300}, {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400},
    {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
    {500000, B500000}, {576000, B576000}, {921600, B921600}, {1000000, B1000000},
    {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000},
    {4000000, B4000000},
};

// Looks for an exact match and never rounds: 9600 gives B9600, while 14400 is not in the table and
// gives false, with *constant left unwritten.
bool speedConstant(long baud, speed_t *constant)
{
    for (const SpeedEntry &entry : speeds) {
        if (entry.baud == baud) {
            *constant = entry.constant;
            return true;
        }
    }
    return false;
}

std::string describe(const std::string &what, const std::string &path, int err)
{
    std::string text = what + " " + path;
    // An err of 0 marks a failure found by the program itself, for which the system has no error
    // text to add.
    if (err)
        text += ": " + std::string(std::strerror(err));
    return text;
}

// Errors with which a device says it has no modem lines.
bool isMissingModemLines(int err)
{
    return err == ENOTTY || err == EINVAL || err == ENOTSUP || err == EOPNOTSUPP;
}

// The slave side of a Unix 98 pseudo-terminal (majors 136 to 143).
bool isPseudoTerminal(int fd)
{
    struct stat st{};
    // When fstat fails the port counts as an ordinary line, so flushOutput() does flush it.
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned int deviceMajor = major(st.st_rdev);
    return deviceMajor >= 136 && deviceMajor <= 143;
}

} // namespace

std::string comDevicePath(int port)
{
    if (port < 1)
        return std::string();
    const std::string variable = "KELVORA_COM" + std::to_string(port);
    // An empty variable counts as unset: with KELVORA_COM3 missing or empty, port 3 is /dev/ttyS2.
    if (const char *path = std::getenv(variable.c_str()); path && *path)
        return path;
    return "/dev/ttyS" + std::to_string(port - 1);
}

SerialPorts::SerialPorts() = default;

SerialPorts::~SerialPorts()
{
    for (auto &entry : m_ports)
        ::close(entry.second.fd);
}

// Returns false whatever the error, so that a caller can record the reason and leave in one
// statement.
bool SerialPorts::fail(SerialError error, const std::string &message)
{
    m_error = error;
    m_errorMessage = message;
    return false;
}

// Wipes the reason of an earlier failure, so lastError() speaks of the latest call that reported a
// result, not of the latest one that failed.
bool SerialPorts::succeed()
{
    m_error = SerialError::None;
    m_errorMessage.clear();
    return true;
}

// Records NotOpen itself when the port is missing, so callers just return on null. The pointer
// stays valid while other ports open and close, since map nodes do not move, but not past the
// erase in close().
SerialPorts::Port *SerialPorts::openPort(int port)
{
    auto it = m_ports.find(port);
    if (it == m_ports.end()) {
        fail(SerialError::NotOpen, "serial port " + std::to_string(port) + " is not open");
        return nullptr;
    }
    return &it->second;
}

bool SerialPorts::isOpen(int port) const
{
    return m_ports.count(port) != 0;
}

bool SerialPorts::open(int port)
{
    if (port < 1)
        return fail(SerialError::BadPortNumber, "no serial port " + std::to_string(port));
    // Checked before the device is touched: a second descriptor would change the settings of the
    // line already in use, and emplace would not store it.
    if (isOpen(port))
        return fail(SerialError::AlreadyOpen, "serial port " + std::to_string(port) + " is already open");

    const std::string path = comDevicePath(port);
    // Non-blocking: opening must not wait for carrier, and reads wait through poll.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(SerialError::CannotOpen, describe("cannot open", path, errno));
    // The path may come from the environment and name an ordinary file, which would open without
    // complaint but has no line settings.
    if (!::isatty(fd)) {
        ::close(fd);
        return fail(SerialError::NotATerminal, describe("not a serial device:", path, 0));
    }

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        // Saved first, because close may overwrite errno before the message is built.
        const int err = errno;
        ::close(fd);
        return fail(SerialError::SetupFailed, describe("cannot read the settings of", path, err));
    }
    ::cfmakeraw(&tio);
    // CLOCAL ignores the carrier line, so a device that does not drive it still works; CREAD turns
    // the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    // With both at zero a read returns what is there without waiting; the waiting in read() is
    // done beforehand by waitForDevice().
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(SerialError::SetupFailed, describe("cannot set raw mode on", path, err));
    }

    Port entry;
    entry.fd = fd;
    // The path is kept for messages, so they name the device really opened even if the environment
    // changes later.
    entry.path = path;
    entry.pseudoTerminal = isPseudoTerminal(fd);
    // Entered last, after every step that can fail, so the map holds only descriptors that are
    // open and in raw mode. The destructor and close() rely on this.
    m_ports.emplace(port, std::move(entry));
    return succeed();
}

// Checks all arguments before touching the device, so a bad one leaves the line as it was. The
// current settings are read and changed in part, which keeps raw mode and any handshake chosen
// earlier.
bool SerialPorts::init(int port, long speed, char parity, int dataBits, int stopBits)
{
    Port *p = openPort(port);
    if (!p)
        return false;

    speed_t constant;
    if (!speedConstant(speed, &constant))
        return fail(SerialError::BadSpeed, "no such line speed: " + std::to_string(speed));
    // The cast matters where char is signed: toupper is undefined for negative values other than
    // EOF.
    const char parityLetter = static_cast<char>(std::toupper(static_cast<unsigned char>(parity)));
    if (parityLetter != 'N' && parityLetter != 'E' && parityLetter != 'O')
        return fail(SerialError::BadLineSettings, std::string("no such parity: ") + parity);
    if (dataBits < 5 || dataBits > 8)
        return fail(SerialError::BadLineSettings, "no such data bits: " + std::to_string(dataBits));
    if (stopBits != 1 && stopBits != 2)
        return fail(SerialError::BadLineSettings, "no such stop bits: " + std::to_string(stopBits));

    termios tio{};
    if (::tcgetattr(p->fd, &tio) != 0)
        return fail(SerialError::SetupFailed, describe("cannot read the settings of", p->path, errno));

    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // The old size, parity and stop bits must go first, since the new ones are OR-ed in: CS7 over
    // a leftover CS8 would still read as CS8.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    // The range check above keeps the index within 0 to 3: 5 data bits give sizes[0], CS5, and 8
    // give sizes[3], CS8.
    tio.c_cflag |= sizes[dataBits - 5] | CLOCAL | CREAD;
    if (parityLetter != 'N')
        tio.c_cflag |= PARENB;
    // PARODD merely selects the kind of parity, so 'O' sets both flags, 'E' sets PARENB alone and
    // 'N' neither.
    if (parityLetter == 'O')
        tio.c_cflag |= PARODD;
    if (stopBits == 2)
        tio.c_cflag |= CSTOPB;
    ::cfsetispeed(&tio, constant);
    ::cfsetospeed(&tio, constant);
    if (::tcsetattr(p->fd, TCSANOW, &tio) != 0)
        return fail(SerialError::SetupFailed, describe("cannot set up", p->path, errno));

    // tcsetattr succeeds when any one setting took; the speed is what matters.
    termios check{};
    // Reads the settings back and compares the output speed; a driver that kept another rate is
    // reported here rather than showing up later as garbled data.
    if (::tcgetattr(p->fd, &check) != 0 || ::cfgetospeed(&check) != constant)
        return fail(SerialError::SetupFailed,
                    describe("line speed " + std::to_string(speed) + " not taken by", p->path, 0));
    return succeed();
}

bool SerialPorts::setHardwareHandshake(int port, bool on)
{
    Port *p = openPort(port);
    if (!p)
        return false;
    termios tio{};
    if (::tcgetattr(p->fd, &tio) != 0)
        return fail(SerialError::SetupFailed, describe("cannot read the settings of", p->path, errno));
    if (on)
        tio.c_cflag |= CRTSCTS;
    else
        tio.c_cflag &= ~CRTSCTS;
    if (::tcsetattr(p->fd, TCSANOW, &tio) != 0)
        return fail(SerialError::SetupFailed, describe("cannot set the handshake of", p->path, errno));
    return succeed();
}

bool SerialPorts::setSoftwareHandshake(int port, bool on)
{
    Port *p = openPort(port);
    if (!p)
        return false;
    termios tio{};
    if (::tcgetattr(p->fd, &tio) != 0)
        return fail(SerialError::SetupFailed, describe("cannot read the settings of", p->path, errno));
    // Turning it off also clears IXANY, which turning it on does not set, so no part of the
    // software flow control stays behind.
    if (on)
        tio.c_iflag |= IXON | IXOFF;
    else
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (::tcsetattr(p->fd, TCSANOW, &tio) != 0)
        return fail(SerialError::SetupFailed, describe("cannot set the handshake of", p->path, errno));
    return succeed();
}

// TIOCMBIS and TIOCMBIC set or clear just the bits in the mask, so changing DTR leaves RTS alone
// and the reverse. An errno that means the device has no such lines counts as success.
bool SerialPorts::setModemLine(int port, int line, bool on)
{
    Port *p = openPort(port);
    if (!p)
        return false;
    int bits = line;
    if (::ioctl(p->fd, on ? TIOCMBIS : TIOCMBIC, &bits) != 0 && !isMissingModemLines(errno))
        return fail(SerialError::SetupFailed, describe("cannot set a modem line of", p->path, errno));
    return succeed();
}

bool SerialPorts::setDtr(int port, bool on)
{
    return setModemLine(port, TIOCM_DTR, on);
}

bool SerialPorts::setRts(int port, bool on)
{
    return setModemLine(port, TIOCM_RTS, on);
}

bool SerialPorts::setReadMode(int port, int mode, int value)
{
    Port *p = openPort(port);
    if (!p)
        return false;
    p->readMode = mode;
    // A negative time becomes 0, and read() treats mode 2 with 0 like an immediate read.
    p->readValue = value > 0 ? value : 0;
    return succeed();
}

bool SerialPorts::setSendMode(int port, int mode)
{
    Port *p = openPort(port);
    if (!p)
        return false;
    p->sendMode = mode;
    return succeed();
}

// The class buffers no input of its own, so emptying the kernel's queue discards everything
// unread.
bool SerialPorts::flushInput(int port)
{
    Port *p = openPort(port);
    if (!p)
        return false;
    if (::tcflush(p->fd, TCIFLUSH) != 0)
        return fail(SerialError::SetupFailed, describe("cannot flush the input of", p->path, errno));
    return succeed();
}

bool SerialPorts::flushOutput(int port)
{
    Port *p = openPort(port);
    if (!p)
        return false;
    // What a pseudo-terminal has taken is already with the peer, as if on the wire;
    // flushing it there would drop a print the peer has not read yet.
    if (p->pseudoTerminal)
        return succeed();
    if (::tcflush(p->fd, TCOFLUSH) != 0)
        return fail(SerialError::SetupFailed, describe("cannot flush the output of", p->path, errno));
    return succeed();
}

// Loops because the non-blocking descriptor may take part of the buffer at a time. The stall limit
// starts afresh after each accepted piece, so a long print on a slow line may take far longer than
// the limit in total. After a failure some bytes may already be out, and the caller is not told
// how many. Empty input succeeds without a write.
bool SerialPorts::send(int port, std::string_view bytes)
{
    Port *p = openPort(port);
    if (!p)
        return false;
    DeviceWait wait;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(p->fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            currentClock().written(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return fail(SerialError::WriteFailed, describe("cannot write to", p->path, errno));
        // Waited in slices, so that the window keeps painting meanwhile.
        pollfd out{p->fd, POLLOUT, 0};
        int rc = 0;
        // Ends early once poll reports the device ready or an error; rc stays 0 only when the
        // whole limit has passed.
        for (int waited = 0; waited < sendStallLimitMs; waited += Clock::SliceMs) {
            rc = ::poll(&out, 1, Clock::SliceMs);
            if (rc != 0)
                break;
            DeviceWait::tick();
        }
        // A signal is no device fault: the write is tried again, and if it still cannot proceed
        // the stall limit starts over.
        if (rc < 0 && errno == EINTR)
            continue;
        // poll also returns a positive count for a line in error or hung up, so the flags must be
        // checked as well as rc. A passed limit has no errno, hence the 0.
        if (rc <= 0 || (out.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return fail(SerialError::WriteFailed,
                        describe("the device takes no more bytes:", p->path, rc < 0 ? errno : 0));
    }
    return succeed();
}

// Waits for the first byte if the read mode asks for it, then drains what has arrived. Silence and
// failure can both give an empty string; lastError() tells them apart, being None for silence.
std::string SerialPorts::read(int port)
{
    Port *p = openPort(port);
    if (!p)
        return std::string();
    const bool waits = p->readMode == 2 && p->readValue > 0;
    // No byte within the time is a normal outcome, such as a device that does not answer, and so
    // clears the error.
    if (waits && !waitForDevice(p->fd, p->readValue)) {
        succeed();
        return std::string();
    }

    std::string received;
    int err = 0;
    char buffer[4096];
    // Reads until the queue is empty, not just one buffer: 5000 waiting bytes come as 4096 and
    // then 904. Both a 0 and EAGAIN mean nothing is left.
    for (;;) {
        const ssize_t n = ::read(p->fd, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            err = errno;
        break;
    }
    // Bytes read before an error are still returned, with ReadFailed set beside them.
    if (err) {
        fail(SerialError::ReadFailed, describe("cannot read from", p->path, err));
    } else if (waits && received.empty()) {
        // Ready, yet nothing to read: the far end has hung up.
        fail(SerialError::ReadFailed, describe("the line has hung up:", p->path, 0));
    } else {
        succeed();
        return received;
    }
    // A hung-up line is ready at once; still let the read time pass, so that a
    // caller polling for a reply does not spin.
    if (waits && received.empty())
        pauseForDevice(p->readValue);
    return received;
}

bool SerialPorts::close(int port)
{
    auto it = m_ports.find(port);
    if (it == m_ports.end())
        return fail(SerialError::NotOpen, "serial port " + std::to_string(port) + " is not open");
    // Linux releases the descriptor even when close reports an error.
    ::close(it->second.fd);
    // The read and send modes go with the entry, so a port opened again starts from the defaults.
    m_ports.erase(it);
    return succeed();
}

// Built on the first call and destroyed at normal program exit, when its destructor closes ports
// left open.
SerialPorts &serialPorts()
{
    static SerialPorts ports;
    return ports;
}

// These calls keep no state of their own; the reason for a false result is in
// serialPorts().lastError().
bool COM_OPEN(int port) { return serialPorts().open(port); }
bool COM_INIT(int port, long speed, char parity, int dataBits, int stopBits)
{
    return serialPorts().init(port, speed, parity, dataBits, stopBits);
}
bool COM_HARD(int port, bool on) { return serialPorts().setHardwareHandshake(port, on); }
bool COM_SOFT(int port, bool on) { return serialPorts().setSoftwareHandshake(port, on); }
bool COM_DTR(int port, bool on) { return serialPorts().setDtr(port, on); }
bool COM_RTS(int port, bool on) { return serialPorts().setRts(port, on); }
bool COM_READMODE(int port, int mode, int value) { return serialPorts().setReadMode(port, mode, value); }
bool COM_SENDMODE(int port, int mode) { return serialPorts().setSendMode(port, mode); }
// COM_FLUSH empties the receiving side and COM_SFLUSH the sending side; swapping them would
// discard output in place of stale replies.
bool COM_FLUSH(int port) { return serialPorts().flushInput(port); }
bool COM_SFLUSH(int port) { return serialPorts().flushOutput(port); }
bool COM_SEND(int port, std::string_view bytes) { return serialPorts().send(port, bytes); }
std::string COM_READ(int port) { return serialPorts().read(port); }
bool COM_CLOSE(int port) { return serialPorts().close(port); }

} // namespace kelvora::platform
