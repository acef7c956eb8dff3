// Synchronisation from the master database against the fixtures of each schema version:
// what reaches the local settings row, and that every refusal leaves the row alone.

#include "settings/master_sync.h"

#include "app/appsys.h"
#include "dravlink/host.h"
#include "shell/session.h"
#include "shell_test_support.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace kelvora;
using kelvora::test::DefaultPortSocket;
using kelvora::test::readFile;
using kelvora::test::TestDatabase;

namespace {

// Without KELVORA_SOURCE_DIR the path is relative to the working directory, which must then be the
// source root.
std::string fixture(const std::string &name)
{
    const char *root = std::getenv("KELVORA_SOURCE_DIR");
    return readFile(std::string(root ? root : ".") + "/db/master/" + name);
}

// Only the two names are trimmed. The other columns keep their column padding, which is why the
// expected rows contain "12 " and "XXXXX " with trailing blanks.
const char *const Summary =
    "select kli_sifra, trim(kli_naziv), kli_obveznik, obj_sifra, obj_maska, trim(obj_naziv) from postavka;";

// Each test gets its own local till database with the program's session open on it, and builds its
// masters as further databases. TearDown runs before the members are destroyed, so the session has
// been closed by the time the local TestDatabase object goes.
class MasterSyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        // MasterSyncInput has no port field, so the master can be reached only through the folder
        // that the socket member offers as host.
        if (!socket.ok())
            GTEST_SKIP() << "the test cluster is not reached through a socket folder";
        local = std::make_unique<TestDatabase>();
        ASSERT_TRUE(local->created());
        // A row that no synchronisation writes, so that every change shows.
        ASSERT_TRUE(local->exec("update postavka set kli_sifra='999', kli_naziv='Lokalno', obj_sifra='99', "
                                "obj_maska='LLLLLL', kli_obveznik=false;"));
        // The synchronisation is handed nothing but the master's data; the local row is reached
        // through this session, so it must be open before a test body runs.
        APPSYS();
        DBESYS();
        ASSERT_TRUE(SessionSetUp(local->conninfo()));
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a skip in SetUp too, when there may be no connection
        // object to shut down.
        if (oPg())
            APPEXIT();
    }

    // The fixture script brings the whole schema, so the database starts from the bare template0.
    // The checks are EXPECT because the ASSERT macros return without a value and cannot be used in
    // a function that returns one. The caller keeps the pointer for as long as the master is
    // needed.
    std::unique_ptr<TestDatabase> master(const char *fixtureName)
    {
        auto db = std::make_unique<TestDatabase>("template0");
        EXPECT_TRUE(db->created());
        EXPECT_TRUE(db->exec(fixture(fixtureName)));
        return db;
    }

    MasterSyncInput input(const TestDatabase &db, const std::string &klijent, const std::string &pos,
                          const std::string &version)
    {
        // Padded as the editor's fields give them; a password with a blank and a quote
        // (the cluster trusts every log-in, so any password connects).
        return {klijent + " ", pos + "  ", socket.path() + "  ", db.name() + " ", "postgres  ", "a b'c\\", version};
    }

    DefaultPortSocket socket;
    std::unique_ptr<TestDatabase> local;
};

TEST_F(MasterSyncTest, EachVersionWritesTheFirmAndTheOutlet)
{
    const auto v1500 = master("master_1500.sql");
    const auto v2000 = master("master_2000.sql");
    // The typed pos is not always the outlet code that gets stored: under 1.500, 123 ends as
    // outlet 12 and 130 as 13, while 14 stays 14; under 2.000, 001 ends as 010. Versions come both
    // with and without trailing blanks, since both must be recognised.
    struct Case
    {
        const TestDatabase *db;
        const char *klijent;
        const char *pos;
        const char *version;
        const char *row;
    } cases[] = {
        {v1500.get(), "001", "123", "1.500     ", "001|Ugostiteljstvo Sever|t|12 |XXXXX |Kafe Centar"},
        {v1500.get(), "001", "130", "1.500", "001|Ugostiteljstvo Sever|t|13 |001XX |Restoran Dunav"},
        {v1500.get(), "001", "14", "1.500", "001|Ugostiteljstvo Sever|t|14 |00114 |Bife Stanica"},
        {v2000.get(), "001", "001", "2.000     ", "001|Ugostiteljstvo Sever|t|010|00110X|Restoran Dunav"},
    };
    // The row is not reset between cases. Each one expects a different outlet from the case
    // before, so a run that wrote nothing would show.
    for (const Case &c : cases) {
        dravlink::host::MessageRecorder boxes;
        const MasterSyncResult result = synchronizeFromMaster(input(*c.db, c.klijent, c.pos, c.version));
        EXPECT_EQ(result.outcome, MasterSyncOutcome::Done) << c.pos;
        EXPECT_EQ(result.row.size(), 13u);
        EXPECT_EQ(local->query(Summary), c.row);
        EXPECT_EQ(boxes.count(), 0u);
    }
    // The master's connection is gone once the run is over.
    EXPECT_EQ(local->query("select count(*) from pg_stat_activity where datname='" + v1500->name() + "';"), "0");
}

TEST_F(MasterSyncTest, ARefusalChangesNothing)
{
    const auto v1500 = master("master_1500.sql");
    const auto v2000 = master("master_2000.sql");
    // Taken once for all cases, so a change made by one refusal would also fail the comparisons
    // after it.
    const std::string before = local->query("select * from postavka;");
    struct Case
    {
        MasterSyncInput in;
        MasterSyncOutcome outcome;
        // Whether a message box appears during the run itself. Only the lookup against the wrong
        // schema expects one, as its connection succeeds and a statement then fails; the other
        // refusals are reported by their outcome alone, even the unreachable server.
        bool libraryBox;
    } cases[] = {
        {input(*v1500, "002", "21", "1.500"), MasterSyncOutcome::NoFirm, false},
        {input(*v2000, "003", "001", "2.000"), MasterSyncOutcome::NoFirm, false},
        {input(*v1500, "009", "12", "1.500"), MasterSyncOutcome::NotActive, false},
        {input(*v2000, "001", "002", "2.000"), MasterSyncOutcome::NotActive, false}, // not active
        {input(*v1500, "001", "12", "1.000     "), MasterSyncOutcome::UnknownVersion, false},
        {input(*v1500, "001", "12", "3.000"), MasterSyncOutcome::UnknownVersion, false},
        {input(*v1500, "001", "12", ""), MasterSyncOutcome::Incomplete, false},
        {input(*v1500, "   ", "12", "1.500"), MasterSyncOutcome::Incomplete, false},
        {input(*v2000, "001", "12", "1.500"), MasterSyncOutcome::LookupFailed, true}, // wrong schema
        {{"001", "12", "/nonexistent/kelvora", v1500->name(), "postgres", "x", "1.500"}, MasterSyncOutcome::NoServer,
         false},
    };
    for (const Case &c : cases) {
        dravlink::host::MessageRecorder boxes;
        const MasterSyncResult result = synchronizeFromMaster(c.in);
        EXPECT_EQ(result.outcome, c.outcome) << c.in.klijent << "/" << c.in.pos << "/" << c.in.version;
        EXPECT_TRUE(result.row.empty());
        // Each refusal must have a text to show the user, since most of them raise no box of their
        // own.
        EXPECT_FALSE(masterSyncMessage(c.outcome).empty());
        EXPECT_EQ(boxes.count(), c.libraryBox ? 1u : 0u);
        EXPECT_EQ(local->query("select * from postavka;"), before);
    }
}

TEST_F(MasterSyncTest, AnotherTillIsAMasterOfVersionZero)
{
    // This master has the till's own schema, and its settings row is the source. Firm 005 in the
    // result therefore comes from that row and not from the typed 777, and the outlet name, which
    // the update leaves alone, is read back from it for comparison.
    const auto other = std::make_unique<TestDatabase>();
    ASSERT_TRUE(other->created());
    ASSERT_TRUE(other->exec("update postavka set kli_sifra='005', kli_naziv='Glavna kasa', obj_maska='00500X';"));
    // The codes typed do not matter, as long as both are there.
    const MasterSyncResult result = synchronizeFromMaster(input(*other, "777", "7", "0.000"));
    EXPECT_EQ(result.outcome, MasterSyncOutcome::Done);
    EXPECT_EQ(local->query(Summary), "005|Glavna kasa|t|001|00500X|" + other->query("select trim(obj_naziv) from postavka;"));
}

TEST(MasterSyncText, TheConnectionTextQuotesEveryValueAndGivesUp)
{
    // The quote inside the password is escaped, so what looks like a second password setting stays
    // part of the one value. The timeout is in seconds and bounds the wait for a master that does
    // not answer.
    EXPECT_EQ(masterConnectionText("h", "5432", "d b", "u", "p' password='x"),
              "host='h' port='5432' dbname='d b' user='u' password='p\\' password=\\'x' connect_timeout='10'");
    // An empty port is left out altogether, not written as an empty value, so libpq applies its
    // own default.
    EXPECT_EQ(masterConnectionText("h", "", "d", "u", "p"),
              "host='h' dbname='d' user='u' password='p' connect_timeout='10'");
}

} // namespace
