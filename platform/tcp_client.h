#pragma once

// A TCP client connection on POSIX sockets for the devices reached over the
// network. Every failure is given as a Windows Sockets error number (10061 for a
// refused connection, 10060 for a time limit passed), the numbering the device
// error tables use; 0 means success. Every wait is bounded: connecting by the
// limit given to connect(), reading a reply by the limit given to readAll(),
// measured on the installed clock (platform/clock.h).

#include <string>
#include <string_view>

namespace kelvora::platform {

// Windows Sockets numbers used by name.
enum WsaError {
    WsaNone = 0,
    WsaInvalidArgument = 10022,  // WSAEINVAL
    WsaNotConnected = 10057,     // WSAENOTCONN
    WsaTimedOut = 10060,         // WSAETIMEDOUT
    WsaConnectionRefused = 10061, // WSAECONNREFUSED
    WsaHostNotFound = 11001,     // WSAHOST_NOT_FOUND
    WsaTryAgain = 11002,         // WSATRY_AGAIN
    WsaNoRecovery = 11003,       // WSANO_RECOVERY
    WsaNoData = 11004,           // WSANO_DATA
};

// The Windows Sockets number of a POSIX errno value; 10000 + the value for one
// without a counterpart.
int wsaErrorOf(int posixError);

class TcpClient
{
public:
    TcpClient() = default;
    ~TcpClient(); // releases the socket
    TcpClient(const TcpClient &) = delete;
    TcpClient &operator=(const TcpClient &) = delete;

    // A new IPv4 stream socket; replaces nothing (an open socket is an error).
    int create();
    // SO_OOBINLINE: urgent data stays in the stream.
    bool setOobInline();
    // Resolves host (a name or a dotted address) and connects within limitMs.
    int connect(const std::string &host, int port, int limitMs);
    // Writes all of bytes.
    int sendAll(std::string_view bytes);
    // Ends the sending side: the peer reads the end of the request.
    int shutdownSend();
    // Appends everything the peer sends until it closes its side. A limit that
    // passes first gives 10060 (what came so far stays in out).
    int readAll(std::string &out, int limitMs);
    // Releases the socket; the handle is given up also when close reports an
    // error, so a failed close never leaves a dead socket behind.
    int close();

    bool isOpen() const { return m_fd >= 0; }
    int handle() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace kelvora::platform
