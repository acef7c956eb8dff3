// Statements with bound parameters: text, NULL and bytes arrive as they were given, and a
// failure's box shows the statement but none of the values.

#include "dravlink/bound_statement.h"
#include "pg_session.h"

using namespace dravlink;

TEST(ByteaParameter, WritesHexInputForm)
{
    // No bytes still give the prefix, which the server reads as an empty value and not as NULL.
    EXPECT_EQ(byteaParameter(""), "\\x");
    EXPECT_EQ(byteaParameter(std::string("\x00\x1f\xff", 3)), "\\x001fff");
}

TEST_F(PgSession, ExecBoundPassesTextNullAndBytesAsGiven)
{
    // The bytes that most easily go wrong in a statement: zero, a control byte, a quote, a
    // backslash and 0xff.
    const std::string bytes("\x00\x01'\\\xff", 5);
    // The parameters are plain text, NULL, bytes sent in binary form, and the same bytes as hex
    // text. Both byte forms must reach the server as 0001275cff, and the $2 inside the first value
    // must not be taken for a parameter.
    TResultPtr r = execBound("select $1::text as t, $2::text is null as n, encode($3,'hex') as b, "
                             "encode($4::bytea,'hex') as h;",
                             {std::string("it's $2"), std::optional<std::string>(), {bytes, true},
                              byteaParameter(bytes)});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Get(Value("t")), Value("it's $2"));
    EXPECT_EQ(r->Get(Value("n")), Value(true));
    EXPECT_EQ(r->Get(Value("b")), Value("0001275cff"));
    EXPECT_EQ(r->Get(Value("h")), Value("0001275cff"));
    PGCLOSE(r);
    EXPECT_EQ(boxes->count(), 0u);
    EXPECT_TRUE(host::lPgReady());
}

TEST_F(PgSession, ExecBoundFailureShowsTheStatementButNoValue)
{
    ASSERT_TRUE(pg->exec("create table bound_codes (code text primary key);"));
    // Stored first so that the insert below breaks the primary key. The server's detail for that
    // error quotes the key, which the box must leave out.
    ASSERT_TRUE(pg->exec("insert into bound_codes values ('secret-4711');"));
    EXPECT_FALSE(execBound("insert into bound_codes values ($1);", {std::string("secret-4711")}));
    ASSERT_EQ(boxes->count(), 1u);
    const auto &box = boxes->messages()[0];
    EXPECT_EQ(box.title, "Exec");
    EXPECT_NE(box.text.find("QUERY: insert into bound_codes values ($1);"), std::string::npos) << box.text;
    EXPECT_EQ(box.text.find("secret-4711"), std::string::npos) << box.text;
    EXPECT_TRUE(host::lPgReady());
}

TEST_F(PgSession, ExecBoundWithoutConnectionGivesNothing)
{
    // execBound takes no connection argument and uses the host's current one. With none set it
    // returns an empty pointer and shows no box.
    host::setOPg(nullptr);
    EXPECT_FALSE(execBound("select $1;", {std::string("1")}));
    EXPECT_EQ(boxes->count(), 0u);
}
