// The main procedure in the test program itself, from the regional check to the tear-down,
// against a real database named by a settings file of the test's own.

#include "shell/main_procedure.h"

#include "core/codepage.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"
#include "gui/gui_harness.h"
#include "gui/scripted_prompt.h"
#include "app/appsys.h"
#include "settings/postavka.h"
#include "shell/regional_settings.h"
#include "shell/session.h"
#include "shell/tmain.h"
#include "shell_test_support.h"
#include "support/test_database.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <sys/stat.h>

using namespace kelvora;
using dravlink::Value;
using kelvora::test::EnvVar;
using kelvora::test::ModalWatchdog;
using kelvora::test::TempFolder;
using kelvora::test::TestDatabase;
using kelvora::test::whenModal;

namespace {

// Asks the server whether the session holds a dblink connection named mpersist.
// dblink_get_connections() yields null when there is none, so coalesce turns that into false.
// dblink connections belong to the session that opened them, so the question goes through PGGET
// and not through a TestDatabase.
bool linked()
{
    return dravlink::PGGET(Value("select coalesce('mpersist' = any(dblink_get_connections()), false);")).toBool();
}

class MainTest : public ::testing::Test
{
protected:
    // The regional settings are written first so that the regional check in MAIN() asks nothing;
    // the last test swaps in a bare registry to get that question.
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        std::ofstream(confFile) << "# test database\n";
        writeRegionalSettings();
        APPSYS();
        DBESYS();
    }
    // MAIN() leaves the connection open, so the fixture ends it here. After the first test
    // APPEXIT() runs a second time, on an oPg() that is already disconnected. The guard covers a
    // test that ends before oPg() exists.
    void TearDown() override
    {
        if (oPg())
            APPEXIT();
    }

    // Replaces the comment line that SetUp() wrote. The temporary stream closes at the end of the
    // statement, so the file is complete before MAIN() reads it.
    void useDatabase(const TestDatabase &db) { std::ofstream(confFile) << db.conninfo() << "\n"; }

    // Declaration order matters: the folder must exist before confFile is named in it, and
    // confFile before KELVORA_CONF points to it.
    TempFolder folder;
    std::string confFile = folder.file("kelvora.conf");
    EnvVar conf{"KELVORA_CONF", confFile};
    test::PrivateRegistry registry;
    gui::ScriptedPrompt prompts;
    gui::ScopedPrompt use{prompts};
};

} // namespace

TEST_F(MainTest, IzlazEndsTheRunWithTheLinkClosedAndTheSchemasUnregistered)
{
    TestDatabase db("kelvora_demo");
    TestDatabase master("kelvora_empty");
    ASSERT_TRUE(db.created() && master.created());
    const char *host = std::getenv("PGHOST");
    const char *port = std::getenv("PGPORT");
    if (!host || host[0] != '/' || !port)
        GTEST_SKIP() << "the test cluster is not reached through a socket folder";
    // The link names no port: the server's default socket name leads to the test cluster.
    TempFolder sockets;
    ::chmod(sockets.path().c_str(), 0755);
    // PostgreSQL names its socket .s.PGSQL.<port>. With PGPORT 5433, a client given only this
    // folder opens .s.PGSQL.5432 and is led to the cluster's .s.PGSQL.5433.
    std::filesystem::create_symlink(std::string(host) + "/.s.PGSQL." + port, sockets.path() / ".s.PGSQL.5432");
    ASSERT_TRUE(db.exec("update postavka set master_present=true, master_persist=true, master_host='"
                        + sockets.path().string() + "', master_db='" + master.name()
                        + "', master_user='postgres', master_pass='x';"));
    useDatabase(db);

    ModalWatchdog watchdog(20);
    bool linkedWhileOpen = false;
    // Registered before MAIN(), which returns only once the main window has closed. The link is
    // sampled inside the handler because it is gone again when MAIN() returns.
    whenModal([&](QWidget *modal) {
        auto *window = dynamic_cast<TMain *>(modal);
        ASSERT_NE(window, nullptr);
        linkedWhileOpen = linked();
        QTest::mouseClick(window->BtnIzlaz, Qt::LeftButton);
    });
    EXPECT_EQ(MAIN(), ExitNormal);
    EXPECT_TRUE(linkedWhileOpen);
    EXPECT_TRUE(prompts.empty()) << prompts.last().text;
    EXPECT_EQ(SysPos()->get("Kli_Sifra"), Value("001"));
    EXPECT_FALSE(linked());
    // MAIN() itself empties Tables; only the APPEXIT() that follows drops the connection.
    EXPECT_TRUE(oPg()->Tables.empty());
    APPEXIT();
    EXPECT_FALSE(oPg()->Connected());
}

TEST_F(MainTest, AFreshDatabaseOpensTheEditorBeforeTheMainWindow)
{
    TestDatabase db("kelvora_empty");
    ASSERT_TRUE(db.created());
    useDatabase(db);

    ModalWatchdog watchdog(20);
    bool mainWindowShown = false;
    whenModal([&](QWidget *modal) {
        auto *editor = dynamic_cast<TPostavka *>(modal);
        ASSERT_NE(editor, nullptr);
        editor->EdtPosKli->SetData("001");
        editor->EdtPosId->SetData("001");
        editor->EdtObjId->SetData("001");
        editor->EdtFpIbfm->SetData("TE000001");
        // Values are given at full column width: 6 characters plus 14 blanks make 20 for the
        // driver, 3 plus 7 make 10 for the type.
        editor->LstFpDriver->SetData(Value("FpTest" + std::string(14, ' ')), false);
        editor->LstFpType->SetData(Value("COM" + std::string(7, ' ')), false);
        editor->close();
        // Registered from inside the first handler, so that it receives the window after the
        // editor and not the editor itself.
        whenModal([&](QWidget *next) {
            auto *window = dynamic_cast<TMain *>(next);
            ASSERT_NE(window, nullptr);
            mainWindowShown = true;
            window->close();
        });
    });
    EXPECT_EQ(MAIN(), ExitNormal);
    EXPECT_TRUE(mainWindowShown);
    EXPECT_TRUE(prompts.empty()) << prompts.last().text;
}

TEST_F(MainTest, AnEditorClosedIncompleteEndsTheRunWithoutTheMainWindow)
{
    TestDatabase db("kelvora_empty");
    ASSERT_TRUE(db.created());
    useDatabase(db);

    ModalWatchdog watchdog(20);
    prompts.answer("Odustani");
    whenModal([](QWidget *modal) {
        ASSERT_NE(dynamic_cast<TPostavka *>(modal), nullptr);
        modal->close();
    });
    EXPECT_EQ(MAIN(), ExitNormal);
    // The editor is closed untouched, so the question names the first empty setting; giving up
    // then leads to the closing message.
    ASSERT_EQ(prompts.calls().size(), 2u);
    EXPECT_EQ(prompts.calls()[0].text, "Konfiguracioni podaci nisu kompletni !;Nije popunjeno: "
                                           + cp852("Opšte: Klijent ID;;Bez potpune postavke program ne može da radi."));
    EXPECT_EQ(prompts.last().text, "Konfiguracioni podaci nisu kompletni !");
    EXPECT_TRUE(oPg()->Tables.empty());
    EXPECT_TRUE(oPg()->Connected()) << "the exit step disconnects";
}

TEST_F(MainTest, AnUnreachableDatabaseEndsTheRunAfterTheRegionalCheck)
{
    std::ofstream(confFile) << "host=/nonexistent/kelvora port=1 dbname=kasa connect_timeout=2\n";
    // Takes the place of the fixture's registry for this test. The answer "Ne" declines the
    // regional question, and the run still goes on to the database, whose failure is the second
    // call.
    test::PrivateRegistry bare; // a workstation without regional settings
    prompts.answer("Ne");
    EXPECT_EQ(MAIN(), ExitNoDatabase);
    ASSERT_EQ(prompts.calls().size(), 2u);
    EXPECT_EQ(prompts.calls()[0].kind, gui::ScriptedPrompt::Kind::Question);
    EXPECT_EQ(prompts.calls()[1].text, "Inicijalizacija baze nije moguca !");
}
