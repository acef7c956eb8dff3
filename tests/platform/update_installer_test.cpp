// The installer: a plan read back as written, staged files checked before anything
// changes, all or nothing, the list's dates, and the program binary end to end.

#include "platform/update_installer.h"

#include "platform/signature.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvora::platform;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path &p)
{
    return kelvora::test::readFile(p.string());
}

void writeAll(const fs::path &p, const std::string &text)
{
    // The temporary stream is destroyed at the end of the statement, so the text is in the file
    // before the caller goes on.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Each test gets a temporary program folder with its staging folder Update inside. stage() fills
// both the folder and the plan, and a test then spoils one or the other before it installs.
class Installer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = folder.path();
        fs::create_directories(root / "Update");
        plan.programFolder = root.string();
        plan.stagingFolder = (root / "Update").string();
    }

    // Stages a file and puts it into the plan.
    void stage(const std::string &name, const std::string &content, bool install = true,
               const std::string &date = "20120301", const std::string &time = "14:05:09")
    {
        writeAll(root / "Update" / name, content);
        // Size and digest come from the same content as the staged file, so the entry is valid
        // until a test changes one of them.
        plan.files.push_back({name, content.size(), sha256Hex(content), date, time, install});
    }

    kelvora::test::TempFolder folder;
    fs::path root;
    InstallPlan plan;
};

} // namespace

TEST_F(Installer, PlanTextReadsBackAndRefusesWhatWouldNot)
{
    stage("libpos.so", "new");
    stage("help.txt", "text", false);
    const auto back = readPlanText(planText(plan));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->programFolder, plan.programFolder);
    ASSERT_EQ(back->files.size(), 2u);
    EXPECT_EQ(back->files[1].name, "help.txt");
    EXPECT_FALSE(back->files[1].install);
    EXPECT_EQ(back->files[0].sha256, plan.files[0].sha256);

    InstallPlan bad = plan;
    // Written out as it is, this folder name would start a new line that reads as a file record.
    // planText() returns an empty text for it, as it does for a file name that leads out of the
    // folder.
    bad.programFolder += "\nfile\tx";
    EXPECT_EQ(planText(bad), "");
    bad = plan;
    bad.files[0].name = "../kelvora";
    EXPECT_EQ(planText(bad), "");
    EXPECT_FALSE(readPlanText("Set oApp=CreateObject(\"Shell.Application\")\r\n"));
    // One unknown record makes the whole plan unreadable, even after valid ones; it is not
    // skipped.
    EXPECT_FALSE(readPlanText(planText(plan) + "run\t/bin/sh\n"));
}

TEST_F(Installer, ReplacesFilesWithTheListsDates)
{
    writeAll(root / "libpos.so", "old library");
    // Three cases in one plan: a file that replaces an old one, one that is new to the folder, and
    // one that is staged but marked not to be installed.
    stage("libpos.so", "new library");
    stage("kelvora", "new program");
    stage("help.txt", "help", false);
    const InstallOutcome out = installUpdate(plan, (root / "Update.log").string());
    ASSERT_TRUE(out.installed);
    EXPECT_EQ(readAll(root / "libpos.so"), "new library");
    EXPECT_EQ(readAll(root / "kelvora"), "new program");
    EXPECT_FALSE(fs::exists(root / "help.txt"));
    struct stat st{};
    ASSERT_EQ(::stat((root / "kelvora").c_str(), &st), 0);
    // The staged copy was written as an ordinary file without execute permission, so the installer
    // has to set it.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    std::tm t{};
    // The list's date and time are taken as local time: 20120301 and 14:05:09 must come back field
    // by field, with tm_year counted from 1900 and tm_mon from 0.
    localtime_r(&st.st_mtime, &t);
    EXPECT_EQ(t.tm_year + 1900, 2012);
    EXPECT_EQ(t.tm_mon + 1, 3);
    EXPECT_EQ(t.tm_mday, 1);
    EXPECT_EQ(t.tm_hour, 14);
    EXPECT_EQ(t.tm_min, 5);
    EXPECT_EQ(t.tm_sec, 9);
    for (const auto &e : fs::directory_iterator(root))
        EXPECT_EQ(e.path().filename().string().find(".kv"), std::string::npos) << e.path();
    EXPECT_NE(readAll(root / "Update.log").find("Nadogradnja je instalirana."), std::string::npos);
}

TEST_F(Installer, ChecksEverythingBeforeTheFirstChange)
{
    struct Case
    {
        const char *what;
        std::function<void(InstallPlan &, const fs::path &)> spoil;
    };
    // Each case spoils only kelvora, the second file of the plan. The first one is valid, so an
    // installer that checked and replaced file by file would already have changed libpos.so.
    const Case cases[] = {
        {"changed by one byte", [](InstallPlan &, const fs::path &r) { writeAll(r / "Update" / "kelvora", "new programX"); }},
        {"missing", [](InstallPlan &, const fs::path &r) { fs::remove(r / "Update" / "kelvora"); }},
        {"empty date", [](InstallPlan &p, const fs::path &) { p.files[1].date = "        "; }},
        {"bad time", [](InstallPlan &p, const fs::path &) { p.files[1].time = "25:00:00"; }},
        {"a link", [](InstallPlan &, const fs::path &r) {
             // The staged file must go first, since a link cannot be created over an existing
             // name.
             fs::remove(r / "Update" / "kelvora");
             fs::create_symlink("/bin/sh", r / "Update" / "kelvora");
         }},
    };
    for (const Case &c : cases) {
        // stage() appends to the plan, so the entries of the case before have to be dropped.
        plan.files.clear();
        writeAll(root / "libpos.so", "old library");
        writeAll(root / "kelvora", "old program");
        stage("libpos.so", "new library");
        stage("kelvora", "new program");
        InstallPlan spoilt = plan;
        c.spoil(spoilt, root);
        const InstallOutcome out = installUpdate(spoilt);
        EXPECT_FALSE(out.installed) << c.what;
        EXPECT_EQ(readAll(root / "libpos.so"), "old library") << c.what;
        EXPECT_EQ(readAll(root / "kelvora"), "old program") << c.what;
        ASSERT_FALSE(out.log.empty());
        EXPECT_NE(out.log.back().find("ništa nije instalirano"), std::string::npos) << c.what;
        // Removes whatever the case left under this name, so a later stage() could not write
        // through a link.
        fs::remove(root / "Update" / "kelvora");
    }
}

TEST_F(Installer, AFailureHalfWayPutsTheOldFilesBack)
{
    writeAll(root / "liba.so", "old a");
    writeAll(root / "libb.so", "old b");
    stage("liba.so", "new a");
    stage("libb.so", "new b");
    stage("kelvora", "new program");
    // A folder left where libb.so's old version must go: its replacement fails after
    // liba.so has already been replaced.
    fs::create_directories(root / ".libb.so.kvold" / "x");
    const InstallOutcome out = installUpdate(plan);
    EXPECT_FALSE(out.installed);
    EXPECT_EQ(readAll(root / "liba.so"), "old a");
    EXPECT_EQ(readAll(root / "libb.so"), "old b");
    // This file did not exist before the update, so putting things back means that it is absent,
    // not that an old version returns.
    EXPECT_FALSE(fs::exists(root / "kelvora"));
    EXPECT_FALSE(fs::exists(root / ".liba.so.kvold"));
    // Only .kvnew is looked for, because the .libb.so.kvold folder was made by the test itself and
    // may still be there.
    for (const auto &e : fs::directory_iterator(root))
        EXPECT_EQ(e.path().filename().string().find(".kvnew"), std::string::npos) << e.path();
}

TEST_F(Installer, TheProgramWaitsForItsCallerThenInstalls)
{
    // The installer is expected one level above the folder of the test binary.
    const fs::path installer = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "kelvora-install";
    ASSERT_TRUE(fs::exists(installer)) << installer;
    writeAll(root / "kelvora", "old program");
    stage("kelvora", "new program");
    const fs::path planFile = root / "Update" / "Update.plan";
    writeAll(planFile, planText(plan));

    // Runs the installer and gives its exit code: 127 when it could not be executed, -1 when a
    // signal ended it.
    auto run = [&](const std::vector<std::string> &args) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::vector<char *> argv{const_cast<char *>(installer.c_str())};
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(installer.c_str(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // Still running (this test's own process): nothing is installed.
    EXPECT_EQ(run({"--plan", planFile.string(), "--wait-pid", std::to_string(::getpid()), "--wait-ms", "100"}), 1);
    // The process waited for is this test, which cannot end within the 100 ms, so the installer
    // gives up with 1 and leaves the old file.
    EXPECT_EQ(readAll(root / "kelvora"), "old program");
    EXPECT_EQ(run({"--plan", planFile.string()}), 0);
    EXPECT_EQ(readAll(root / "kelvora"), "new program");
    // This line can only come from the first run, as the second had no process to wait for; the
    // log therefore keeps earlier runs.
    EXPECT_NE(readAll(root / "Update.log").find("Program još radi"), std::string::npos);
    // An option without its value ends with 2, apart from the 1 of an update that was not
    // installed.
    EXPECT_EQ(run({"--plan"}), 2);
}
