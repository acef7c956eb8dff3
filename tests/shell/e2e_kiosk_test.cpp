// The till's kiosk start as the README gives it: scripts/kiosk-session (Openbox, then
// the program) on a bare X server of 800 x 600. Every window has a frame with a close
// box there, and the windows stand whole on the screen, their frames included: the
// settings editor (which only its close box ends), the log-in (which has the keyboard
// focus), the order screen, the payment and the report viewer, which asks for more
// than the screen. The README's pictures of these screens are made here.

#include "support/test_database.h"
#include "support/x_program.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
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

    // The window with the frame the window manager put around it, once it has one.
    QRect framed(const std::string &window)
    {
        std::vector<int> frame;
        if (!waitWhileRunning([&] { return (frame = frameExtents(window)).size() == 4 && frame[2] > 0; }, 10000))
            return {};
        return screenArea(window).marginsAdded(QMargins(frame[0], frame[2], frame[1], frame[3]));
    }

    // Checks that the window stands whole on the screen, frame and title bar included,
    // and saves its picture with the frame.
    void expectWhole(const std::string &window, const std::string &picture)
    {
        // The window manager may still be placing it.
        QRect frame;
        const bool whole = waitWhileRunning([&] { return Screen.contains(frame = framed(window)); }, 15000);
        EXPECT_TRUE(whole) << picture << ": the window with its frame is at " << frame.x() << "," << frame.y()
                           << " " << frame.width() << "x" << frame.height() << "; " << windowList();
        EXPECT_TRUE(waitForPainted(window)) << picture << "; " << windowList();
        const QImage shot = screenshot(picture);
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.copy(frame.intersected(Screen)).save(
            QString::fromStdString((kelvora::test::testProgramFolder() / picture).string())));
    }

    // The kiosk session on the database, as a till's ~/.xinitrc starts it.
    void startKiosk(TestDatabase &database)
    {
        for (const char *tool : {"openbox", "xprop", "xwininfo"})
            ASSERT_TRUE(kelvora::test::onPath(tool)) << tool << " is not installed";
        const char *source = std::getenv("KELVORA_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        startCommand({std::string(source) + "/scripts/kiosk-session"}, database.conninfo("tovik"),
                     {{"KELVORA", program.string()}, {"XDG_RUNTIME_DIR", folder.path().string()}});
    }

    // Table 1 of the maximised panel, then its new-order icon: the order screen,
    // its three icons along the bottom included, stands whole on the screen.
    void openOrderOnTable1(const std::string &panel)
    {
        const QRect area = screenArea(panel);
        // The floor plan's first table, and the icon that keeps its distance from the
        // panel's upper-right corner (48 x 48 at 528, 480 of the 800 x 600 design).
        const QPoint table(area.left() + 88, area.top() + 136);
        const QPoint add(area.left() + 552, area.top() + 120 - (600 - area.height()));
        ASSERT_TRUE(waitForColour(QRect(table, QSize(1, 1)), QColor(0, 255, 255))) << windowList();
        ASSERT_TRUE(click(panel, table - area.topLeft()));
        // The chosen table's fields, right of the icon, take its cyan.
        ASSERT_TRUE(waitForColour(QRect(add + QPoint(40, -30), QSize(130, 60)), QColor(0, 255, 255)))
            << "table 1 was not chosen; " << windowList();
        ASSERT_TRUE(click(panel, add - area.topLeft()));
        const std::string order = waitForWindow("^Prodaja$");
        if (order.empty())
            screenshot("e2e_kiosk_failure.png");
        ASSERT_FALSE(order.empty()) << "no order screen; " << windowList();
        ASSERT_TRUE(waitForFocus(order)) << windowList();
        ASSERT_NO_FATAL_FAILURE(expectWhole(order, "e2e_kiosk_order.png"));
        const QRect orderArea = screenArea(order);
        for (const int x : {4, 96, 196}) {
            const QRect icon(orderArea.left() + x, orderArea.bottom() + 1 - 4 - 48, 48, 48);
            EXPECT_TRUE(Screen.contains(icon)) << "the icon at " << x << " is cut off";
        }
    }

    // The program's shown windows without a title: its open menus.
    std::vector<std::string> untitledWindows()
    {
        const std::vector<std::string> titled = visibleWindows(".");
        std::vector<std::string> untitled;
        std::istringstream ids(kelvora::test::run("xdotool search --onlyvisible --classname '^kelvora$'").value_or(""));
        for (std::string id; std::getline(ids, id);) {
            if (!id.empty() && std::find(titled.begin(), titled.end(), id) == titled.end())
                untitled.push_back(id);
        }
        return untitled;
    }

    const QRect Screen{0, 0, 800, 600};
};

} // namespace

TEST_F(KioskSession, TheSettingsEditorClosesByItsCloseBox)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db("kelvora_demo");
    ASSERT_TRUE(db.created());
    // Without settings the program opens the settings editor first.
    ASSERT_TRUE(db.exec("delete from postavka;"));
    ASSERT_NO_FATAL_FAILURE(startKiosk(db));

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
    ASSERT_NO_FATAL_FAILURE(expectWhole(editor, "e2e_kiosk_settings.png"));

    ASSERT_TRUE(kelvora::test::run("xdotool mousemove " + std::to_string(closeBox.x()) + " "
                                   + std::to_string(closeBox.y()) + " click 1"));
    // Closing writes the settings, which are still incomplete: it says what is missing
    // and offers to go on typing ("Ispravi", focused first) or to give up ("Odustani").
    // Given up, the program says why it ends, and ends, since it cannot run without them.
    const std::string question = waitForWindow("^Paznja$");
    ASSERT_FALSE(question.empty()) << "the close box did nothing; " << windowList();
    ASSERT_TRUE(waitForFocus(question)) << windowList();
    ASSERT_TRUE(key("Tab"));
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(waitForWindowGone("^Postavka$")) << windowList();
    const std::string notice = waitForWindow("^Paznja$");
    ASSERT_FALSE(notice.empty()) << "no last word; " << windowList();
    ASSERT_TRUE(waitForFocus(notice)) << windowList();
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(waitForProgramExit(15000).has_value()) << "the program did not end; " << windowList();
}

// The waiter station on the kiosk: the log-in takes the code typed without a click;
// the log-in, the order screen with its icons, the payment and the recapitulation of
// the day's receipts in the report viewer stand whole on the screen.
TEST_F(KioskSession, AWaitersScreensStandWholeAndTheLogInTakesTheCodeTyped)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db("kelvora_demo");
    ASSERT_TRUE(db.created());
    ASSERT_NO_FATAL_FAILURE(startKiosk(db));

    const std::string main = waitForWindow("^Zentaro");
    ASSERT_FALSE(main.empty()) << "no main window; " << windowList();
    ASSERT_TRUE(waitForFocus(main)) << windowList();
    ASSERT_FALSE(framed(main).isEmpty()) << "no window manager frame; " << windowList();
    // "Prodaja": 100 x 100 at 516, 168 of the 640 x 480 window.
    ASSERT_TRUE(click(main, {566, 262}));

    // The log-in has the keyboard focus: the code typed reaches it.
    const std::string login = waitForWindow("^Prijava Korisnika$");
    ASSERT_FALSE(login.empty()) << "no log-in; " << windowList();
    ASSERT_TRUE(waitForFocus(login)) << "the log-in has no keyboard focus; " << windowList();
    ASSERT_NO_FATAL_FAILURE(expectWhole(login, "e2e_kiosk_login.png"));
    ASSERT_TRUE(type("1111"));
    ASSERT_TRUE(key("Return"));
    const std::string panel = waitForWindow("^Radni panel konobara$");
    ASSERT_FALSE(panel.empty()) << "the code typed did not log in; " << windowList();
    ASSERT_TRUE(waitForFocus(panel)) << windowList();
    EXPECT_TRUE(Screen.contains(screenArea(panel))) << windowList();
    ASSERT_NO_FATAL_FAILURE(openOrderOnTable1(panel));

    // An article by its barcode, End closes the order and shows its ticket, and the
    // pay icon (48 x 48 at 740, 480 of the design) opens the payment, whole as well.
    ASSERT_TRUE(type("8600000000007"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitWhileRunning([&] { return db.query("select count(*) from kasa_stav;") == "1"; }, 10000))
        << windowList();
    ASSERT_TRUE(key("End"));
    const std::string ticket = waitForWindow("^NfDokument$");
    ASSERT_FALSE(ticket.empty()) << "no order ticket; " << windowList();
    ASSERT_TRUE(waitForFocus(ticket)) << windowList();
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitForWindowGone("^Prodaja$")) << windowList();
    ASSERT_TRUE(waitForFocus(panel)) << windowList();
    const QRect area = screenArea(panel);
    ASSERT_TRUE(click(panel, QPoint(764, 120 - (600 - area.height()))));
    const std::string payment = waitForWindow("^Naplata ra");
    ASSERT_FALSE(payment.empty()) << "no payment dialog; " << windowList();
    ASSERT_TRUE(waitForFocus(payment)) << windowList();
    ASSERT_NO_FATAL_FAILURE(expectWhole(payment, "e2e_kiosk_payment.png"));

    // End pays it in cash: the fiscal receipt, and the final bill on the ticket printer.
    ASSERT_TRUE(key("End"));
    ASSERT_TRUE(waitForWindowGone("^Naplata ra")) << windowList();
    const std::string bill = waitForWindow("^NfDokument$");
    ASSERT_FALSE(bill.empty()) << "no final bill; " << windowList();
    ASSERT_TRUE(waitForFocus(bill)) << windowList();
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitWhileRunning([&] { return db.query("select count(*) from kasa_dok where vd='255';") == "1"; },
                                 10000))
        << windowList();
    ASSERT_TRUE(waitForFocus(panel)) << windowList();

    // "Izdati računi" (104 x 32 at 132, 116 of the design, kept from the panel's
    // bottom), the print icon of the review (32 x 32 at 656, 458 of its 800 x 500)
    // and "Rekapitulacija": the report viewer, which opens at 900 x 1000, stands
    // whole on the screen.
    ASSERT_TRUE(click(panel, QPoint(184, area.height() - 132)));
    const std::string review = waitForWindow("^Pregled ra");
    ASSERT_FALSE(review.empty()) << "no receipt review; " << windowList();
    ASSERT_TRUE(waitForFocus(review)) << windowList();
    ASSERT_TRUE(click(review, QPoint(672, 26)));
    ASSERT_TRUE(waitWhileRunning([&] { return !untitledWindows().empty(); }, 15000))
        << "no print menu; " << windowList();
    ASSERT_TRUE(key("Down Return"));
    const std::string viewer = waitForWindow("^Rekapitulacija pazara$");
    ASSERT_FALSE(viewer.empty()) << "no report viewer; " << windowList();
    ASSERT_TRUE(waitForFocus(viewer)) << windowList();
    ASSERT_NO_FATAL_FAILURE(expectWhole(viewer, "e2e_kiosk_report.png"));
}
