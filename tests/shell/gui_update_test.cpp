// The update check and dialog against the simulated update server over TLS with a test
// CA: the INFO answers, refused lists, downloads checked by size and SHA-256, the plan
// that the installer carries out, and the next check that finds nothing new.

#include "core/codepage.h"
#include "shell/update.h"

#include "app/appsys.h"
#include "gui/scripted_prompt.h"
#include "httpsim/http_sim.h"
#include "platform/http_transfer.h"
#include "platform/signature.h"
#include "platform/update_installer.h"
#include "shell/session.h"
#include "shell/tmain.h"
#include "support/test_env.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <utime.h>

using namespace kelvora;
using dravlink::Value;
namespace fs = std::filesystem;

namespace {

const char *const NothingNew = "Nema novih nadogradnji za vasu verziju programa.";
// Goes through cp852() because of its accented letter: prompt texts are compared byte for byte.
// The other two are plain ASCII and need no conversion.
const std::string Refused = cp852("Lista nadogradnji nije ispravna i odbačena je.");
const char *const Question = "Novi update programa je dostupan.;Zelite li da nadogradite program novom verzijom ?";

void writeFile(const fs::path &path, const std::string &text)
{
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read or dated at once.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// 2012-03-01 10:00:00 local time.
void setLocalTime(const fs::path &path)
{
    // tm counts years from 1900 and months from 0, so 112 and 2 mean March 2012. A tm_isdst of -1
    // leaves it to mktime to decide whether summer time applies.
    std::tm t{};
    t.tm_year = 112;
    t.tm_mon = 2;
    t.tm_mday = 1;
    t.tm_hour = 10;
    t.tm_isdst = -1;
    const time_t when = std::mktime(&t);
    const utimbuf times{when, when};
    ::utime(path.c_str(), &times);
}

// Each test gets its own server, signing key, configuration folder and program folder. The
// settings that are global to the process are set in SetUp and put back in TearDown.
class UpdateTest : public ::testing::Test
{
protected:
    // Members are built in the order they are declared, not as listed here: pki has to precede
    // server, and config has to precede conf, which takes a path inside it.
    UpdateTest()
        : pki(sim::makeTestPki()), server(pki.server), key(sim::makeSigningKey()),
          conf("KELVORA_CONF", config.file("kelvora.conf"))
    {
    }

    void SetUp() override
    {
        APPSYS();
        setProgramFolder(program.path().string());
        // The folder it was started from plays no part.
        SysApp()->set("Path", Value(config.path().string()));
        // The certificate that the client has to accept and the public half of the signing key;
        // useServer() then writes an update.conf that points at both.
        writeFile(config.file("ca.pem"), pki.caCertPem);
        writeFile(config.file("key.pub"), key.publicPem);
        useServer(server.baseUrl());
        platform::HttpLimits limits;
        // Bounds a transfer that goes wrong to three seconds. Tests that need other limits set
        // them after this.
        limits.totalTimeoutMs = 3000;
        platform::setDefaultHttpLimits(limits);
    }
    void TearDown() override
    {
        // A test that was offered an update leaves its dialog open. It is deleted here, before the
        // program folder is reset, so the next test starts with none.
        if (TUpdate *d = openUpdateDialog())
            delete d;
        setUpdateStagedFlag(Value(0));
        setProgramFolder("");
        platform::setDefaultHttpLimits(platform::HttpLimits());
    }

    // Rewrites the whole file, so a test can move to another server halfway and the next UPDATE()
    // reads the new address.
    void useServer(const std::string &address)
    {
        writeFile(config.file("update.conf"), "# test\nserver = " + address + "\npublic_key=" + config.file("key.pub")
                                                  + "\nca_file=" + config.file("ca.pem") + "\n");
    }
    // Signs with the private half of the key whose public half SetUp stored, so lists published
    // here pass the signature check.
    void publish(const std::vector<sim::SiteFile> &files)
    {
        sim::publishUpdate(server, "PosKelvora", "2.0", files, key.privatePem);
    }
    // The doubled backslash is one character in the request: the folder goes out as
    // PosKelvora\2.0.
    std::string listTarget() const { return "/UpdateFileList.php?dir=PosKelvora\\2.0"; }
    // Answers "Da" to the offer and presses "Preuzmi"; the dialog, or none when no offer came.
    TUpdate *agreeAndDownload()
    {
        // The answer must be queued before UPDATE() asks. Clearing the prompts afterwards removes
        // the offer, so the caller sees only what Preuzmi() reports.
        prompts.answer("Da");
        UPDATE();
        TUpdate *dialog = openUpdateDialog();
        prompts.clear();
        if (dialog)
            dialog->Preuzmi();
        return dialog;
    }
    // With an empty name this gives the staging folder itself, which the permission tests rely on.
    std::string staged(const std::string &name) const { return (program.path() / "Update" / name).string(); }

    sim::TestPki pki;
    sim::HttpSim server;
    sim::SigningKey key;
    test::TempFolder config;
    test::TempFolder program;
    test::EnvVar conf;
    gui::ScriptedPrompt prompts;
    gui::ScopedPrompt usePrompts{prompts};
};

} // namespace

TEST_F(UpdateTest, AnEmptyListIsToldOnlyInInfoMode)
{
    publish({});
    UPDATE();
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.last().title, "Paznja");
    EXPECT_EQ(prompts.last().text, NothingNew);
    prompts.clear();
    UPDATE("AUTO");
    // The mode is matched with its case: "info" stays as silent as "AUTO", while the call without
    // an argument reports.
    UPDATE("info");
    EXPECT_TRUE(prompts.empty());
    // Silence alone could also mean that no check ran; the last request shows that the server was
    // asked.
    EXPECT_EQ(server.requests().back().target, listTarget());
    EXPECT_EQ(server.protocolErrors(), 0);
    struct stat st{};
    ASSERT_EQ(::stat(staged("").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(UpdateTest, TheStagingFolderIsEmptiedEvenWhenTheServerIsAway)
{
    // One file directly in the folder and one in a subfolder: the first must go, the second must
    // stay.
    fs::create_directories(program.path() / "Update" / "sub");
    writeFile(staged("old.so"), "old");
    writeFile(staged("sub/keep"), "keep");
    ::chmod(staged("").c_str(), 0755);
    server.stop();
    UPDATE();
    EXPECT_TRUE(prompts.empty());
    EXPECT_FALSE(fs::exists(staged("old.so")));
    EXPECT_TRUE(fs::exists(staged("sub/keep")));
    // The folder was opened to 0755 above, so 0700 here means the check tightens an existing
    // folder and not just one it creates.
    struct stat st{};
    ::stat(staged("").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(UpdateTest, ASilentServerEndsTheCheckQuietlyWithinItsLimit)
{
    sim::SimReply silent;
    silent.fault = sim::SimReply::Fault::Silence;
    server.route(listTarget(), silent);
    platform::HttpLimits limits;
    // Shorter than the fixture's three seconds, because the test waits this limit out in full.
    limits.totalTimeoutMs = 300;
    platform::setDefaultHttpLimits(limits);
    UPDATE();
    EXPECT_EQ(server.requests().back().target, listTarget()) << "the silent server was asked";
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(openUpdateDialog(), nullptr);
}

TEST_F(UpdateTest, ListsThatFailTheirSignatureOrGrammarAreRefused)
{
    const sim::SigningKey other = sim::makeSigningKey();
    const std::string good = sim::updateListText({{"libpos.so", "x", "2012-03-01", "10:00:01"}});
    const std::string dir = "PosKelvora\\2.0";
    struct Case
    {
        const char *what;
        std::string body;
        std::string signature;
    };
    std::string changed = good;
    // Offset 7 is the last digit of the time, so "10:00:01" becomes "10:00:02" while the signature
    // still covers the original text.
    changed[changed.find("10:00:01") + 7] = '2';
    // Signed with the right key further down, so only the path in the name can get it refused.
    const std::string unsafe = sim::updateListText({{"../kelvora", "x", "2012-03-01", "10:00:01"}});
    // Each row spoils one thing. The signed message includes the folder as well as the text, which
    // is why a genuine list of 1.0 cannot be served for 2.0.
    const Case cases[] = {
        {"changed by one byte", changed, sim::signBase64(key.privatePem, platform::updateListMessage(dir, good))},
        {"another key", good, sim::signBase64(other.privatePem, platform::updateListMessage(dir, good))},
        {"no signature", good, ""},
        {"another version's list", good, sim::signBase64(key.privatePem, platform::updateListMessage("PosKelvora\\1.0", good))},
        {"a name with a path", unsafe, sim::signBase64(key.privatePem, platform::updateListMessage(dir, unsafe))},
    };
    for (const Case &c : cases) {
        sim::SimReply reply;
        reply.body = c.body;
        // An empty signature means that the header is left out altogether, not sent blank.
        if (!c.signature.empty())
            reply.headers.emplace_back("X-Kelvora-Signature", c.signature);
        server.route(listTarget(), reply);
        prompts.clear();
        UPDATE();
        ASSERT_EQ(prompts.calls().size(), 1u) << c.what;
        EXPECT_EQ(prompts.last().text, Refused) << c.what;
        prompts.clear();
        // The same refused list at an automatic start must not bother the user.
        UPDATE("AUTO");
        EXPECT_TRUE(prompts.empty()) << c.what;
    }
}

TEST_F(UpdateTest, HttpErrorsAreNamedAndPlainHttpIsNeverAsked)
{
    sim::SimReply missing;
    missing.status = 404;
    missing.body = "not here";
    server.route(listTarget(), missing);
    UPDATE();
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.last().text, "Lista nadogradnji nije dostupna (HTTP 404).");

    sim::HttpSim plain;
    publish({});
    // The plain server holds a properly signed list too, so the absence of requests at the end
    // cannot be put down to its having nothing to serve.
    sim::publishUpdate(plain, "PosKelvora", "2.0", {}, key.privatePem);
    useServer(plain.baseUrl());
    // The check says why it never asks a plain address, in a box: asked for, and at the
    // start, where it runs silently otherwise.
    for (const char *mode : {"INFO", "AUTO"}) {
        prompts.clear();
        UPDATE(mode);
        ASSERT_EQ(prompts.calls().size(), 1u) << mode;
        EXPECT_EQ(prompts.last().title, "Paznja");
        EXPECT_NE(prompts.last().text.find(cp852("mora biti zadat sa https://")), std::string::npos)
            << prompts.last().text;
        EXPECT_NE(prompts.last().text.find(plain.baseUrl()), std::string::npos) << prompts.last().text;
    }
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(UpdateTest, DownloadStageInstallAndTheNextCheckFindsNothing)
{
    writeFile(program.path() / "libpos.so", "old library");
    writeFile(program.path() / "libold.so", "unchanged");
    setLocalTime(program.path() / "libpos.so");
    setLocalTime(program.path() / "libold.so");
    // Both local libraries are dated 10:00:00. libpos.so is listed one second later and is
    // offered; libold.so has the same time and is skipped. kelvora and help.txt do not exist
    // locally, so three of the four are offered.
    std::vector<sim::SiteFile> files = {
        {"libpos.so", "new library", "2012-03-01", "10:00:01"},
        {"libold.so", "ignored", "2012-03-01", "10:00:00"},
        {"kelvora", "new program", "2012-03-02", "14:05:09"},
        {"help.txt", "help", "2012-03-02", "08:00:00"},
    };
    publish(files);

    prompts.answer("Ne");
    UPDATE();
    EXPECT_EQ(prompts.last().text, Question);
    // "Ne" comes first here, unlike in the regional-settings question, so answering by number
    // would mean the opposite.
    EXPECT_EQ(prompts.last().buttons, (std::vector<std::string>{"Ne", "Da"}));
    EXPECT_EQ(openUpdateDialog(), nullptr);

    // Stands in for the main window so the test can see the modal result that Instaliraj() gives
    // it.
    gui::ModalForm mainWindow;
    prompts.answer("Da");
    UPDATE("INFO", &mainWindow);
    TUpdate *dialog = openUpdateDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Azuriranje programa");
    ASSERT_EQ(dialog->Lista.size(), 3u);
    EXPECT_EQ(dialog->Lista[0].name, "libpos.so");
    EXPECT_FALSE(dialog->BtnInstal->isEnabled());

    prompts.clear();
    dialog->Preuzmi();
    EXPECT_FALSE(dialog->BtnPreuzmi->isEnabled());
    EXPECT_TRUE(dialog->BtnInstal->isEnabled());
    // The file that is neither is named: it is downloaded and checked, never installed.
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.last().text, cp852("Preuzeto, ali se ne instalira (nije program ni njegova biblioteka):\nhelp.txt"));
    EXPECT_EQ(dialog->PBar->GetMax(), 3);
    EXPECT_EQ(dialog->PBar->EditBuffer(), 3);
    // The last file handled; its size is the 4 bytes of "help".
    EXPECT_EQ(dialog->Inf->caption(), "Fajl:help.txt Velicina:4");
    EXPECT_EQ(test::readFile(staged("kelvora")), "new program");
    EXPECT_EQ(server.requests().back().target, "/DownLoad.php?file=Update/PosKelvora/2.0/help.txt");

    // Installs nothing yet: it writes the plan file, raises the staged flag and ends the main
    // window with -1. The files are replaced when the plan is carried out below.
    dialog->Instaliraj();
    EXPECT_EQ(updateStagedFlag(), Value(-1));
    EXPECT_EQ(mainWindow.ModalResult(), -1);
    // Read back from disk, as the installer gets it, so the written format is tested along with
    // the contents.
    const auto plan = platform::readPlanText(test::readFile(updatePlanFile()));
    ASSERT_TRUE(plan);
    // The plan keeps the order of Lista: libpos.so, kelvora, help.txt. Thus entry 1 is kelvora,
    // and its 2012-03-02 is written without dashes.
    ASSERT_EQ(plan->files.size(), 3u);
    EXPECT_TRUE(plan->files[0].install);
    EXPECT_FALSE(plan->files[2].install); // help.txt is neither a library nor a program
    EXPECT_EQ(plan->files[1].date, "20120302");

    const platform::InstallOutcome outcome = platform::installUpdate(*plan);
    ASSERT_TRUE(outcome.installed);
    EXPECT_NE(std::find(outcome.log.begin(), outcome.log.end(),
                        "help.txt: nije program ni njegova biblioteka; nije instaliran."),
              outcome.log.end());
    EXPECT_EQ(test::readFile((program.path() / "libpos.so").string()), "new library");
    EXPECT_EQ(test::readFile((program.path() / "kelvora").string()), "new program");

    // The same list, help.txt still on it, at the next two starts: nothing is offered,
    // and help.txt is not named again.
    delete openUpdateDialog();
    prompts.clear();
    // help.txt was not installed, so its absence from the program folder must not be enough to
    // bring the offer back.
    UPDATE("AUTO", &mainWindow);
    UPDATE("AUTO", &mainWindow);
    EXPECT_TRUE(prompts.empty()) << prompts.last().text;
    EXPECT_EQ(openUpdateDialog(), nullptr);
    UPDATE();
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.last().text, NothingNew);
    EXPECT_EQ(server.requests().back().target, listTarget());
}

TEST_F(UpdateTest, AFileThatDoesNotMatchItsListIsNotKeptAndInstallStaysOff)
{
    // Every listed file is 4 bytes long. liba.so is served as published; the other five each fail
    // in a different way.
    publish({{"liba.so", "aaaa", "2012-03-01", "10:00:00"},
             {"libb.so", "bbbb", "2012-03-01", "10:00:00"},
             {"libc.so", "cccc", "2012-03-01", "10:00:00"},
             {"libd.so", "dddd", "2012-03-01", "10:00:00"},
             {"libe.so", "eeee", "2012-03-01", "10:00:00"},
             {"libf.so", "ffff", "2012-03-01", "10:00:00"}});
    // Replaces the download reply that publish() set up, so it has to be called after it; the
    // signed list keeps the original size and hash.
    const auto serve = [this](const char *name, int status, const std::string &body) {
        sim::SimReply reply;
        reply.status = status;
        reply.body = body;
        server.route(std::string("/DownLoad.php?file=Update/PosKelvora/2.0/") + name, reply);
    };
    // Still 4 bytes, so it passes the size check and is caught by the hash alone.
    serve("libb.so", 200, "bbbX");
    serve("libc.so", 404, std::string(1000, 'x')); // an error page above the cap
    // One byte too many is reported as a size mismatch, whereas the 1000 bytes of libf.so give the
    // message about exceeding the listed size.
    serve("libd.so", 200, "ddddd");
    serve("libe.so", 200, "");
    serve("libf.so", 200, std::string(1000, 'f'));

    TUpdate *dialog = agreeAndDownload();
    ASSERT_NE(dialog, nullptr);
    // One bad file is enough to keep Install off, even though liba.so arrived intact.
    EXPECT_FALSE(dialog->BtnInstal->isEnabled());
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.last().text, cp852("Nadogradnja nije preuzeta:\nlibb.so: SHA-256 se ne slaže\nlibc.so: HTTP 404\n"
                                         "libd.so: veličina se ne slaže\nlibe.so: server je poslao prazan odgovor\n"
                                         "libf.so: veći od veličine iz liste"));
    EXPECT_EQ(test::readFile(staged("liba.so")), "aaaa");
    for (const char *name : {"libb.so", "libc.so", "libd.so", "libe.so", "libf.so"})
        EXPECT_FALSE(fs::exists(staged(name))) << name;
}

// A program file far above the default cap on a reply body arrives whole: the cap
// follows the size in the signed list.
TEST_F(UpdateTest, TheCapOnADownloadIsTheListedSize)
{
    // Starts from the current limits so that the fixture's timeout stays. The file is 300 * 1024 =
    // 307200 bytes, 300 times the general cap of 1024, so it can arrive only if the listed size
    // takes precedence.
    platform::HttpLimits limits = platform::defaultHttpLimits();
    limits.maxBodyBytes = 1024;
    platform::setDefaultHttpLimits(limits);
    // Hides the fixture's program folder inside this test; staged() is a member function and still
    // uses the folder.
    const std::string program(300 * 1024, 'k');
    publish({{"kelvora", program, "2012-03-01", "10:00:00"}});
    TUpdate *dialog = agreeAndDownload();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(prompts.empty()) << prompts.last().text;
    EXPECT_TRUE(dialog->BtnInstal->isEnabled());
    EXPECT_EQ(test::readFile(staged("kelvora")), program);
}

// Uses no fixture, so it has to clear the window actions itself.
TEST(UpdateStart, TheMainWindowRunsTheCheckOnceItIsUp)
{
    APPSYS();
    int calls = 0;
    MainWindowActions actions;
    actions.shown = [&calls](QWidget *mainWindow) {
        auto *window = dynamic_cast<TMain *>(mainWindow);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        ++calls;
        // Ends the modal loop from inside the action; otherwise MAINDISP() would wait for a user.
        window->setModalResult(2);
    };
    setMainWindowActions(std::move(actions));
    MAINDISP();
    // The action holds a reference to the local counter and must be gone before the test returns.
    setMainWindowActions({});
    EXPECT_EQ(calls, 1);
}
