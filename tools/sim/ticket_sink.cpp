// Stands in for a ticket printer: takes bytes from a pseudo-terminal (a serial port)
// or from a file or FIFO (a parallel port) and records every byte, unchanged, in an
// output file, until it is interrupted (SIGINT, SIGTERM).
//
//   ticket_sink --out FILE [--pty]      prints the pseudo-terminal's path on stdout;
//                                       point KELVORA_COM<n> at it
//   ticket_sink --out FILE --in PATH    PATH is a FIFO (made when missing; point
//                                       KELVORA_LPT<n> at it) or a file read once
//   --append                            adds to FILE instead of starting it empty
//
// Bytes reach FILE as soon as they arrive, so a test can wait for its size.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

int usage()
{
    std::fprintf(stderr, "usage: ticket_sink --out FILE [--pty | --in PATH] [--append]\n");
    return 2;
}

// Reports a failed system call; -1 for the caller to hand on.
int failure(const char *what, const std::string &path)
{
    std::fprintf(stderr, "ticket_sink: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    return -1;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies what can be read now; false when the source has ended or failed.
bool drain(int in, int out)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n > 0) {
            if (!writeAll(out, buffer, static_cast<size_t>(n)))
                return false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
}

// Records until a stop is requested or the source ends.
void record(int in, int out)
{
    while (!stopRequested) {
        pollfd p{in, POLLIN, 0};
        const int rc = ::poll(&p, 1, 100);
        if (rc < 0 && errno != EINTR)
            break;
        if (rc > 0 && !drain(in, out))
            return;
    }
    drain(in, out);
}

int openPty(int *slave)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return failure("cannot make", "a pseudo-terminal");
    const char *name = ::ptsname(master);
    if (!name)
        return failure("cannot name", "the pseudo-terminal");
    const std::string path = name;
    // Holding the slave open keeps the terminal alive while the program under test
    // opens and closes the port for every print.
    *slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (*slave < 0)
        return failure("cannot open", path);
    termios tio{};
    if (::tcgetattr(*slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(*slave, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    return master;
}

int openInput(const std::string &path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT || ::mkfifo(path.c_str(), 0644) != 0)
            return failure("cannot make the FIFO", path);
        st.st_mode = S_IFIFO;
    }
    // A FIFO is opened for writing too, so that it does not end when a writer closes.
    const int flags = S_ISFIFO(st.st_mode) ? O_RDWR | O_NONBLOCK : O_RDONLY | O_NONBLOCK;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return failure("cannot open", path);
    return fd;
}

} // namespace

int main(int argc, char **argv)
{
    std::string outPath;
    std::string inPath;
    bool usePty = false;
    bool append = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc)
            outPath = argv[++i];
        else if (arg == "--in" && i + 1 < argc)
            inPath = argv[++i];
        else if (arg == "--pty")
            usePty = true;
        else if (arg == "--append")
            append = true;
        else
            return usage();
    }
    if (outPath.empty() || (usePty && !inPath.empty()))
        return usage();

    struct sigaction action{};
    action.sa_handler = requestStop;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
    if (out < 0) {
        failure("cannot write", outPath);
        return 1;
    }

    int slave = -1;
    const int in = inPath.empty() ? openPty(&slave) : openInput(inPath);
    if (in < 0)
        return 1;

    struct stat st{};
    const bool plainFile = !inPath.empty() && ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    if (plainFile)
        drain(in, out);
    else
        record(in, out);

    ::close(in);
    if (slave >= 0)
        ::close(slave);
    return ::close(out) == 0 ? 0 : 1;
}
