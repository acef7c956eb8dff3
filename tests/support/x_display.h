#pragma once

// Child processes of a test, and an X server (Xvfb) of the test's own to run them on.

#include <QSize>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kelvora::test {

// Starts a program with the environment of this process and the given changes; its
// output and errors go to outputFile.
inline pid_t spawn(const std::vector<std::string> &args, const std::map<std::string, std::string> &changes,
                   const std::string &outputFile = "/dev/null")
{
    std::map<std::string, std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto &[name, value] : changes)
        env[name] = value;
    std::vector<std::string> envText;
    for (const auto &[name, value] : env)
        envText.push_back(name + "=" + value);
    std::vector<char *> envp;
    for (std::string &e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText = args;
    std::vector<char *> argv;
    for (std::string &a : argText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status once the process has ended (128 + the signal when a signal ended
// it), or nothing when it runs longer than timeoutMs.
inline std::optional<int> waitForExit(pid_t pid, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 || std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    if (!waitForExit(pid, 3000)) {
        ::kill(pid, SIGKILL);
        waitForExit(pid, 3000);
    }
}

// An X server of the test's own. Xvfb keeps no lock of its display here: only the
// kernel refusing a second listener on the same socket name keeps two servers apart,
// and not every sandbox does that, so two tests side by side could both be handed
// ":0" and one lose its server under its program. The test therefore claims the
// display number itself with a lock file held as long as the server runs; the kernel
// drops the lock with the process, so a killed test leaves nothing stale behind.
class XDisplay
{
public:
    explicit XDisplay(QSize screen = QSize(1024, 768))
    {
        std::error_code error;
        const std::filesystem::path locks = std::filesystem::temp_directory_path() / "kelvora-x-displays";
        std::filesystem::create_directories(locks, error);
        std::filesystem::permissions(locks, std::filesystem::perms::all | std::filesystem::perms::sticky_bit,
                                     error);
        // Numbers from 20 up, starting at a different one in each test process so that
        // tests side by side seldom try the same one.
        const int span = 400;
        const int first = int(::getpid()) % span;
        for (int i = 0; i < span && m_name.empty(); ++i) {
            const int number = 20 + (first + i) % span;
            const std::string lockFile = (locks / std::to_string(number)).string();
            const int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (lock < 0)
                continue;
            if (::flock(lock, LOCK_EX | LOCK_NB) == 0 && startServer(number, screen)) {
                m_lock = lock;
                m_name = ":" + std::to_string(number);
            } else {
                ::close(lock);
            }
        }
    }
    ~XDisplay()
    {
        stop(m_pid);
        if (m_lock >= 0)
            ::close(m_lock);
    }
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    bool ready() const { return !m_name.empty(); }
    const std::string &name() const { return m_name; }

private:
    // Starts Xvfb on the display; true once it says it is ready. A display taken by a
    // server that is not ours makes it give up.
    bool startServer(int number, QSize screen)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        // Only the writing end goes to the server, through -displayfd.
        const int writeEnd = ::fcntl(fds[1], F_DUPFD, 3);
        ::close(fds[1]);
        const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24";
        // Without -noreset the server resets whenever its last client leaves, and a
        // program started in that moment cannot connect.
        m_pid = spawn({"Xvfb", ":" + std::to_string(number), "-displayfd", std::to_string(writeEnd), "-screen",
                       "0", size, "-nolisten", "tcp", "-noreset"},
                      {});
        ::close(writeEnd);
        pollfd p{fds[0], POLLIN, 0};
        std::string said;
        while (::poll(&p, 1, 10000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            said += c;
        }
        ::close(fds[0]);
        if (said == std::to_string(number))
            return true;
        stop(m_pid);
        m_pid = -1;
        return false;
    }

    pid_t m_pid = -1;
    int m_lock = -1;
    std::string m_name;
};

} // namespace kelvora::test
