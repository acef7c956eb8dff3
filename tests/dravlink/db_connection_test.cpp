/*
 * Runs connections against a real server and follows what each one holds and shows. Connecting
 * loads the client library; it is unloaded when the connection and every result set taken from it
 * have let go, which is checked by asking the system loader. The other tests share the fixture's
 * open connection and its message recorder, and settle which failures show a box, which stay
 * silent, and what remains usable afterwards. The loader checks hold just when nothing else in the
 * process keeps the library open, so a test must close what it opens.
 */
#include "pg_session.h"

#include <dlfcn.h>

#include <functional>

using namespace dravlink;

namespace {

// Asks the loader whether the library is in the process without loading it. A handle that comes
// back counts as one more reference, so it is closed again; otherwise the check itself would keep
// the library loaded.
bool clientLibraryLoaded()
{
    void *h = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return false;
    dlclose(h);
    return true;
}

} // namespace

TEST(DravlinkLibrary, IsNotLinkedWithTheClientLibrary)
{
    // The test program links libdravlink.so; libpq must not come with it.
    EXPECT_FALSE(clientLibraryLoaded());
}

TEST(Connection, LoadsTheClientLibraryOnlyWhileConnected)
{
    KELVORA_REQUIRE_DB();
    kelvora::test::TestDatabase db("kelvora_empty");
    ASSERT_TRUE(db.created());
    host::MessageRecorder boxes;

    // Must hold first, because a library left over from an earlier test would make the checks
    // after disconnect fail for no fault of this one.
    ASSERT_FALSE(clientLibraryLoaded());
    TDravlinkPtr pg = TDravlink::New();
    EXPECT_FALSE(pg->Connected());
    EXPECT_EQ(pg->ConnId(), nullptr);
    EXPECT_EQ(pg->Handle(), nullptr);

    // The second round shows that disconnect leaves the object fit to connect again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(pg->connect(db.conninfo())) << "round " << round;
        EXPECT_TRUE(clientLibraryLoaded());
        EXPECT_TRUE(pg->Connected());
        EXPECT_NE(pg->ConnId(), nullptr);
        EXPECT_EQ(pg->Pid(), Value(pg->backendPID()));
        EXPECT_TRUE(pg->Ip().isText()); // "" over the local socket
        // Connecting does not fill these two; they stay empty until something else does.
        EXPECT_TRUE(pg->Types.empty());
        EXPECT_TRUE(pg->Tables.empty());
        EXPECT_EQ(pg->db(), db.name());
        EXPECT_EQ(pg->user(), "postgres");
        EXPECT_EQ(pg->status(), 0);

        pg->disconnect();
        EXPECT_FALSE(clientLibraryLoaded());
        EXPECT_FALSE(pg->Connected());
        EXPECT_EQ(pg->ConnId(), nullptr);
        EXPECT_EQ(pg->Handle(), nullptr);
        // Once disconnected, the process id and address are nil, not the values of the last
        // session.
        EXPECT_TRUE(pg->Pid().isNil());
        EXPECT_TRUE(pg->Ip().isNil());
        EXPECT_EQ(pg->Result, nullptr);
    }
    EXPECT_EQ(boxes.count(), 0u);
}

TEST(Connection, AResultSetKeepsTheClientLibraryLoaded)
{
    KELVORA_REQUIRE_DB();
    kelvora::test::TestDatabase db("kelvora_empty");
    ASSERT_TRUE(db.created());
    TDravlinkPtr pg = TDravlink::New();
    ASSERT_TRUE(pg->connect(db.conninfo()));
    // The result set holds the library on its own, because its rows lie in memory that the library
    // manages.
    TResultPtr res = PGUSE(pg, Value("select 'abc'::text as t;"));
    ASSERT_NE(res, nullptr);
    pg->disconnect();
    EXPECT_TRUE(clientLibraryLoaded());
    // Still readable with the connection gone, since the rows were fetched in full.
    EXPECT_EQ(res->FieldValue(Value("t")), "abc");
    // Drops the last hold on the library, so it is unloaded here and not at disconnect.
    PGCLOSE(res);
    EXPECT_FALSE(clientLibraryLoaded());
}

TEST(Connection, RefusedConnectShowsNothingAndLeavesNothingOpen)
{
    KELVORA_REQUIRE_DB();
    host::MessageRecorder boxes;
    TDravlinkPtr pg = TDravlink::New();
    EXPECT_FALSE(pg->connect("dbname=kelvora_no_such_database user=postgres"));
    EXPECT_FALSE(pg->Connected());
    // The library made a connection object even for the refused attempt; it is no longer kept, so
    // nothing can be sent through it.
    EXPECT_EQ(pg->ConnId(), nullptr);
    EXPECT_TRUE(pg->Types.empty());
    EXPECT_TRUE(pg->Tables.empty());
    // Failed state: the library stays loaded until disconnect.
    EXPECT_NE(pg->Handle(), nullptr);
    pg->disconnect();
    EXPECT_EQ(pg->Handle(), nullptr);
    EXPECT_FALSE(clientLibraryLoaded());
    // A second disconnect finds nothing to close and does no harm.
    pg->disconnect();
    EXPECT_FALSE(pg->Connected());
    EXPECT_EQ(boxes.count(), 0u);
}

TEST(Connection, MissingClientLibraryFailsQuietly)
{
    host::MessageRecorder boxes;
    // The file name is shared by every later load, so it is kept here and put back right after the
    // attempt.
    std::string saved = PqLibrary::fileName();
    PqLibrary::setFileName("libkelvora-no-such-library.so.5");
    TDravlinkPtr pg = TDravlink::New();
    EXPECT_FALSE(pg->connect("dbname=x"));
    PqLibrary::setFileName(saved);
    EXPECT_FALSE(pg->Connected());
    EXPECT_EQ(pg->ConnId(), nullptr);
    // Unlike a refused connect, there was no library to hold, so the handle is null even before
    // any disconnect.
    EXPECT_EQ(pg->Handle(), nullptr);
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(PgSession, SecondConnectEmptiesTheTables)
{
    ASSERT_FALSE(pg->Types.empty());
    // A made-up entry, so that the check below sees the list being emptied rather than empty from
    // the start.
    pg->Tables.push_back({"x", "y"});
    // Connecting while connected replaces the session, and what was read about the old database
    // goes with it.
    ASSERT_TRUE(pg->connect(db->conninfo()));
    EXPECT_TRUE(pg->Types.empty());
    EXPECT_TRUE(pg->Tables.empty());
    EXPECT_TRUE(pg->exec("select 1;"));
}

TEST_F(PgSession, RejectedStatementShowsTheServerMessage)
{
    // Starts as true, the opposite of what is expected, so the check fails if the callback never
    // runs.
    bool readyDuringBox = true;
    // Reads the ready flag at the moment the box is shown. It has to be false then and true again
    // after exec returns.
    boxes->onShow = [&](const host::MessageRecorder::Message &m) { readyDuringBox = m.pgReady; };
    EXPECT_FALSE(pg->exec("select * from nema_takve_tabele;"));
    ASSERT_EQ(boxes->count(), 1u);
    const auto &box = boxes->messages()[0];
    EXPECT_EQ(box.title, "Result:7"); // PGRES_FATAL_ERROR
    EXPECT_NE(box.text.find("nema_takve_tabele"), std::string::npos);
    EXPECT_NE(box.text.find("\r\nQUERY:select * from nema_takve_tabele;"), std::string::npos);
    EXPECT_FALSE(readyDuringBox);
    EXPECT_TRUE(host::lPgReady());
    // The failed result stays in Result, without rows.
    ASSERT_NE(pg->Result, nullptr);
    EXPECT_FALSE(pg->Result->exist());
    EXPECT_EQ(pg->Result->resultStatus(), 7);
}

TEST_F(PgSession, StatementWithoutRowsSucceedsSilently)
{
    EXPECT_TRUE(pg->exec("create temp table leer (a int4);"));
    // A query that finds no rows succeeds just like a command that returns none. In both cases
    // exist() is false, so it cannot be used to tell a failure.
    EXPECT_TRUE(pg->exec("select * from leer;"));
    EXPECT_EQ(boxes->count(), 0u);
    ASSERT_NE(pg->Result, nullptr);
    EXPECT_FALSE(pg->Result->exist());
}

TEST_F(PgSession, StatementWithoutClientConnectionShowsExecBox)
{
    TDravlinkPtr other = TDravlink::New();
    // Never connected: no library, no connection.
    EXPECT_FALSE(other->exec("select 1;"));
    ASSERT_EQ(boxes->count(), 1u);
    EXPECT_EQ(boxes->messages()[0].title, "Exec");
    EXPECT_NE(boxes->messages()[0].text.find("\r\nQUERY: select 1;"), std::string::npos);
    // No result came back, so there is none to keep, unlike a statement the server rejects.
    EXPECT_EQ(other->Result, nullptr);
    EXPECT_TRUE(host::lPgReady());

    // A connection whose client connection was lost: the client library's own text.
    boxes->clear();
    // The failed connect has replaced the fixture's good session, so the library is loaded but
    // there is no session to run on.
    ASSERT_TRUE(pg->connect("dbname=kelvora_no_such_database user=postgres") == false);
    EXPECT_FALSE(pg->exec("select 2;"));
    ASSERT_EQ(boxes->count(), 1u);
    EXPECT_EQ(boxes->messages()[0].title, "Exec");
    EXPECT_NE(boxes->messages()[0].text.find("QUERY: select 2;"), std::string::npos);
}

TEST_F(PgSession, FailureBoxNeverShowsAPassword)
{
    // The statement has to fail for its text to be shown, password included.
    EXPECT_FALSE(pg->exec("select dblink_connect('x', 'host=127.0.0.1 port=1 password=Tajna123 dbname=a');"));
    ASSERT_EQ(boxes->count(), 1u);
    EXPECT_EQ(boxes->messages()[0].text.find("Tajna123"), std::string::npos);
    EXPECT_NE(boxes->messages()[0].text.find("password=*****"), std::string::npos);
}

TEST_F(PgSession, ResetKeepsTheSessionUsable)
{
    EXPECT_TRUE(pg->reset());
    EXPECT_TRUE(pg->Connected());
    EXPECT_TRUE(pg->exec("select 1;"));
}

TEST_F(PgSession, EscapingThroughTheConnection)
{
    EXPECT_EQ(pg->escapeString("O'Brien"), "O''Brien");
    // Eight bytes with a quote, a backslash, a zero and 0xff. The length is given because the zero
    // would end the text early.
    std::string bytes("a'b\\c\0d\xff", 8);
    // Text for between quotes: the escape form doubles the quote, the hex form has none.
    EXPECT_NE(pg->escapeBytea(bytes).find("''"), std::string::npos);
    for (const std::string &escaped : {pg->escapeBytea(bytes), pg->escapeByteaConn(bytes)}) {
        // A zero byte would cut the statement short at that point.
        EXPECT_EQ(escaped.find('\0'), std::string::npos);
        // The escaped text goes between the quotes with no further treatment, so any quote in it
        // must already be doubled.
        TResultPtr res = PGUSE(pg, Value("select '" + escaped + "'::bytea as b;"));
        // The server's bytea text turns back into every byte, the zero byte included.
        EXPECT_EQ(pg->unescapeBytea(res->FieldValue(Value("b"))), bytes);
        PGCLOSE(res);
    }
}

TEST_F(PgSession, ExecParamsAndEmptyResultsLeaveResultAlone)
{
    ASSERT_TRUE(pg->exec("select 1;"));
    TResultPtr before = pg->Result;
    // The new result is handed to the caller alone; the one kept from the last statement stays in
    // place.
    TResultPtr empty = pg->makeEmptyPGResult(1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->resultStatus(), 1);
    EXPECT_EQ(pg->Result, before);

    // One parameter, sent as the text "41" with no type, length or format given. The server casts
    // it and adds 1, and the final 0 asks for text results.
    EXPECT_TRUE(pg->execParams("select $1::int4 + 1 as n;", 1, {}, {std::string("41")}, {}, {}, 0));
    ASSERT_NE(pg->Result, nullptr);
    EXPECT_EQ(pg->Result->Get(Value("n")), Value(42));
    // True means only that a result came back, even one that holds an error, and no box is shown.
    // A caller who wants failures shown passes the answer to report, as the test of the ended
    // session does.
    EXPECT_TRUE(pg->execParams("select * from nema_takve_tabele;", 0, {}, {}, {}, {}, 0));
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(PgSession, LargeObjectFailuresAreShown)
{
    ASSERT_TRUE(pg->exec("begin;"));
    EXPECT_EQ(pg->LoOpen(987654321u), -1);
    ASSERT_GE(boxes->count(), 1u);
    EXPECT_EQ(boxes->messages().back().title, "Paznja");
    EXPECT_EQ(boxes->messages().back().text, "LoOpen: Greska (-1) !");
    // The failed open aborted the transaction; without this the next begin would not start a new
    // one.
    pg->exec("rollback;");

    boxes->clear();
    ASSERT_TRUE(pg->exec("begin;"));
    unsigned int oid = pg->LoCreat();
    ASSERT_NE(oid, 0u);
    int fd = pg->LoOpen(oid);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pg->LoWrite(fd, std::string("ab\0c", 4)), 4);
    // Writing leaves the position at 4, so without going back to the start the read would find
    // nothing.
    EXPECT_EQ(pg->LoSeek(fd, 0, SEEK_SET), 0);
    std::string data;
    EXPECT_EQ(pg->LoRead(fd, data, 10), 4);
    EXPECT_EQ(data, std::string("ab\0c", 4));
    EXPECT_EQ(pg->LoClose(fd), 0);
    EXPECT_EQ(pg->LoUnLink(oid), 1);
    EXPECT_TRUE(pg->exec("commit;"));
    EXPECT_EQ(boxes->count(), 0u);
}

// The server ends the session (an administrator, a restart): the statement that meets it
// comes back as an ordinary error result while the connection still looks good. It is
// shown once, as a lost action, after the session is open again with its set-up; an
// error of the same class about another connection (dblink) is an ordinary failure.
TEST_F(PgSession, SessionEndedByTheServerIsReopenedBeforeTheBox)
{
    const struct
    {
        const char *how;
        std::function<bool(TDravlink &)> statement;
    } cases[] = {
        {"exec", [](TDravlink &c) { return c.exec("select 1;"); }},
        {"execParams", [](TDravlink &c) { return c.report(c.execParams("select 1;", 0, {}, {}, {}, {}, 0), "select 1;"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        boxes->clear();
        // Remembered both to end exactly this session and to see afterwards that a new one took
        // its place.
        const int pid = pg->backendPID();
        // Ending the session from a second connection leaves pg unaware of it until its next
        // statement.
        TDravlinkPtr admin = TDravlink::New();
        ASSERT_TRUE(admin->connect(db->conninfo()));
        ASSERT_TRUE(admin->exec("select pg_terminate_backend(" + std::to_string(pid) + ");"));
        admin->disconnect();

        // The statement is not run again on the new session, so it still counts as failed and the
        // box asks the user to repeat the action.
        EXPECT_FALSE(c.statement(*pg));
        EXPECT_TRUE(pg->lastStatementLost());
        ASSERT_EQ(boxes->count(), 1u);
        EXPECT_EQ(boxes->messages()[0].title, "Paznja");
        EXPECT_NE(boxes->messages()[0].text.find("ponovite radnju"), std::string::npos);
        // The box for a lost session holds neither the statement nor the server's own words,
        // unlike the box for a rejected statement.
        EXPECT_EQ(boxes->messages()[0].text.find("QUERY"), std::string::npos);
        EXPECT_EQ(boxes->messages()[0].text.find("terminating"), std::string::npos);
        // Reopened before the box, with the session's date style.
        EXPECT_NE(pg->backendPID(), pid);
        // 5 March comes back day first. A new session with the server's usual style would give
        // 2024-03-05, so this shows the set-up was run again.
        EXPECT_EQ(PGGET(pg, Value("select (date '2024-03-05')::text;")), Value("05/03/2024"));
        // The flag speaks of the latest statement alone, and the query above succeeded.
        EXPECT_FALSE(pg->lastStatementLost());
        EXPECT_EQ(boxes->count(), 1u);
    }

    boxes->clear();
    // The connection that fails here is one the server tried to open itself. The session of pg is
    // intact, so the flag stays false and the box has the usual result title.
    EXPECT_FALSE(pg->exec("select dblink_connect('x', 'host=127.0.0.1 port=1 dbname=a');"));
    EXPECT_FALSE(pg->lastStatementLost());
    ASSERT_EQ(boxes->count(), 1u);
    EXPECT_NE(boxes->messages()[0].title.find("Result:"), std::string::npos);
}
