/*
 * Reads, writes, copies and deletes whole files through POSIX calls, and hands out temporary files
 * in a folder closed to other users. Failures come back as false or an empty string, and
 * descriptors are closed on the error paths too. The loops that move data accept short reads and
 * writes and repeat a call that a signal interrupted. A temporary file depends on a chain of
 * checks: its folder is found or made, tested for owner and mode, and only then is the file
 * created in it.
 */
#include "core/file_utils.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora {

// An empty result stands both for an empty file and for a failure, so a caller that must tell them
// apart has to check separately.
std::string FILELOAD(const std::string &name)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    std::string text;
    struct stat info {};
    // The size only saves reallocations. The loop below reads until end of file, so a size that is
    // 0 or changes meanwhile does no harm.
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        text.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            // A read error drops what was already collected, so a truncated text is not taken for
            // the whole file.
            text.clear();
            break;
        }
    }
    ::close(fd);
    return text;
}

bool FILESAVE(const std::string &name, std::string_view text)
{
    // The old content is gone as soon as the open succeeds. A write that fails later leaves a
    // partial file, unlike FILECOPY, which keeps the target until the copy is complete.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool written = true;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            written = false;
            break;
        }
        // A write may take fewer bytes than offered; the next round continues behind them.
        done += static_cast<size_t>(n);
    }
    // Some file systems report a delayed write error only at close, so its result counts as well.
    if (::close(fd) != 0)
        written = false;
    return written;
}

bool FILEDELETE(const std::string &name)
{
    return ::unlink(name.c_str()) == 0;
}

bool FILECOPY(const std::string &source, const std::string &target)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info {};
    // Only regular files are copied; a folder or a pipe is refused before anything is created.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return false;
    }
    // For "out/a.txt" the passing name is "out/.~a.txt.part"; without a slash it is
    // ".~a.txt.part". Staying in the target's folder keeps both names on one file system, which
    // rename needs.
    const size_t slash = target.rfind('/');
    const std::string passing = target.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".~"
                                + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".part";
    const int out = ::open(passing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            // An interrupted read leaves ok true and is repeated; any other error ends the loop
            // through its condition.
            ok = errno == EINTR;
            continue;
        }
        ssize_t done = 0;
        while (ok && done < n) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            if (ok)
                done += w;
        }
    }
    ::close(in);
    if (::close(out) != 0)
        ok = false;
    // Renaming comes after the close, so an error reported there still keeps the old target in
    // place.
    if (ok && ::rename(passing.c_str(), target.c_str()) != 0)
        ok = false;
    if (!ok)
        ::unlink(passing.c_str());
    return ok;
}

bool FILEEXISTS(const std::string &name)
{
    struct stat info {};
    // stat follows links, so a link counts by what it points to and a dangling one does not exist.
    return ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool MAKEDIR(const std::string &path)
{
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    // EEXIST also arises when a plain file has the name, so the folder itself is checked.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string osPath(std::string_view path)
{
    std::string out(path);
    for (char &c : out) {
        if (c == '\\')
            c = '/';
    }
    return out;
}

namespace {

// A folder that only this user can enter: ours, a real folder (not a link), no access
// for group or others.
bool isPrivateFolder(const std::string &path)
{
    struct stat info {};
    // lstat looks at the link itself, so a link to a folder fails the folder test below.
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

std::string makePrivateFolder(const std::string &path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    // An existing folder passes mkdir's EEXIST, so ownership and mode are checked in either case.
    return isPrivateFolder(path) ? path : std::string();
}

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

std::string privateTempFolder()
{
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime.front() == '/' && isPrivateFolder(runtime)) {
        const std::string folder = makePrivateFolder(runtime + "/kelvora");
        if (!folder.empty())
            return folder;
    }
    std::string base = environment("TMPDIR");
    if (base.empty() || base.front() != '/')
        base = "/tmp";
    // The user id in the name keeps users who share /tmp apart: id 1000 gets /tmp/kelvora-1000.
    return makePrivateFolder(base + "/kelvora-" + std::to_string(::geteuid()));
}

std::string createTempFile(std::string_view prefix, std::string_view suffix)
{
    const std::string folder = privateTempFolder();
    // A slash in either part would move the file out of the private folder.
    if (folder.empty() || prefix.find('/') != std::string_view::npos
        || suffix.find('/') != std::string_view::npos)
        return std::string();
    std::string path = folder + "/" + std::string(prefix) + "XXXXXX" + std::string(suffix);
    // mkstemps opens with O_CREAT | O_EXCL and mode 0600.
    const int fd = ::mkstemps(path.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        return std::string();
    ::close(fd);
    return path;
}

} // namespace kelvora
