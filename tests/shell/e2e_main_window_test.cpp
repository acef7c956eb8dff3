// The built program on a real X display (Xvfb): it shows the main window on the demo
// database and ends with "Izlaz"; with a database it cannot reach it says so and ends.
// Screenshots go to the build tree next to this test program.

#include "shell/regional_settings.h"
#include "shell_test_support.h"
#include "support/test_database.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace kelvora;
using kelvora::test::EnvVar;
using kelvora::test::TempFolder;
using kelvora::test::TestDatabase;

namespace {

namespace fs = std::filesystem;

fs::path testProgramFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

bool onPath(const char *program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a program with the environment of this process and the given changes.
pid_t spawn(const std::vector<std::string> &args, const std::map<std::string, std::string> &changes,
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

// The exit status once the process has ended, or nothing when it runs longer.
std::optional<int> waitForExit(pid_t pid, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    if (!waitForExit(pid, 3000)) {
        ::kill(pid, SIGKILL);
        waitForExit(pid, 3000);
    }
}

// Runs a shell command; its output without the last line break, or nothing when it failed.
std::optional<std::string> run(const std::string &command)
{
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    if (::pclose(pipe) != 0)
        return std::nullopt;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// An X server of the test's own.
class XDisplay
{
public:
    XDisplay()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten",
                       "tcp"},
                      {});
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        std::string number;
        while (::poll(&p, 1, 10000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty())
            m_name = ":" + number;
    }
    ~XDisplay() { stop(m_pid); }
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    bool ready() const { return !m_name.empty(); }
    const std::string &name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

struct WindowGeometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

class ProgramOnXTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool", "import"}) {
            if (!onPath(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
        program = testProgramFolder().parent_path() / "kelvora";
        ASSERT_TRUE(fs::exists(program)) << program;
        display = std::make_unique<XDisplay>();
        ASSERT_TRUE(display->ready()) << "Xvfb did not start";
        displayVar = std::make_unique<EnvVar>("DISPLAY", display->name());
        // The regional values as the program wants them, so that it asks nothing.
        EnvVar registryDir("KELVORA_REGISTRY_DIR", registry.path().string());
        writeRegionalSettings();
    }
    void TearDown() override
    {
        stop(pid);
        displayVar.reset();
        display.reset();
    }

    void start(const std::string &connection)
    {
        std::ofstream(folder.file("kelvora.conf")) << connection << "\n";
        pid = spawn({program.string()},
                    {{"DISPLAY", display->name()},
                     {"QT_QPA_PLATFORM", "xcb"},
                     {"KELVORA_CONF", folder.file("kelvora.conf")},
                     {"KELVORA_REGISTRY_DIR", registry.path().string()}},
                    folder.file("kelvora.log"));
        ASSERT_GT(pid, 0);
    }

    // The window whose title matches, once it is shown.
    std::string waitForWindow(const std::string &titlePattern)
    {
        const auto id = run("timeout 30 xdotool search --sync --onlyvisible --name '" + titlePattern + "' | head -1");
        return id.value_or("");
    }

    WindowGeometry geometry(const std::string &window)
    {
        WindowGeometry g;
        const auto text = run("xdotool getwindowgeometry --shell " + window);
        if (!text)
            return g;
        std::istringstream lines(*text);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t eq = line.find('=');
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X")
                g.x = value;
            else if (key == "Y")
                g.y = value;
            else if (key == "WIDTH")
                g.width = value;
            else if (key == "HEIGHT")
                g.height = value;
        }
        return g;
    }

    QImage screenshot(const std::string &name)
    {
        const fs::path file = testProgramFolder() / name;
        EXPECT_TRUE(run("import -window root " + file.string()).has_value());
        return QImage(QString::fromStdString(file.string()));
    }

    std::string log() { return kelvora::test::readFile(folder.file("kelvora.log")); }

    TempFolder folder;
    TempFolder registry;
    fs::path program;
    std::unique_ptr<XDisplay> display;
    std::unique_ptr<EnvVar> displayVar;
    pid_t pid = -1;
};

bool near(QRgb pixel, QColor wanted, int tolerance = 24)
{
    return std::abs(qRed(pixel) - wanted.red()) <= tolerance && std::abs(qGreen(pixel) - wanted.green()) <= tolerance
           && std::abs(qBlue(pixel) - wanted.blue()) <= tolerance;
}

} // namespace

TEST_F(ProgramOnXTest, ShowsTheMainWindowAndEndsWithIzlaz)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db("kelvora_demo");
    ASSERT_TRUE(db.created());
    // As the program's own role, as ./run.sh starts it.
    start(db.conninfo("tovik"));

    const std::string window = waitForWindow("^Zentaro");
    ASSERT_FALSE(window.empty()) << "no main window; the program wrote:\n" << log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // let it paint
    const WindowGeometry g = geometry(window);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);

    const QImage shot = screenshot("e2e_main_window.png");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(1024, 768));
    // Points of the window, from its upper-left corner: the white window between the
    // picture and the buttons, the picture's blue sky, the face of "Izlaz".
    const auto at = [&](int x, int y) { return shot.pixel(g.x + x, g.y + y); };
    EXPECT_TRUE(near(at(506, 240), QColor(255, 255, 255))) << std::hex << at(506, 240);
    EXPECT_TRUE(near(at(250, 80), QColor(22, 58, 104), 40)) << std::hex << at(250, 80);
    EXPECT_TRUE(near(at(530, 465), QColor(224, 224, 224), 30)) << std::hex << at(530, 465);

    // "Izlaz": 100 x 100 at 516, 4 from the lower-left corner.
    ASSERT_TRUE(run("xdotool mousemove --window " + window + " 566 426 click 1").has_value());
    const std::optional<int> status = waitForExit(pid, 15000);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    pid = -1;
    EXPECT_EQ(*status, 0) << log();

    // Its session is gone from the server.
    std::string sessions;
    for (int i = 0; i < 50; ++i) {
        sessions = db.query("select count(*) from pg_stat_activity where datname=current_database()"
                            " and pid <> pg_backend_pid();");
        if (sessions == "0")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(sessions, "0");
}

TEST_F(ProgramOnXTest, AnUnreachableDatabaseIsToldAndEndsTheProgram)
{
    start("host=/nonexistent/kelvora port=1 dbname=kasa connect_timeout=2");

    const std::string box = waitForWindow("^Paznja$");
    ASSERT_FALSE(box.empty()) << "no message box; the program wrote:\n" << log();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(screenshot("e2e_no_database.png").isNull());
    EXPECT_FALSE(waitForExit(pid, 200).has_value()) << "the program waits for the box to be closed";

    ASSERT_TRUE(run("xdotool windowfocus --sync " + box + " key Return").has_value());
    const std::optional<int> status = waitForExit(pid, 15000);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    pid = -1;
    EXPECT_EQ(*status, 1);
    EXPECT_TRUE(run("xdotool search --onlyvisible --name '^Zentaro'") == std::nullopt) << "no main window";
}
