#pragma once

#include <map>
#include <string>
#include <string_view>

namespace kelvora::platform {

enum class SerialError {
    None,
    BadPortNumber,    // a port number below 1
    CannotOpen,       // the device is missing or refuses to open
    NotATerminal,     // the path is not a serial device or pseudo-terminal
    AlreadyOpen,
    NotOpen,
    BadSpeed,         // a speed the line cannot run at
    BadLineSettings,  // parity, data bits or stop bits out of range
    SetupFailed,      // the device refused the settings
    WriteFailed,
    ReadFailed,
};

// Device of serial port n (1 is the first port): the path in the environment variable
// KELVORA_COM<n>, else /dev/ttyS<n-1>. Empty for a port number below 1.
std::string comDevicePath(int port);

// The serial ports of the program, by number, as the fiscal drivers and ticket printers
// use them: open, set up, send whole buffers, read what has arrived, close.
// Lines always run in raw mode: every byte passes unchanged in both directions.
// Results are true/false (or the bytes read); the reason of the last failure is kept
// in lastError()/lastErrorMessage(). Meant for one thread (the GUI thread).
class SerialPorts
{
public:
    SerialPorts();
    ~SerialPorts(); // closes the ports still open
    SerialPorts(const SerialPorts &) = delete;
    SerialPorts &operator=(const SerialPorts &) = delete;

    bool open(int port);
    // Speed in baud; parity 'N', 'E' or 'O'; 5 to 8 data bits; 1 or 2 stop bits.
    bool init(int port, long speed, char parity, int dataBits, int stopBits);
    // RTS/CTS flow control.
    bool setHardwareHandshake(int port, bool on);
    // XON/XOFF flow control.
    bool setSoftwareHandshake(int port, bool on);
    // Modem lines; a device without them (a pseudo-terminal) is not an error.
    bool setDtr(int port, bool on);
    bool setRts(int port, bool on);
    // Mode 2: read() waits up to value milliseconds for the first byte. Any other mode:
    // read() returns at once. A newly opened port reads at once.
    bool setReadMode(int port, int mode, int value);
    // Every send writes the whole buffer before it returns; the mode is only kept.
    bool setSendMode(int port, int mode);
    // Discards bytes received and not yet read (before a request, so that a late
    // reply is never taken for the answer to the next one).
    bool flushInput(int port);
    // Discards bytes written and not yet sent (on a pseudo-terminal, nothing: what it
    // took is already with the peer).
    bool flushOutput(int port);
    // Writes all of bytes.
    bool send(int port, std::string_view bytes);
    // The bytes received since the last read, possibly none.
    std::string read(int port);
    bool close(int port);

    bool isOpen(int port) const;
    SerialError lastError() const { return m_error; }
    const std::string &lastErrorMessage() const { return m_errorMessage; }

private:
    struct Port
    {
        int fd = -1;
        std::string path;
        int readMode = 0;
        int readValue = 0;
        int sendMode = 0;
        bool pseudoTerminal = false;
    };

    Port *openPort(int port);
    bool fail(SerialError error, const std::string &message);
    bool succeed();
    bool setModemLine(int port, int line, bool on);

    std::map<int, Port> m_ports;
    SerialError m_error = SerialError::None;
    std::string m_errorMessage;
};

// The program's serial ports.
SerialPorts &serialPorts();

// The tools library's serial calls, on the program's serial ports, port number first.
// COM_OPEN takes the port alone: the buffer sizes and the mode argument of the tools
// library mean nothing here. COM_READMODE(port, 2, 100) makes COM_READ wait up to
// 100 ms for the first byte.
bool COM_OPEN(int port);
bool COM_INIT(int port, long speed, char parity, int dataBits, int stopBits);
bool COM_HARD(int port, bool on);
bool COM_SOFT(int port, bool on);
bool COM_DTR(int port, bool on);
bool COM_RTS(int port, bool on);
bool COM_READMODE(int port, int mode, int value);
bool COM_SENDMODE(int port, int mode);
bool COM_FLUSH(int port);
bool COM_SFLUSH(int port);
bool COM_SEND(int port, std::string_view bytes);
std::string COM_READ(int port);
bool COM_CLOSE(int port);

} // namespace kelvora::platform
