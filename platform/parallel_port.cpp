/*
 * Sends bytes to a parallel port through a plain file descriptor. The copy functions narrow down
 * to lptWrite: copyFileToDevice turns a device name into a port number, lptCopyFile loads the file
 * into memory, and lptWrite opens the port's path and writes everything. Failures return false
 * through setError, which fills the caller's message if there is one.
 */
#include "platform/parallel_port.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace kelvora::platform {

namespace {

bool setError(std::string *errorMessage, const std::string &text)
{
    if (errorMessage)
        *errorMessage = text;
    return false;
}

std::string withErrno(const std::string &text, int err)
{
    return text + ": " + std::strerror(err);
}

// Always stores the variable's name in name, which must not be null. A variable set to an empty
// string counts as unset.
const char *lptVariable(int port, std::string *name)
{
    *name = "KELVORA_LPT" + std::to_string(port);
    const char *path = std::getenv(name->c_str());
    return path && *path ? path : nullptr;
}

} // namespace

std::string lptDevicePath(int port)
{
    if (port < 1)
        return std::string();
    std::string variable;
    if (const char *path = lptVariable(port, &variable))
        return path;
    return "/dev/lp" + std::to_string(port - 1);
}

bool lptWrite(int port, std::string_view bytes, std::string *errorMessage)
{
    if (port < 1)
        return setError(errorMessage, "no parallel port " + std::to_string(port));
    std::string variable;
    const bool mapped = lptVariable(port, &variable) != nullptr;
    const std::string path = lptDevicePath(port);

    int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
    // Only a mapped path may be created; a missing default device has to fail here instead of
    // becoming an ordinary file under /dev.
    if (mapped)
        flags |= O_CREAT | O_APPEND;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0)
        return setError(errorMessage, withErrno("cannot open " + path, errno));

    size_t done = 0;
    // write may take only part of the bytes, so the loop goes on from done; a call interrupted by
    // a signal is repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // errno is saved before close can change it. A write that returns 0 sets no errno, so
            // it is reported as EIO.
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            return setError(errorMessage, withErrno("cannot write to " + path, err));
        }
    }
    // An error held back from an earlier write may show up only at close, so it counts as a failed
    // write.
    if (::close(fd) != 0 && errno != EINTR)
        return setError(errorMessage, withErrno("cannot write to " + path, errno));
    return true;
}

bool lptCopyFile(const std::string &filePath, int port, std::string *errorMessage)
{
    std::ifstream in(filePath, std::ios::binary);
    if (!in)
        return setError(errorMessage, "cannot read " + filePath);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return setError(errorMessage, "cannot read " + filePath);
    return lptWrite(port, bytes, errorMessage);
}

bool copyFileToDevice(const std::string &filePath, const std::string &deviceName,
                      std::string *errorMessage)
{
    const std::string refused = "no such device: " + deviceName;
    // One to three digits after "LPT" keep the number at 999 or less, so it cannot overflow.
    // "LPT0" passes this function and is refused by lptWrite.
    if (deviceName.size() < 4 || deviceName.size() > 6)
        return setError(errorMessage, refused);
    for (int i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(deviceName[i])) != "LPT"[i])
            return setError(errorMessage, refused);
    }
    int port = 0;
    for (size_t i = 3; i < deviceName.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(deviceName[i])))
            return setError(errorMessage, refused);
        // For "LPT12" port goes from 0 to 1, then to 1 * 10 + 2 = 12.
        port = port * 10 + (deviceName[i] - '0');
    }
    return lptCopyFile(filePath, port, errorMessage);
}

} // namespace kelvora::platform
