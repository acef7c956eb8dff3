#pragma once

// The serial port of a fiscal device: the port and its line as a serial
// driver keeps them, opening it with the driver's own set-up, closing it, and
// one read of it. A driver shows a failure in its own words.

#include "fiscal/fp_driver.h"

#include <functional>
#include <string>

namespace kelvora::drivers::framed {

// Error codes of opening and closing a port.
enum PortError {
    PortAlreadyOpen = 11,
    PortCannotOpen = 12,
    PortCannotInit = 13,
    PortNotOpen = 21,
    PortCannotClose = 22,
};

// The port and its line settings.
struct SerialLine
{
    int nCom = 1;
    long nBaud = 19200;
    char cParity = 'N';
    int nDataBits = 8;
    int nStop = 1;
    bool lHs = false; // RTS/CTS flow control
    bool lSs = false; // XON/XOFF flow control
    bool lDtr = false;
    bool lRts = false;
};

// The line's settings from defaults, then the port and speed of a driver's
// arguments where they are given (Init).
void resetLine(SerialLine &line, const SerialLine &defaults, const fiscal::FpArgs &args);
// The port and speed of a driver's arguments, where they are given, replace the
// line's (Create).
void takePortArgs(SerialLine &line, const fiscal::FpArgs &args);

// How the line is set up once the port is open.
struct PortSetup
{
    // lDtr and lRts are set; otherwise the modem lines stay as the port opened them.
    bool modemLines = false;
    // How long a read waits for the first byte.
    int readWaitMs = 100;
    // Bytes the line held before are discarded, in both directions.
    bool flush = true;
};

// Opens the port and sets up its line. error becomes 0, PortAlreadyOpen (while
// connected), PortCannotOpen, or PortCannotInit (the port is closed again); an
// error is shown through showError. connected becomes true when the port is open.
bool openPort(const SerialLine &line, const PortSetup &setup, bool &connected, int &error,
              const std::function<void()> &showError);

// Closes the port: error becomes 0, PortNotOpen (while not connected) or
// PortCannotClose, shown through showError; connected becomes false once closed.
bool closePort(int port, bool &connected, int &error, const std::function<void()> &showError);

// What has arrived on the port, possibly nothing. A read that did not wait (a
// port not open, a line that hung up) pauses as a waiting read would, so that
// a caller's reply loop never spins.
std::string readPort(int port);

// After an exchange that got no answer: reads and drops what still comes until
// the line has been quiet for quietMs, or limitMs have passed, so that a late
// reply is not taken for the next request's.
void drainPort(int port, int quietMs = 300, int limitMs = 3'000);

} // namespace kelvora::drivers::framed
