/*
 * Sends values to the server as SQL literals and checks that the same values come back. The bytea
 * test encodes raw bytes, inserts them through SqlLiteral and reads them as hex; the other test
 * fills numbered placeholders with _TOPGSET and reads typed columns with Get. Both run on the
 * fixture's connection and end by checking that no message box appeared.
 */
#include "pg_session.h"

using namespace dravlink;

TEST_F(PgSession, ByteaRoundTripThroughTheDatabase)
{
    ASSERT_TRUE(PGEXEC(pg, Value("create table slike (id int4, slika bytea);")));
    // The explicit length keeps the embedded zero bytes; a plain C string would end at the first
    // one.
    std::string bytes("'quote' \\back\\slash \0zero\0 ''\\\\ \x01\x7f\x80\xff end", 36);
    std::string all;
    for (int c = 0; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    int id = 0;
    for (const std::string &original : {bytes, all, std::string()}) {
        ++id;
        // Only the first round passes the connection. The others pass nullptr and rely on oPg,
        // which the fixture sets to the same one.
        const Value encoded = PGENCODE(bytes == original ? pg : nullptr, original);
        ASSERT_NE(encodedBytes(encoded), nullptr);
        ASSERT_TRUE(PGEXEC(pg, Value("insert into slike values (" + std::to_string(id) + ","
                                     + SqlLiteral(encoded) + ");")));
        Value hex = PGGET(pg, Value("select encode(slika,'hex') from slike where id="
                                    + std::to_string(id) + ";"));
        EXPECT_EQ(PGDECODE(Value(), hex.toText()), original) << "row " << id;
        EXPECT_EQ(PGGET(pg, Value("select length(slika) from slike where id=" + std::to_string(id) + ";")),
                  Value(static_cast<int>(original.size())));
    }
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(PgSession, LiteralsAreReadBackAsTheSameValues)
{
    std::string sql = "select Var1::text as t, Var2::numeric as n, Var3::date as d, Var4::bool as b, "
                      "Var5::date as e;";
    // _TOPGSET trims text, so Var1 becomes 'O''Brien', and writes the empty date as null, which
    // Get turns back into an empty Date.
    _TOPGSET(sql, {Value("  O'Brien  "), Value(Decimal::parse("-12.50")),
                   Value(Date::fromYmd(2024, 3, 5)), Value(true), Value(Date())});
    TResultPtr res = PGUSE(pg, Value(sql));
    ASSERT_TRUE(res->exist());
    EXPECT_EQ(res->Get(Value("t")), Value("O'Brien"));
    EXPECT_EQ(res->Get(Value("n")).toNumber().toString(), "-12.50");
    EXPECT_EQ(res->Get(Value("d")), Value(Date::fromYmd(2024, 3, 5)));
    EXPECT_EQ(res->Get(Value("b")), Value(true));
    EXPECT_EQ(res->Get(Value("e")), Value(Date()));
    PGCLOSE(res);

    Value arr = PGGET(pg, Value("select array_length(" + SqlLiteral(Value::array({1, 2, 3})) + ", 1);"));
    EXPECT_EQ(arr, Value(3));
    EXPECT_EQ(PGGET(pg, Value("select " + SqlLiteral(Value("a'b\\c")) + "::text;")), Value("a'b\\c"));
    EXPECT_EQ(boxes->count(), 0u);
}
