#pragma once

// The built kelvora program on an X server of the test's own (Xvfb), driven as a user
// drives it: windows found by their titles, clicks and keys sent with xdotool, the
// screen taken with ImageMagick's import. Every wait has a time limit and gives up at
// once when the program has ended, so a hung or crashed program fails the test
// instead of hanging the run. Screenshots go to the build tree next to the test program.
//
// There is no window manager on the server unless the test starts one: windows have
// no frames, and a window's geometry is its drawing area.

#include "shell/regional_settings.h"
#include "support/test_env.h"
#include "support/x_display.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvora::test {

// The folder of the running test program (the build tree's tests/ folder); the
// program under test is in the folder above it.
inline std::filesystem::path testProgramFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

inline bool onPath(const char *program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its output without the last line break, or nothing when it failed.
inline std::optional<std::string> run(const std::string &command)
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

// Waits until the condition holds, checking every 50 ms; false after timeoutMs.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

struct WindowGeometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

// Whether a pixel is within tolerance of a colour in each of its three components.
inline bool near(QRgb pixel, QColor wanted, int tolerance = 24)
{
    return std::abs(qRed(pixel) - wanted.red()) <= tolerance && std::abs(qGreen(pixel) - wanted.green()) <= tolerance
           && std::abs(qBlue(pixel) - wanted.blue()) <= tolerance;
}

// Whether every pixel of the image is alike (true for no image).
inline bool oneColour(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
        }
    }
    return true;
}

// Whether two pictures of one window differ at most in a text cursor's few pixels: a
// blinking cursor would otherwise keep a window that is painted from ever counting as
// settled when the pictures are taken at the pace of a busy machine.
inline bool sameButForACursor(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return false;
    constexpr int CursorPixels = 64;
    int differ = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y) && ++differ > CursorPixels)
                return false;
        }
    }
    return true;
}

// A test that runs the built kelvora on an X server of its own. The fixture writes
// the regional settings the program wants into a private registry, so that it asks
// nothing about them; start() runs the program with a settings file of its own.
class ProgramOnX : public ::testing::Test
{
protected:
    explicit ProgramOnX(QSize screen = QSize(1024, 768)) : m_screen(screen) {}

    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool", "import"}) {
            if (!onPath(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
        program = testProgramFolder().parent_path() / "kelvora";
        ASSERT_TRUE(std::filesystem::exists(program)) << program;
        display = std::make_unique<XDisplay>(m_screen);
        ASSERT_TRUE(display->ready()) << "Xvfb did not start";
        displayVar = std::make_unique<EnvVar>("DISPLAY", display->name());
        EnvVar registryDir("KELVORA_REGISTRY_DIR", registry.path().string());
        writeRegionalSettings();
    }
    void TearDown() override
    {
        stop(pid);
        pid = -1;
        displayVar.reset();
        display.reset();
    }

    // Starts the program on the database of the connection text, with further
    // environment variables.
    void start(const std::string &connection, const std::map<std::string, std::string> &environment = {})
    {
        startCommand({program.string()}, connection, environment);
    }

    // The same, through a command that starts the program (a session script).
    void startCommand(const std::vector<std::string> &command, const std::string &connection,
                      const std::map<std::string, std::string> &environment = {})
    {
        std::ofstream(folder.file("kelvora.conf")) << connection << "\n";
        std::map<std::string, std::string> env = {{"DISPLAY", display->name()},
                                                  {"QT_QPA_PLATFORM", "xcb"},
                                                  {"KELVORA_CONF", folder.file("kelvora.conf")},
                                                  {"KELVORA_REGISTRY_DIR", registry.path().string()}};
        for (const auto &[name, value] : environment)
            env[name] = value;
        exitStatus.reset();
        pid = spawn(command, env, folder.file("kelvora.log"));
        ASSERT_GT(pid, 0);
    }

    // True while the program runs; once it has ended, exitStatus holds its status.
    bool running()
    {
        if (pid <= 0)
            return false;
        if (const std::optional<int> status = waitForExit(pid, 0)) {
            exitStatus = status;
            pid = -1;
            return false;
        }
        return true;
    }

    // The exit status once the program has ended within timeoutMs.
    std::optional<int> waitForProgramExit(int timeoutMs)
    {
        waitUntil([this] { return !running(); }, timeoutMs);
        return exitStatus;
    }

    // Waits, as long as the program runs, until the condition holds.
    bool waitWhileRunning(const std::function<bool()> &condition, int timeoutMs)
    {
        bool held = false;
        waitUntil(
            [&] {
                held = condition();
                return held || !running();
            },
            timeoutMs);
        return held;
    }

    // The shown windows whose titles match the extended regular expression (no
    // single quote in it), in the order xdotool lists them.
    std::vector<std::string> visibleWindows(const std::string &titlePattern)
    {
        std::vector<std::string> ids;
        const std::optional<std::string> text = run("xdotool search --onlyvisible --name '" + titlePattern + "'");
        std::istringstream lines(text.value_or(""));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty())
                ids.push_back(line);
        }
        return ids;
    }

    // The window whose title matches, once it is shown; "" after timeoutMs.
    std::string waitForWindow(const std::string &titlePattern, int timeoutMs = 15000)
    {
        std::string window;
        waitWhileRunning(
            [&] {
                const std::vector<std::string> ids = visibleWindows(titlePattern);
                window = ids.empty() ? std::string() : ids.front();
                return !window.empty();
            },
            timeoutMs);
        return window;
    }

    // True once no shown window's title matches.
    bool waitForWindowGone(const std::string &titlePattern, int timeoutMs = 15000)
    {
        return waitUntil([&] { return visibleWindows(titlePattern).empty(); }, timeoutMs);
    }

    // True once the window has the keyboard focus, so that typed keys reach it.
    bool waitForFocus(const std::string &window, int timeoutMs = 15000)
    {
        return waitWhileRunning([&] { return run("xdotool getwindowfocus").value_or("") == window; }, timeoutMs);
    }

    // The titles and places of every shown window, for failure messages.
    std::string windowList()
    {
        std::string list;
        for (const std::string &id : visibleWindows(".")) {
            const WindowGeometry g = geometry(id);
            list += "  " + id + " \"" + run("xdotool getwindowname " + id).value_or("?") + "\" at "
                    + std::to_string(g.x) + "," + std::to_string(g.y) + " " + std::to_string(g.width) + "x"
                    + std::to_string(g.height) + "\n";
        }
        return "shown windows:\n" + list + "focus: " + run("xdotool getwindowfocus").value_or("none")
               + "\nthe program wrote:\n" + log();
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
            if (eq == std::string::npos)
                continue;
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

    // A left click at a point of the window, counted from its upper-left corner.
    bool click(const std::string &window, QPoint at)
    {
        return run("xdotool mousemove --window " + window + " " + std::to_string(at.x()) + " "
                   + std::to_string(at.y()) + " click 1")
            .has_value();
    }

    // Keys (xdotool names such as "Return", "End", "Escape") and text, typed into the
    // window that has the focus.
    bool key(const std::string &keys) { return run("xdotool key --delay 20 " + keys).has_value(); }
    bool type(const std::string &text) { return run("xdotool type --delay 20 '" + text + "'").has_value(); }

    // The whole screen, saved under the name next to the test program.
    QImage screenshot(const std::string &name)
    {
        // Written under a name of its own and then moved into place, so that a
        // screenshot is never read half-written.
        const std::filesystem::path file = testProgramFolder() / name;
        const std::string part = file.string() + "." + std::to_string(::getpid()) + ".png";
        EXPECT_TRUE(run("import -window root " + part).has_value());
        const QImage shot(QString::fromStdString(part));
        std::error_code ignored;
        std::filesystem::rename(part, file, ignored);
        return shot;
    }

    // The window alone, cut from the screen and saved under the name next to the test
    // program (the README's pictures are made so).
    QImage windowShot(const std::string &window, const std::string &name)
    {
        const QImage screen = screenshot(name);
        const WindowGeometry g = geometry(window);
        const QImage shot = screen.copy(g.x, g.y, g.width, g.height);
        EXPECT_TRUE(shot.save(QString::fromStdString((testProgramFolder() / name).string())));
        return shot;
    }

    // The screen, taken until it satisfies the condition or timeoutMs has passed
    // while the program runs; the last one taken.
    QImage screenWhen(const std::function<bool(const QImage &)> &condition, int timeoutMs = 15000)
    {
        const std::string file = folder.file("screen.png");
        QImage shot;
        waitWhileRunning(
            [&] {
                shot = run("import -window root " + file) ? QImage(QString::fromStdString(file)) : QImage();
                return !shot.isNull() && condition(shot);
            },
            timeoutMs);
        return shot;
    }

    // True once the window is painted and settled: two screenshots in a row alike
    // where it stands, and more than one colour there. A window the program is still
    // drawing, or has not drawn yet, fails one or the other.
    bool waitForPainted(const std::string &window, int timeoutMs = 15000)
    {
        QImage last;
        bool painted = false;
        screenWhen(
            [&](const QImage &screen) {
                const WindowGeometry g = geometry(window);
                const QImage shot = screen.copy(g.x, g.y, g.width, g.height);
                painted = !oneColour(shot) && sameButForACursor(shot, last);
                last = shot;
                return painted;
            },
            timeoutMs);
        return painted;
    }

    // True once some pixel of the screen's area has the colour (within the tolerance).
    bool waitForColour(const QRect &area, QColor colour, int timeoutMs = 15000, int tolerance = 24)
    {
        const std::string file = folder.file("area.png");
        const std::string crop = std::to_string(area.width()) + "x" + std::to_string(area.height()) + "+"
                                 + std::to_string(area.x()) + "+" + std::to_string(area.y());
        return waitWhileRunning(
            [&] {
                if (!run("import -window root -crop " + crop + " " + file))
                    return false;
                const QImage image(QString::fromStdString(file));
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        if (near(image.pixel(x, y), colour, tolerance))
                            return true;
                    }
                }
                return false;
            },
            timeoutMs);
    }

    std::string log() { return readFile(folder.file("kelvora.log")); }

    TempFolder folder;
    TempFolder registry;
    std::filesystem::path program;
    std::unique_ptr<XDisplay> display;
    std::unique_ptr<EnvVar> displayVar;
    pid_t pid = -1;
    std::optional<int> exitStatus;

private:
    QSize m_screen;
};

} // namespace kelvora::test
