// The till's kiosk start as the README gives it: scripts/kiosk-session (Openbox, then
// the program) on a bare X server. Every window has a frame with a close box there,
// and the settings editor, which only its close box ends, can be closed.

#include "support/test_database.h"
#include "support/x_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

using kelvora::test::TestDatabase;

namespace {

class KioskSession : public kelvora::test::ProgramOnX
{
protected:
    KioskSession() : ProgramOnX(QSize(800, 600)) {}

    // The frame a window manager put around the window: left, right, top, bottom.
    std::vector<int> frameExtents(const std::string &window)
    {
        std::vector<int> extents;
        const std::string text = kelvora::test::run("xprop -id " + window + " _NET_FRAME_EXTENTS").value_or("");
        const size_t eq = text.find('=');
        if (eq == std::string::npos)
            return extents;
        std::istringstream values(text.substr(eq + 1));
        for (std::string value; std::getline(values, value, ',');)
            extents.push_back(std::atoi(value.c_str()));
        return extents;
    }

    // The window's drawing area on the screen: its upper-left corner and width.
    QRect screenArea(const std::string &window)
    {
        const std::string info = kelvora::test::run("xwininfo -id " + window).value_or("");
        const auto number = [&](const std::string &label) {
            const size_t at = info.find(label);
            return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + label.size());
        };
        return QRect(number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"),
                     number("Height:"));
    }
};

} // namespace

TEST_F(KioskSession, TheSettingsEditorClosesByItsCloseBox)
{
    KELVORA_REQUIRE_DB();
    for (const char *tool : {"openbox", "xprop", "xwininfo"})
        ASSERT_TRUE(kelvora::test::onPath(tool)) << tool << " is not installed";
    const char *source = std::getenv("KELVORA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    TestDatabase db("kelvora_demo");
    ASSERT_TRUE(db.created());
    // Without settings the program opens the settings editor first.
    ASSERT_TRUE(db.exec("delete from postavka;"));

    startCommand({std::string(source) + "/scripts/kiosk-session"}, db.conninfo("tovik"),
                 {{"KELVORA", program.string()}, {"XDG_RUNTIME_DIR", folder.path().string()}});

    const std::string editor = waitForWindow("^Postavka$");
    ASSERT_FALSE(editor.empty()) << "no settings editor; " << windowList();
    std::vector<int> frame;
    ASSERT_TRUE(waitWhileRunning([&] { return (frame = frameExtents(editor)).size() == 4 && frame[2] > 0; }, 10000))
        << "no window manager frame; " << windowList();
    const QRect area = screenArea(editor);
    // The close box, at the right end of the title bar, is on the screen. (The editor
    // is as wide as the screen; the frame's thin border may stand past its edge.)
    const QPoint closeBox(area.right() + frame[1] - 10, area.top() - frame[2] / 2);
    EXPECT_TRUE(QRect(0, 0, 800, 600).contains(closeBox)) << closeBox.x() << "," << closeBox.y();
    EXPECT_GE(area.top() - frame[2], 0) << "the title bar is above the screen";
    EXPECT_FALSE(screenshot("e2e_kiosk_settings.png").isNull());

    ASSERT_TRUE(kelvora::test::run("xdotool mousemove " + std::to_string(closeBox.x()) + " "
                                   + std::to_string(closeBox.y()) + " click 1"));
    // Closing writes the settings, which are still incomplete: it says so, and the
    // program ends, since it cannot run without them.
    const std::string notice = waitForWindow("^Paznja$");
    ASSERT_FALSE(notice.empty()) << "the close box did nothing; " << windowList();
    ASSERT_TRUE(waitForFocus(notice)) << windowList();
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(waitForWindowGone("^Postavka$")) << windowList();
    EXPECT_TRUE(waitForProgramExit(15000).has_value()) << "the program did not end; " << windowList();
}
