// The README's real installation: cmake --install of the built program into a prefix of
// the test's own, started through its bin/ link from another folder, then updated from the
// loopback update server: the update finds its key and the files it replaces in the
// program's own folder, and the installer replaces the installed program once it ends.

#include "httpsim/http_sim.h"
#include "support/test_database.h"
#include "support/x_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using kelvora::test::TestDatabase;
namespace fs = std::filesystem;
namespace sim = kelvora::sim;

namespace {

const std::string NewProgram = "#!/bin/sh\necho 'kelvora 2.1'\n";

// Tomorrow in local time: later than any file the installation has written.
std::pair<std::string, std::string> tomorrow()
{
    const std::time_t when = std::time(nullptr) + 24 * 3600;
    std::tm local{};
    localtime_r(&when, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return {date, "08:00:00"};
}

class RealInstallation : public kelvora::test::ProgramOnX
{
protected:
    fs::path build() const { return kelvora::test::testProgramFolder().parent_path(); }

    kelvora::test::TempFolder prefix;
    kelvora::test::TempFolder elsewhere;
};

} // namespace

TEST_F(RealInstallation, InstalledByCMakeAndUpdatedWhereItLives)
{
    KELVORA_REQUIRE_DB();
    if (!kelvora::test::onPath("cmake") || !kelvora::test::onPath("readelf"))
        GTEST_SKIP() << "cmake or readelf is not installed";
    const sim::SigningKey key = sim::makeSigningKey();
    std::ofstream(folder.file("maker-key.pem")) << key.publicPem;

    // The installation, with the maker's key given as the README says.
    const std::string log = folder.file("install.log");
    ASSERT_TRUE(kelvora::test::run("KELVORA_UPDATE_KEY='" + folder.file("maker-key.pem") + "' cmake --install '"
                                   + build().string() + "' --prefix '" + prefix.path().string() + "' >'" + log
                                   + "' 2>&1")
                    .has_value())
        << kelvora::test::readFile(log);
    const fs::path home = prefix.path() / "lib" / "kelvora";
    for (const char *file : {"kelvora", "kelvora-install", "libdravlink.so", "update-key.pem"})
        EXPECT_TRUE(fs::is_regular_file(home / file)) << file;
    EXPECT_EQ(kelvora::test::readFile((home / "update-key.pem").string()), key.publicPem);
    EXPECT_TRUE(fs::is_regular_file(prefix.path() / "share" / "kelvora" / "kiosk-session"));
    ASSERT_EQ(fs::canonical(prefix.path() / "bin" / "kelvora"), fs::canonical(home / "kelvora"));
    for (const char *file : {"kelvora", "kelvora-install"}) {
        const std::string dynamic = kelvora::test::run("readelf -d '" + (home / file).string() + "'").value_or("");
        EXPECT_NE(dynamic.find("[$ORIGIN]"), std::string::npos) << file << ": " << dynamic;
        EXPECT_EQ(dynamic.find(build().string()), std::string::npos) << file << " still names the build tree";
        const std::string sections = kelvora::test::run("readelf -S '" + (home / file).string() + "'").value_or("");
        EXPECT_EQ(sections.find(".debug_info"), std::string::npos) << file << " is not stripped";
    }

    // The update server offers a newer program; the list names no key of its own.
    const sim::TestPki pki = sim::makeTestPki();
    sim::HttpSim server(pki.server);
    const auto [date, time] = tomorrow();
    sim::publishUpdate(server, "PosKelvora", "2.0", {{"kelvora", NewProgram, date, time}}, key.privatePem);
    std::ofstream(folder.file("ca.pem")) << pki.caCertPem;
    std::ofstream(folder.file("update.conf")) << "server=" << server.baseUrl() << "\nca_file=" << folder.file("ca.pem")
                                              << "\n";

    TestDatabase db("kelvora_demo");
    ASSERT_TRUE(db.created());
    startCommand({"/bin/sh", "-c",
                  "cd '" + elsewhere.path().string() + "' && exec '" + (prefix.path() / "bin" / "kelvora").string()
                      + "'"},
                 db.conninfo("tovik"));
    ASSERT_FALSE(waitForWindow("^Zentaro").empty()) << "no main window; " << windowList();

    // "Da" is the second button; the first has the focus.
    const std::string question = waitForWindow("^Paznja$");
    ASSERT_FALSE(question.empty()) << "no update offered; " << windowList()
                                   << kelvora::test::readFile(folder.file("kelvora.log"));
    ASSERT_TRUE(kelvora::test::run("xdotool windowfocus --sync " + question + " key Tab key Return").has_value());
    const std::string dialog = waitForWindow("^Azuriranje programa$");
    ASSERT_FALSE(dialog.empty()) << windowList();

    // "Preuzmi" (100 x 24 at 148, 12 of the 417 x 135 window), then "Instaliraj" (at 304, 12)
    // once the download has enabled it; it ends the program. A click that comes too early
    // is repeated; one on a disabled button does nothing.
    waitWhileRunning(
        [&] {
            click(dialog, {198, 111});
            click(dialog, {354, 111});
            return false;
        },
        20000);
    const std::optional<int> status = waitForProgramExit(15000);
    ASSERT_TRUE(status.has_value()) << "the program did not end; " << windowList();
    EXPECT_EQ(*status, 0);

    // The installer waits for the program's end, then replaces the installed program
    // (both take their time under the sanitizer's leak check at exit).
    EXPECT_TRUE(kelvora::test::waitUntil(
        [&] { return kelvora::test::readFile((home / "kelvora").string()) == NewProgram; }, 60000))
        << kelvora::test::readFile((home / "Update.log").string());
    EXPECT_EQ(kelvora::test::run("'" + (prefix.path() / "bin" / "kelvora").string() + "'").value_or(""), "kelvora 2.1");
    EXPECT_TRUE(fs::is_regular_file(home / "libdravlink.so"));
    EXPECT_TRUE(fs::exists(home / "Update.log"));
    EXPECT_FALSE(fs::exists(elsewhere.path() / "Update")) << "the folder it was started from plays no part";
    EXPECT_EQ(server.requests().back().target, "/DownLoad.php?file=Update/PosKelvora/2.0/kelvora");
}
