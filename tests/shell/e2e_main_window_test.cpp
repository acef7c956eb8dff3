// The built program on a real X display (Xvfb): it shows the main window on the demo
// database and ends with "Izlaz"; with a database it cannot reach it says so and ends.
// Screenshots go to the build tree next to this test program.

#include "support/test_database.h"
#include "support/x_program.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

using namespace kelvora;
using kelvora::test::near;
using kelvora::test::TestDatabase;
using kelvora::test::WindowGeometry;

namespace {

class ProgramOnXTest : public kelvora::test::ProgramOnX
{
};

} // namespace

TEST_F(ProgramOnXTest, ShowsTheMainWindowAndEndsWithIzlaz)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db("kelvora_demo");
    ASSERT_TRUE(db.created());
    // As the program's own role, as ./run.sh starts it.
    start(db.conninfo("tovik"));

    const std::string window = waitForWindow("^Zentaro");
    ASSERT_FALSE(window.empty()) << "no main window; " << windowList();
    // Points of the window, from its upper-left corner: the white window between the
    // picture and the buttons, the picture's blue sky, the face of "Izlaz".
    const struct
    {
        QPoint at;
        QColor colour;
        int tolerance;
    } points[] = {{{506, 240}, QColor(255, 255, 255), 24},
                  {{250, 80}, QColor(22, 58, 104), 40},
                  {{530, 465}, QColor(224, 224, 224), 30}};
    WindowGeometry g;
    const auto pixel = [&](const QImage &screen, QPoint at) { return screen.pixel(g.x + at.x(), g.y + at.y()); };
    // The screen once the window shows them all, or as it stands after the wait.
    const QImage shot = screenWhen([&](const QImage &screen) {
        g = geometry(window);
        return std::all_of(std::begin(points), std::end(points),
                           [&](const auto &p) { return near(pixel(screen, p.at), p.colour, p.tolerance); });
    });
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromStdString((kelvora::test::testProgramFolder() / "e2e_main_window.png").string())));
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
    EXPECT_EQ(shot.size(), QSize(1024, 768));
    for (const auto &p : points)
        EXPECT_TRUE(near(pixel(shot, p.at), p.colour, p.tolerance)) << std::hex << pixel(shot, p.at);

    EXPECT_FALSE(windowShot(window, "e2e_main_window_alone.png").isNull());

    // "Izlaz": 100 x 100 at 516, 4 from the lower-left corner.
    ASSERT_TRUE(click(window, {566, 426}));
    const std::optional<int> status = waitForProgramExit(15000);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0) << log();

    // Its session is gone from the server.
    std::string sessions;
    kelvora::test::waitUntil(
        [&] {
            sessions = db.query("select count(*) from pg_stat_activity where datname=current_database()"
                                " and pid <> pg_backend_pid();");
            return sessions == "0";
        },
        15000);
    EXPECT_EQ(sessions, "0");
}

// A database made for a real installation, once its settings are saved: "Admin"
// and the administrator's first code open the back office.
TEST_F(ProgramOnXTest, ANewInstallationOpensTheBackOfficeWithTheFirstCode)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db("kelvora_install");
    ASSERT_TRUE(db.created());
    // What the settings editor saves at the first start.
    ASSERT_TRUE(db.exec("insert into postavka (kli_sifra, kli_naziv, obj_sifra, obj_naziv, pos_sifra, pos_ibfm,"
                        " pos_driver, pos_type, pos_port, pos_speed, nfp_driver, nfp_type, nfp_port, nfp_speed)"
                        " values ('001', 'Kafana', '001', 'Kafana', '001', 'TE000001', 'FpTest', 'COM', 1, 9600,"
                        " 'NFTEST', 'COM', 1, 9600);"));
    start(db.conninfo("tovik"));
    const std::string window = waitForWindow("^Zentaro");
    ASSERT_FALSE(window.empty()) << "no main window; " << windowList();

    // "Admin": 100 x 100 at 516, 344 from the lower-left corner.
    ASSERT_TRUE(click(window, {566, 86}));
    const std::string login = waitForWindow("^Prijava Administratora");
    ASSERT_FALSE(login.empty()) << "no log-in; " << windowList();
    ASSERT_TRUE(waitForFocus(login)) << windowList();
    ASSERT_TRUE(type("9999"));
    ASSERT_TRUE(key("Return"));
    const std::string menu = waitForWindow("^Administratorski meni");
    ASSERT_FALSE(menu.empty()) << "the first code did not open the back office; " << windowList();
    EXPECT_TRUE(waitForPainted(menu)) << windowList();
    EXPECT_FALSE(windowShot(menu, "e2e_back_office.png").isNull());
}

TEST_F(ProgramOnXTest, AnUnreachableDatabaseIsToldAndEndsTheProgram)
{
    start("host=/nonexistent/kelvora port=1 dbname=kasa connect_timeout=2");

    const std::string box = waitForWindow("^Paznja$");
    ASSERT_FALSE(box.empty()) << "no message box; " << windowList();
    EXPECT_TRUE(waitForPainted(box)) << windowList();
    EXPECT_FALSE(screenshot("e2e_no_database.png").isNull());
    EXPECT_FALSE(waitForProgramExit(200).has_value()) << "the program waits for the box to be closed";

    ASSERT_TRUE(kelvora::test::run("xdotool windowfocus --sync " + box + " key Return").has_value());
    const std::optional<int> status = waitForProgramExit(15000);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 1);
    EXPECT_TRUE(visibleWindows("^Zentaro").empty()) << "no main window";
}
