/*
 * Carries one request and reply over an IPv4 socket, turning POSIX and resolver errors into
 * Windows Sockets numbers. The calls share the descriptor m_fd, which is -1 while there is no
 * socket. The order is create(), optionally setOobInline(), connect(), sendAll(), shutdownSend()
 * if the peer waits for the end of the request, readAll() and close(). A failed connect() keeps
 * the socket, so close() must come before another create().
 */
#include "platform/tcp_client.h"

#include "platform/clock.h"
#include "platform/device_wait.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvora::platform {

// An unlisted value is offset by 10000, so it stays a nonzero failure: ENOSPC, 28 on Linux, gives
// 10028.
int wsaErrorOf(int e)
{
    switch (e) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    // EWOULDBLOCK is the same number on Linux, so a case of its own would not compile.
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case EPIPE: return 10054; // the peer has gone: Windows reports a reset
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    default: return 10000 + e;
    }
}

namespace {

// Must run straight after getaddrinfo, because for EAI_SYSTEM the real reason is in errno, which
// another call could overwrite. Codes not listed are reported as an unknown host.
int resolverError(int rc)
{
    switch (rc) {
    case EAI_NONAME: return WsaHostNotFound;
    case EAI_AGAIN: return WsaTryAgain;
    case EAI_FAIL: return WsaNoRecovery;
#ifdef EAI_NODATA
    case EAI_NODATA: return WsaNoData;
#endif
    case EAI_SYSTEM: return wsaErrorOf(errno);
    default: return WsaHostNotFound;
    }
}

bool setBlocking(int fd, bool blocking)
{
    // The flags are read first so that only O_NONBLOCK changes and the others survive.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    return ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

} // namespace

TcpClient::~TcpClient()
{
    // close() sets m_fd to -1, so a socket already released is not closed a second time.
    if (m_fd >= 0)
        ::close(m_fd);
}

int TcpClient::create()
{
    if (m_fd >= 0)
        return WsaInvalidArgument;
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return m_fd < 0 ? wsaErrorOf(errno) : 0;
}

bool TcpClient::setOobInline()
{
    const int on = 1;
    return m_fd >= 0 && ::setsockopt(m_fd, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on) == 0;
}

// Makes the socket non-blocking so that the wait for the connection can be limited, and leaves it
// so afterwards. That is why sendAll() has to deal with EAGAIN.
int TcpClient::connect(const std::string &host, int port, int limitMs)
{
    if (m_fd < 0)
        return wsaErrorOf(EBADF);
    if (port <= 0 || port > 65535)
        return WsaInvalidArgument;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0)
        return resolverError(rc);
    sockaddr_in address{};
    // The copy fits because the hints ask for AF_INET alone. The first address found is the one
    // tried.
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);

    if (!setBlocking(m_fd, false))
        return wsaErrorOf(errno);
    int error = 0;
    if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        // EINPROGRESS means that the attempt goes on in the background; any other error is final.
        if (errno != EINPROGRESS)
            return wsaErrorOf(errno);
        // The connect limit is real time: a fake clock never answers for the network.
        // Waited in slices, so that the window keeps painting meanwhile.
        DeviceWait wait;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            // Rounded up so that a remainder such as 0.4 ms counts as 1: rounding down would give
            // 0 and time out before the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return WsaTimedOut;
            pollfd p{m_fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left < Clock::SliceMs ? left : Clock::SliceMs));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return wsaErrorOf(errno);
            if (ready > 0)
                break;
            DeviceWait::tick();
        }
        // A writable socket means the attempt has ended, not that it succeeded; SO_ERROR holds the
        // outcome, such as ECONNREFUSED, which becomes 10061.
        socklen_t length = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return wsaErrorOf(errno);
        if (error != 0)
            return wsaErrorOf(error);
    }
    return 0;
}

int TcpClient::sendAll(std::string_view bytes)
{
    if (m_fd < 0)
        return wsaErrorOf(EBADF);
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE, reported as 10054;
        // otherwise SIGPIPE would by default end the program.
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{m_fd, POLLOUT, 0};
                if (::poll(&p, 1, 1000) < 0 && errno != EINTR)
                    return wsaErrorOf(errno);
                continue;
            }
            return wsaErrorOf(errno);
        }
        // send may take just part of the data, so the next round starts after the bytes already
        // accepted.
        done += static_cast<size_t>(n);
        currentClock().written(static_cast<size_t>(n));
    }
    return 0;
}

// Ends one direction only: readAll() can still receive the reply afterwards.
int TcpClient::shutdownSend()
{
    if (m_fd < 0)
        return wsaErrorOf(EBADF);
    return ::shutdown(m_fd, SHUT_WR) == 0 ? 0 : wsaErrorOf(errno);
}

// Adds to out without clearing it, so a caller reusing a string must empty it first. Success means
// that the peer closed its side; a peer that keeps the connection open ends in WsaTimedOut even
// after a full reply.
int TcpClient::readAll(std::string &out, int limitMs)
{
    if (m_fd < 0)
        return wsaErrorOf(EBADF);
    Clock &clock = currentClock();
    const Clock::TimePoint start = clock.now();
    DeviceWait wait;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return wsaErrorOf(errno);
        // The limit covers the whole call, not each wait: with 3000 ms given and 1200 passed, the
        // next wait gets 1800.
        const long long left = limitMs - clock.elapsedMs(start);
        if (left <= 0)
            return WsaTimedOut;
        // The result is not needed: the next recv finds data, the end or an error, and otherwise
        // the time left is worked out again.
        waitForDevice(m_fd, static_cast<int>(left));
    }
}

int TcpClient::close()
{
    if (m_fd < 0)
        return wsaErrorOf(EBADF);
    const int fd = m_fd;
    // Cleared before the close so that isOpen() is false whatever close returns; a second call
    // then gives 10009.
    m_fd = -1;
    return ::close(fd) == 0 ? 0 : wsaErrorOf(errno);
}

} // namespace kelvora::platform
