// The database session against a real database: what the set-up leaves behind, the
// business year's row, the writable schemas, and the permanent master link.

#include "shell/session.h"

#include "core/codepage.h"
#include "dravlink/host.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"
#include "app/appsys.h"
#include "shell_test_support.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <sys/stat.h>

using namespace kelvora;
using dravlink::Value;
using kelvora::test::DefaultPortSocket;
using kelvora::test::TestDatabase;

namespace {

std::string year()
{
    return SysApp()->get("Godina").toText();
}

std::string text(const char *sql)
{
    return dravlink::PGGET(Value(sql)).toText();
}

bool logical(const char *sql)
{
    return dravlink::PGGET(Value(sql)).toBool();
}

bool hasTable(const std::string &schema, const std::string &table)
{
    for (const dravlink::TableEntry &t : oPg()->Tables) {
        if (t.schema == schema && t.table == table)
            return true;
    }
    return false;
}

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        db = std::make_unique<TestDatabase>("kelvora_empty");
        ASSERT_TRUE(db->created());
        APPSYS();
        DBESYS();
    }
    void TearDown() override
    {
        if (oPg())
            APPEXIT();
    }

    // A new start of the program against the same database.
    bool start()
    {
        APPEXIT();
        DBESYS();
        return SessionSetUp(db->conninfo());
    }

    std::unique_ptr<TestDatabase> db;
};

} // namespace

TEST_F(SessionTest, SetUpPreparesTheSession)
{
    ASSERT_TRUE(SessionSetUp(db->conninfo()));
    EXPECT_TRUE(oPg()->Connected());
    EXPECT_EQ(text("show search_path;"), "public, root, funkcije, posl" + year());
    EXPECT_EQ(text("show datestyle;"), "SQL, DMY");
    EXPECT_FALSE(oPg()->Types.empty());
    EXPECT_TRUE(hasTable("public", "postavka"));
    EXPECT_TRUE(hasTable("public", "godina"));

    SessionTearDown();
    EXPECT_TRUE(oPg()->Tables.empty());
    APPEXIT();
    EXPECT_FALSE(oPg()->Connected());
}

TEST_F(SessionTest, TheFirstStartOfAYearInsertsItsRowAndLaterStartsNone)
{
    ASSERT_EQ(db->query("select count(*) from godina where sifra='" + year() + "';"), "0");
    ASSERT_TRUE(SessionSetUp(db->conninfo()));
    EXPECT_EQ(db->query("select count(*) from godina where sifra='" + year() + "';"), "1");
    ASSERT_TRUE(start());
    EXPECT_EQ(db->query("select count(*) from godina;"), "1");
}

// Two tills starting at once in a new year: both find no row and both insert it.
// The second insert waits on the first one's row and must then leave it be,
// not fail with a duplicate key.
TEST_F(SessionTest, TwoStartsAtOnceInANewYearBothSucceed)
{
    const dravlink::TDravlinkPtr other = dravlink::TDravlink::New();
    ASSERT_TRUE(other->connect(db->conninfo()));
    ASSERT_TRUE(other->exec("begin;"));
    ASSERT_TRUE(other->exec("insert into godina (sifra) values ('" + year() + "');"));

    // The other till commits once this one's insert waits for it.
    std::thread committer([this, other] {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (db->query("select count(*) from pg_locks where not granted;") == "0"
               && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        other->exec("commit;");
    });
    dravlink::host::MessageRecorder boxes;
    const bool ok = SessionSetUp(db->conninfo());
    committer.join();
    other->disconnect();
    EXPECT_TRUE(ok);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(db->query("select count(*) from godina where sifra='" + year() + "';"), "1");
}

TEST_F(SessionTest, AYearWithoutItsSchemaGetsNoTablesAndTheSchemaIsNotMade)
{
    SysApp()->set("Godina", "1999");
    dravlink::host::MessageRecorder boxes;
    ASSERT_TRUE(SessionSetUp(db->conninfo()));
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(text("show search_path;"), "public, root, funkcije, posl1999");
    EXPECT_EQ(db->query("select count(*) from godina where sifra='1999';"), "1");
    EXPECT_EQ(db->query("select count(*) from pg_namespace where nspname='posl1999';"), "0");
    for (const dravlink::TableEntry &t : oPg()->Tables)
        EXPECT_NE(t.schema, "posl1999");
}

namespace {

// The master database behind "mpersist": a second database of the test cluster. The link
// names no port, so the server's default socket name is made to lead to the test cluster.
class MasterLinkTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        if (!socketFolder.ok())
            GTEST_SKIP() << "the test cluster is not reached through a socket folder";
        master = std::make_unique<TestDatabase>("kelvora_empty");
        ASSERT_TRUE(master->created());
        ASSERT_TRUE(SessionSetUp(db->conninfo()));
    }

    void settings(bool present, bool persist, const std::string &host, const std::string &password)
    {
        SysPos()->set("Master_Present", present);
        SysPos()->set("Master_Persist", persist);
        SysPos()->set("Master_Host", host + std::string(40 - host.size(), ' '));
        SysPos()->set("Master_Db", master->name() + "  ");
        SysPos()->set("Master_User", "postgres  ");
        SysPos()->set("Master_Pass", password);
    }

    bool linked() { return logical("select coalesce('mpersist' = any(dblink_get_connections()), false);"); }

    DefaultPortSocket socketFolder;
    std::unique_ptr<TestDatabase> master;
};

} // namespace

TEST_F(MasterLinkTest, OpensWithTheSessionsSettingsAndCloses)
{
    // A password with a quote and a backslash reaches the link intact (the server does not
    // ask for it, so any value connects).
    settings(true, true, socketFolder.path(), "Ta'jna\\1  ");
    dravlink::host::MessageRecorder boxes;
    MasterLinkOpen();
    EXPECT_EQ(boxes.count(), 0u) << (boxes.count() ? boxes.messages()[0].text : "");
    EXPECT_TRUE(masterLinkIsOpen());
    EXPECT_TRUE(linked());
    EXPECT_EQ(text("select setting from dblink('mpersist','show search_path') as t(setting text);"),
              "public, root, funkcije, posl" + year());
    EXPECT_EQ(text("select setting from dblink('mpersist','show datestyle') as t(setting text);"), "SQL, DMY");
    EXPECT_EQ(text("select d from dblink('mpersist','select current_database()') as t(d text);"), master->name());

    MasterLinkClose();
    EXPECT_FALSE(masterLinkIsOpen());
    EXPECT_FALSE(linked());
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(MasterLinkTest, WithoutBothSettingsNoLinkStatementRuns)
{
    // An unreachable master: any dblink statement would fail and be reported.
    const std::pair<bool, bool> switches[] = {{true, false}, {false, true}, {false, false}};
    for (const auto &[present, persist] : switches) {
        settings(present, persist, "/nonexistent/kelvora", "x");
        dravlink::host::MessageRecorder boxes;
        MasterLinkOpen();
        MasterLinkClose();
        EXPECT_EQ(boxes.count(), 0u) << present << persist;
        EXPECT_FALSE(masterLinkIsOpen());
        EXPECT_FALSE(linked());
    }
}

TEST_F(MasterLinkTest, AFailedLinkNeverShowsThePasswordAndIsNotClosed)
{
    const std::string password = "Zq'7\\tajna";
    settings(true, true, "/nonexistent/kelvora", password);
    dravlink::host::MessageRecorder boxes;
    MasterLinkOpen();
    EXPECT_FALSE(masterLinkIsOpen());
    // One message in words; no statement follows the refused link.
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.messages()[0].text.find(kelvora::cp852("Matična baza nije dostupna")), std::string::npos);
    EXPECT_EQ(boxes.messages()[0].text.find("dblink"), std::string::npos);
    for (const auto &box : boxes.messages()) {
        for (const char *part : {"Zq", "tajna"}) {
            EXPECT_EQ(box.text.find(part), std::string::npos) << box.text;
            EXPECT_EQ(box.title.find(part), std::string::npos);
        }
    }
    boxes.clear();
    MasterLinkClose();
    EXPECT_EQ(boxes.count(), 0u) << "a link that never opened is not closed";
}

TEST_F(MasterLinkTest, ALinkOpenedAtStartIsClosedAlthoughTheSettingsChanged)
{
    settings(true, true, socketFolder.path(), "x");
    MasterLinkOpen();
    ASSERT_TRUE(linked());
    SysPos()->set("Master_Persist", false);
    MasterLinkClose();
    EXPECT_FALSE(linked());
}
