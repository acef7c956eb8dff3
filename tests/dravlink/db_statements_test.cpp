/*
 * Checks the functions that run a statement or manage the connection's type and schema lists.
 * PGGET shapes its answer by the number of rows, PGEXEC runs a statement and frees its result, and
 * PGUSE hands the result set to the caller. Called without a connection they fall back to oPg, and
 * failures show up in the recorded message boxes, so the tests check return values and box counts
 * together.
 */
#include "pg_session.h"

using namespace dravlink;

namespace {

// An object whose member "Result" holds the SQL, as a query template does.
class FakeQuery : public Object
{
public:
    explicit FakeQuery(std::string sql) : m_sql(std::move(sql)) {}
    std::string className() const override { return "TQuery"; }
    Value get(std::string_view name) override
    {
        // A nil for other names means that SQL is found under "Result" alone, in whatever letter
        // case the caller uses.
        return sameName(name, "Result") ? Value(m_sql) : Value();
    }

private:
    std::string m_sql;
};

} // namespace

TEST_F(PgSession, PgGetByNumberOfRows)
{
    EXPECT_EQ(PGGET(pg, Value("select 5;")), Value(5));
    // One row gave a plain value above; several rows give an array in row order, which the order
    // by fixes.
    Value two = PGGET(pg, Value("select g from generate_series(1, 2) g order by g desc;"));
    ASSERT_TRUE(two.isArray());
    EXPECT_EQ(two.size(), 2u);
    EXPECT_EQ(two.at(0), Value(2));
    EXPECT_EQ(two.at(1), Value(1));

    // With no rows the answer is the empty value of the column's type. A timestamp gives nil here,
    // although Get on an empty result gives empty text.
    const std::pair<const char *, Value> noRows[] = {
        {"1::int4", Value(0)},
        {"1.5::numeric", Value(0)},
        {"current_date", Value(Date())},
        {"true", Value(false)},
        {"'a'::char(3)", Value("")},
        {"'a'::text", Value("")},
        {"'10:00'::time", Value("")},
        {"now()::timestamp", Value()},
        {"'a'::varchar", Value()},
    };
    for (const auto &[expr, empty] : noRows) {
        Value v = PGGET(pg, Value(std::string("select ") + expr + " where false;"));
        EXPECT_EQ(v, empty) << expr;
        EXPECT_EQ(v.type(), empty.type()) << expr;
    }
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(PgSession, PgGetOfAFailedStatementIsNil)
{
    Value v = PGGET(pg, Value("select count(*) from nema_takve_tabele;"));
    // A failed statement gives nil and one box; a query without rows shows no box.
    EXPECT_TRUE(v.isNil());
    EXPECT_EQ(boxes->count(), 1u);
}

TEST_F(PgSession, StatementFunctionsFallBackToOPgAndTakeQueryObjects)
{
    auto query = std::make_shared<FakeQuery>("select 'iz upita'::text;");
    EXPECT_EQ(PGGET(Value(query)), Value("iz upita"));
    EXPECT_EQ(PGGET(nullptr, Value("select 3;")), Value(3));
    EXPECT_TRUE(PGEXEC(Value("select 1;")));
    TResultPtr res = PGUSE(Value(query));
    ASSERT_NE(res, nullptr);
    // Shows that the call without a connection ran on the fixture's session.
    EXPECT_EQ(res, pg->Result);
    EXPECT_EQ(res->Get(Value(1)), Value("iz upita"));
    PGCLOSE(res);

    // With no connection to fall back to, PGUSE returns a null pointer, not the empty result set
    // that a failed statement gives.
    host::setOPg(nullptr);
    EXPECT_EQ(PGUSE(Value("select 1;")), nullptr);
    EXPECT_FALSE(PGEXEC(Value("select 1;")));
    EXPECT_TRUE(PGGET(Value("select 1;")).isNil());
}

TEST_F(PgSession, PgExecReleasesItsResult)
{
    EXPECT_TRUE(PGEXEC(pg, Value("select 1;")));
    ASSERT_NE(pg->Result, nullptr);
    // The Result object stays on the connection, but its handle is freed, after a failure as well.
    EXPECT_EQ(pg->Result->resID(), nullptr);

    EXPECT_FALSE(PGEXEC(pg, Value("selec 1;")));
    ASSERT_EQ(boxes->count(), 1u);
    EXPECT_EQ(boxes->messages()[0].title, "Result:7");
    ASSERT_NE(pg->Result, nullptr);
    EXPECT_EQ(pg->Result->resID(), nullptr);

    // A failed PGUSE still hands out a result set, without rows.
    TResultPtr res = PGUSE(pg, Value("selec 1;"));
    ASSERT_NE(res, nullptr);
    EXPECT_FALSE(res->exist());
    PGCLOSE(res);
}

TEST_F(PgSession, PgTypesLoadsTheTypeTable)
{
    // The fixture loaded it once.
    ASSERT_EQ(pg->Types.size(), 15u);
    // Entries are keyed by the element type's oid but carry the array type's name, hence the
    // leading underscore.
    EXPECT_EQ(typeNameOf(pg->Types, 23), "_int4");
    EXPECT_EQ(typeNameOf(pg->Types, 1700), "_numeric");
    EXPECT_EQ(typeNameOf(pg->Types, 1043), "");
    for (size_t i = 1; i < pg->Types.size(); ++i)
        EXPECT_LE(pg->Types[i - 1].oid, pg->Types[i].oid);

    // A server whose type query yields nothing.
    ASSERT_TRUE(pg->exec("create schema lazni; create table lazni.pg_type (typelem oid, typname name);"));
    // pg_catalog is searched first unless the path names it, so it has to be listed after lazni
    // for the empty pg_type to hide the real one.
    ASSERT_TRUE(pg->exec("set search_path to lazni, pg_catalog;"));
    pg->Types.clear();
    EXPECT_FALSE(PGTYPES(pg));
    EXPECT_TRUE(pg->Types.empty());
    ASSERT_EQ(boxes->count(), 1u);
    EXPECT_EQ(boxes->messages()[0].title, "Paznja");
    EXPECT_EQ(boxes->messages()[0].text, "Ucitavanje tipova nije uspelo !");

    // Without any connection.
    boxes->clear();
    EXPECT_FALSE(PGTYPES(TDravlink::New()));
    // Checks just the last box, so others may come before it.
    EXPECT_EQ(boxes->messages().back().text, "Ucitavanje tipova nije uspelo !");
}

TEST_F(PgSession, SchemasAreRegisteredAndRemoved)
{
    ASSERT_TRUE(pg->exec("create schema posl2024; create table posl2024.b (a int4); create table posl2024.a (a int4);"
                         "create schema posl2025; create table posl2025.c (a int4);"
                         "create schema prazna;"));
    EXPECT_TRUE(PGSCHEMAADD(pg, "posl2024"));
    // The tables come back sorted by name, though b was created before a.
    ASSERT_EQ(pg->Tables.size(), 2u);
    EXPECT_EQ(pg->Tables[0].schema, "posl2024");
    EXPECT_EQ(pg->Tables[0].table, "a");
    EXPECT_EQ(pg->Tables[1].table, "b");

    // A schema without tables and one that does not exist both give false and add nothing; the
    // quote in the second name must not break the query.
    EXPECT_FALSE(PGSCHEMAADD(pg, "prazna"));
    EXPECT_FALSE(PGSCHEMAADD(pg, "nema'seme"));
    EXPECT_EQ(pg->Tables.size(), 2u);
    EXPECT_TRUE(PGSCHEMAADD(pg, "posl2025"));
    // Adding a schema again lists its tables again: 2 + 1 + 1 = 4. Removing it drops both copies.
    EXPECT_TRUE(PGSCHEMAADD(pg, "posl2025"));
    EXPECT_EQ(pg->Tables.size(), 4u);
    EXPECT_EQ(boxes->count(), 0u);

    EXPECT_TRUE(PGSCHEMAREMOVE(pg, "posl2025"));
    EXPECT_EQ(pg->Tables.size(), 2u);
    EXPECT_TRUE(PGSCHEMAREMOVE(pg, "nista"));
    EXPECT_EQ(pg->Tables.size(), 2u);
    EXPECT_TRUE(PGSCHEMAADD(pg, "posl2025"));
    // "posl" is no schema here, yet it removes posl2024 and posl2025, since a partial name
    // matches; the empty name below matches everything.
    EXPECT_TRUE(PGSCHEMAREMOVE(pg, "posl"));
    EXPECT_TRUE(pg->Tables.empty());
    EXPECT_TRUE(PGSCHEMAADD(pg, "posl2025"));
    EXPECT_TRUE(PGSCHEMAREMOVE(pg, ""));
    EXPECT_TRUE(pg->Tables.empty());
}

TEST_F(PgSession, PgSchemaCreatesAMissingSchema)
{
    EXPECT_FALSE(PGSCHEMA(pg, Value()));
    EXPECT_FALSE(PGSCHEMA(pg, Value("")));
    ASSERT_EQ(boxes->count(), 2u);
    EXPECT_EQ(boxes->messages()[0].text, "Naziv seme nije zadat !");
    EXPECT_EQ(boxes->messages()[0].title, "Paznja");

    boxes->clear();
    EXPECT_TRUE(PGSCHEMA(pg, Value("public")));
    // The embedded quote and the capitals must survive as an identifier, which the exact nspname
    // comparison confirms. The second call finds the schema and succeeds without creating it
    // again.
    EXPECT_TRUE(PGSCHEMA(pg, Value("Nova\"Sema")));
    EXPECT_EQ(PGGET(pg, Value("select count(*) from pg_namespace where nspname='Nova\"Sema';")), Value(1));
    EXPECT_TRUE(PGSCHEMA(pg, Value("Nova\"Sema")));
    EXPECT_EQ(boxes->count(), 0u);
}
