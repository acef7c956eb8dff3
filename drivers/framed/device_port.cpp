/*
 * Opens, closes, reads and drains a serial port on behalf of the device drivers. The connected
 * flag and the error code belong to the caller and are changed by reference, which lets a second
 * opening, or closing a port that is not open, be refused before the port is touched. Reading and
 * draining report no error.
 */
#include "drivers/framed/device_port.h"

#include "platform/clock.h"
#include "platform/device_wait.h"
#include "platform/serial_port.h"

#include <chrono>
#include <thread>

namespace kelvora::drivers::framed {

namespace com = kelvora::platform;

void resetLine(SerialLine &line, const SerialLine &defaults, const fiscal::FpArgs &args)
{
    line = defaults;
    takePortArgs(line, args);
}

void takePortArgs(SerialLine &line, const fiscal::FpArgs &args)
{
    if (!args.nPort.isNil())
        line.nCom = static_cast<int>(args.nPort.toInt());
    if (!args.nSpeed.isNil())
        line.nBaud = static_cast<long>(args.nSpeed.toInt());
}

bool openPort(const SerialLine &line, const PortSetup &setup, bool &connected, int &error,
              const std::function<void()> &showError)
{
    const int port = line.nCom;
    error = 0;
    if (connected) {
        error = PortAlreadyOpen;
    } else if (!com::COM_OPEN(port)) {
        error = PortCannotOpen;
    } else if (!com::COM_INIT(port, line.nBaud, line.cParity, line.nDataBits, line.nStop)) {
        // The port is open by now but connected is still false, so closePort would refuse it
        // later; it has to be released here.
        com::COM_CLOSE(port);
        error = PortCannotInit;
    } else {
        com::COM_HARD(port, line.lHs);
        com::COM_SOFT(port, line.lSs);
        if (setup.modemLines) {
            com::COM_DTR(port, line.lDtr);
            com::COM_RTS(port, line.lRts);
        }
        com::COM_READMODE(port, 2, setup.readWaitMs);
        com::COM_SENDMODE(port, 1);
        if (setup.flush) {
            com::COM_FLUSH(port);
            com::COM_SFLUSH(port);
        }
        connected = true;
    }
    if (error > 0)
        showError();
    return error == 0;
}

bool closePort(int port, bool &connected, int &error, const std::function<void()> &showError)
{
    // A failed close leaves connected true, so closing can be tried again.
    error = 0;
    if (!connected)
        error = PortNotOpen;
    else if (com::COM_CLOSE(port))
        connected = false;
    else
        error = PortCannotClose;
    if (error > 0)
        showError();
    return error == 0;
}

std::string readPort(int port)
{
    platform::Clock &clock = platform::currentClock();
    const auto before = clock.now();
    std::string bytes = com::COM_READ(port);
    // If the clock moved, the read has already waited and no pause is added.
    if (bytes.empty() && clock.now() == before) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        platform::pauseForDevice(100);
    }
    return bytes;
}

void drainPort(int port, int quietMs, int limitMs)
{
    platform::Clock &clock = platform::currentClock();
    const auto start = clock.now();
    auto lastByte = start;
    // Each arrival restarts the quiet time but not the limit: with 300 and 3000, a line that sends
    // every 200 ms is given up after about 3000 ms.
    while (clock.elapsedMs(lastByte) < quietMs && clock.elapsedMs(start) < limitMs) {
        if (!readPort(port).empty())
            lastByte = clock.now();
    }
}

} // namespace kelvora::drivers::framed
