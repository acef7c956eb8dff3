// The asynchronous calls, notifications, tracing and large objects reached by name, as
// the program's other code calls a connection's methods.

#include "pg_session.h"

#include "support/test_env.h"

#include <cstdio>

using namespace dravlink;

namespace {

// Sends every call through the lookup by name, so the conversion of arguments and results is
// tested along with the method.
Value call(const TDravlinkPtr &pg, const char *method, std::vector<Value> args = {})
{
    return pg->call(method, args);
}

TEST_F(PgSession, AsynchronousStatementByName)
{
    // The answer tells whether the mode could be set, not which mode is on: switching it off below
    // also gives true.
    EXPECT_EQ(call(pg, "SETNONBLOCKING", {Value(true)}), Value(true));
    EXPECT_EQ(call(pg, "isNonBlocking"), Value(true));
    EXPECT_EQ(call(pg, "setnonblocking", {Value(false)}), Value(true));
    EXPECT_EQ(call(pg, "isnonblocking"), Value(false));

    // Sending does not wait for the answer. The request is flushed and input is read until the
    // connection is no longer busy, since asking for the result sooner would block.
    EXPECT_EQ(call(pg, "sendQuery", {Value("select 42 as n;")}), Value(true));
    EXPECT_EQ(call(pg, "flush"), Value(true));
    EXPECT_GE(call(pg, "socket").toInt(), 0);
    // The busy state can change only when input is read, so the loop must call consumeInput each
    // time.
    while (call(pg, "isBusy").toBool())
        call(pg, "consumeInput");
    const auto first = std::dynamic_pointer_cast<TResult>(call(pg, "getResult").toObject());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Get(Value("n")), Value(42));
    // After the last result a result set is still made, from none.
    const auto after = std::dynamic_pointer_cast<TResult>(call(pg, "getResult").toObject());
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->exist());
    PGCLOSE(first);
    PGCLOSE(after);
    EXPECT_EQ(call(pg, "requestCancel"), Value(true)); // nothing runs: the request is sent all the same

    // A refused connection: false, and the session it replaced is gone.
    const TDravlinkPtr other = TDravlink::New();
    EXPECT_EQ(call(other, "connectStart", {Value("dbname=kelvora_no_such_database")}), Value(false));
    // By name, a null connection pointer reads as the number 0.
    EXPECT_EQ(other->get("ConnId"), Value(0ULL));
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(PgSession, NotificationsAndTracingByName)
{
    // A session receives its own notifications, so one connection is enough to test them.
    ASSERT_TRUE(pg->exec("listen kanal;"));
    ASSERT_TRUE(pg->exec("notify kanal;"));
    call(pg, "consumeInput");
    EXPECT_EQ(call(pg, "notify"), Value("kanal"));
    // The first call took the single waiting notification off the queue, so this one gives nil.
    EXPECT_TRUE(call(pg, "NOTIFY").isNil());

    kelvora::test::TempFolder folder;
    const std::string file = folder.file("trace.txt");
    call(pg, "trace", {Value(file)});
    ASSERT_TRUE(pg->exec("select 'u tragu';"));
    call(pg, "untrace");
    // This statement runs with tracing off and must not appear in the file.
    ASSERT_TRUE(pg->exec("select 'van traga';"));
    const std::string traced = kelvora::test::readFile(file);
    EXPECT_NE(traced.find("u tragu"), std::string::npos);
    EXPECT_EQ(traced.find("van traga"), std::string::npos);
}

TEST_F(PgSession, LargeObjectsByName)
{
    // Large object descriptors live only inside a transaction, so each group of calls opens one.
    ASSERT_TRUE(pg->exec("begin;"));
    EXPECT_EQ(call(pg, "LoOpen", {Value(987654321)}), Value(-1));
    ASSERT_EQ(boxes->count(), 1u);
    EXPECT_EQ(boxes->messages()[0].title, "Paznja");
    EXPECT_EQ(boxes->messages()[0].text, "LoOpen: Greska (-1) !");
    // The failed open has aborted the transaction, and the server would refuse further statements
    // until it is rolled back.
    ASSERT_TRUE(pg->exec("rollback;"));
    boxes->clear();

    ASSERT_TRUE(pg->exec("begin;"));
    const Value oid = call(pg, "locreat");
    ASSERT_NE(oid, Value(0));
    const Value fd = call(pg, "LoOpen", {oid});
    ASSERT_GE(fd.toInt(), 0);
    EXPECT_EQ(call(pg, "LoWrite", {fd, Value(std::string("ab\0c", 4))}), Value(4));
    // Writing nothing returns 0 and counts as success, so no box is shown.
    EXPECT_EQ(call(pg, "LoWrite", {fd, Value("")}), Value(0));
    EXPECT_EQ(call(pg, "LoTell", {fd}), Value(4));
    // From offset 1 of 4 bytes, the read of 10 below gets just the 3 that are left.
    EXPECT_EQ(call(pg, "LoSeek", {fd, Value(1), Value(SEEK_SET)}), Value(1));
    // The array carries the data back: LoRead puts the bytes in its first element and returns
    // their count.
    const Value buffer = Value::array();
    EXPECT_EQ(call(pg, "LoRead", {fd, Value(10), buffer}), Value(3));
    EXPECT_EQ(buffer.at(0), Value(std::string("b\0c", 3)));
    EXPECT_EQ(call(pg, "LoRead", {fd}), Value(0)); // no length: reads nothing
    EXPECT_EQ(call(pg, "LoClose", {fd}), Value(0));

    kelvora::test::TempFolder folder;
    const std::string file = folder.file("lo.bin");
    EXPECT_EQ(call(pg, "LoExport", {oid, Value(file)}), Value(1));
    EXPECT_EQ(kelvora::test::readFile(file), std::string("ab\0c", 4));
    // Here 1 means success, while LoClose above answers 0 for it.
    EXPECT_EQ(call(pg, "LoUnLink", {oid}), Value(1));
    EXPECT_EQ(boxes->count(), 0u);

    // Failures that return 0: the box shows 0.
    EXPECT_EQ(call(pg, "LoImport", {Value(folder.file("nema.bin"))}), Value(0));
    ASSERT_EQ(boxes->count(), 1u);
    EXPECT_EQ(boxes->messages()[0].text, "LoImport: Greska (0) !");
    pg->exec("rollback;");
}

} // namespace
