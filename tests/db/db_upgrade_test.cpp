// An existing database brought up to date by db/upgrade.sh: every step of db/upgrade/ in
// order, run twice. A database of the layout before each station had a till code, made
// by that layout's own installer (tests/db/fixtures/before_till_codes), ends with today's
// schema, ownership and rights; its settings row and its device's articles stay the one
// till's, and a second till's row and mirror can join them.

#include "support/installed_database.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <string>

using kelvora::test::InstalledDatabase;

namespace {

const std::string AsTill = "set role tovik; set search_path to public, root, funkcije; ";

// psql on a database made by an installer, as the test cluster's superuser.
std::string psql(const InstalledDatabase &db, const std::string &sql, bool *ok = nullptr)
{
    std::string out;
    const bool done = kelvora::test::runShell("psql -X -v ON_ERROR_STOP=1 -Atq -d " + db.name()
                                                  + " -f - <<'END_OF_SQL'\n" + sql + "\nEND_OF_SQL",
                                              &out);
    if (ok)
        *ok = done;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

bool exec(const InstalledDatabase &db, const std::string &sql)
{
    bool ok = false;
    psql(db, sql, &ok);
    return ok;
}

std::string query(const InstalledDatabase &db, const std::string &sql)
{
    return psql(db, sql);
}

} // namespace

TEST(Upgrade, EveryLayoutEndsWithTodaysSchemaAndRunsTwice)
{
    KELVORA_REQUIRE_DB();
    InstalledDatabase today(kelvora::test::todaysInstaller(), "demo");
    ASSERT_TRUE(today.created());
    // Each installer's own database: the earlier layout's, and today's (nothing to do).
    for (const std::string &installer : {kelvora::test::beforeTillCodesInstaller(), kelvora::test::todaysInstaller()}) {
        SCOPED_TRACE(installer);
        InstalledDatabase old(installer, "demo");
        ASSERT_TRUE(old.created());
        ASSERT_TRUE(kelvora::test::upgradeDatabase(old.name()));
        ASSERT_TRUE(kelvora::test::upgradeDatabase(old.name()));
        EXPECT_EQ(kelvora::test::schemaDifference(old.name(), today.name()), "");
    }
}

// The program's role owns nothing and creates nothing, in a new database and in one made
// when it owned the database and with it schema public.
TEST(Upgrade, TheProgramsRoleOwnsNothingInANewOrUpgradedDatabase)
{
    KELVORA_REQUIRE_DB();
    InstalledDatabase today(kelvora::test::todaysInstaller(), "demo");
    InstalledDatabase old(kelvora::test::beforeTillCodesInstaller(), "demo");
    ASSERT_TRUE(today.created() && old.created());
    // Before: the old installer made tovik the database's owner.
    ASSERT_EQ(query(old, "select pg_get_userbyid(datdba) from pg_database where datname=current_database();"), "tovik");
    ASSERT_TRUE(exec(old, AsTill + "create table public.strana (a int); drop table public.strana;"));
    ASSERT_TRUE(kelvora::test::upgradeDatabase(old.name()));

    const char *const refused[] = {
        "drop table kasa_dok;",
        "drop table fp_artikli;",
        "alter table fp_artikli disable row level security;",
        "drop policy fp_artikli_kasa on fp_artikli;",
        "create table public.kasa_dok2 (a int);",
        "create table root.kasa_dok2 (a int);",
        "create function public.fp_kasa() returns char(3) language sql as 'select ''002''::char(3)';",
        "create view public.v as select 1;",
        "create temporary table t (a int);",
        "create schema strana;",
        "drop schema public cascade;",
        "alter function funkcije.fp_kasa() rename to x;",
    };
    for (const InstalledDatabase *db : {&today, &old}) {
        SCOPED_TRACE(db->name());
        for (const char *sql : refused)
            EXPECT_FALSE(exec(*db, AsTill + sql)) << sql;
        EXPECT_EQ(query(*db, "select string_agg(pg_get_userbyid(datdba), ',') from pg_database"
                             " where datname=current_database() and datdba='tovik'::regrole;"),
                  "");
        EXPECT_EQ(query(*db, "select count(*) from pg_class where relowner='tovik'::regrole;"), "0");
        EXPECT_EQ(query(*db, "select count(*) from pg_namespace where nspowner='tovik'::regrole;"), "0");
        // The mirror's row policy reads the till once per statement, not once per row.
        EXPECT_NE(query(*db, AsTill + "explain select * from fp_artikli where plu=1;").find("InitPlan"),
                  std::string::npos);
        // What the program does: reads, writes, numbers and calls.
        EXPECT_TRUE(exec(*db, AsTill + "insert into godina (sifra) values ('1999'); delete from godina where sifra='1999';"
                                       " select funkcije.fp_kasa(); select dblink_get_connections();"));
    }
}

// A receipt left being issued by a database that could not record whether its payment
// went to the device may have printed: the recovery must not take it for unprinted.
TEST(Upgrade, AReceiptLeftBeingIssuedCountsAsPossiblyPaid)
{
    KELVORA_REQUIRE_DB();
    InstalledDatabase old(kelvora::test::beforeTillCodesInstaller(), "demo");
    ASSERT_TRUE(old.created());
    ASSERT_TRUE(exec(old, "insert into kasa_dok (kid, objekat, vd, broj, magacin, tip, kasir, iznos, stt_fp, fp_stanje,"
                          " fp_pocetak) select '001', '001', '255', lpad(n::text, 6, '0'), '001', 'S', '01', 100, true,"
                          " s, timestamp '2026-12-01 10:00' + n * interval '1 minute'"
                          " from unnest(array['C','U','O','S','G','N']) with ordinality as t(s, n);"));
    ASSERT_TRUE(kelvora::test::upgradeDatabase(old.name()));
    ASSERT_TRUE(kelvora::test::upgradeDatabase(old.name()));
    EXPECT_EQ(query(old, "select string_agg(fp_stanje || ':' || coalesce(to_char(fp_placanje, 'HH24:MI'), '-'), ','"
                         " order by broj) from kasa_dok where vd='255';"),
              "C:-,U:10:02,O:10:03,S:-,G:-,N:-");
}

TEST(Upgrade, AOneTillDatabaseKeepsItsSettingsAndArticlesAndTakesASecondTill)
{
    KELVORA_REQUIRE_DB();
    InstalledDatabase db(kelvora::test::beforeTillCodesInstaller(), "demo");
    ASSERT_TRUE(db.created());
    ASSERT_TRUE(exec(db, "insert into fp_artikli (naziv, sifra, plu, cena, stt) values ('Espresso', '000001', 1, 150.00, true),"
                         " ('Pljeskavica', '000015', 2, 750.00, true);"));
    ASSERT_TRUE(kelvora::test::upgradeDatabase(db.name()));
    // Run twice by mistake: nothing changes and nothing fails.
    ASSERT_TRUE(kelvora::test::upgradeDatabase(db.name()));

    const std::string mirror = "select string_agg(kasa || ':' || trim(naziv) || '=' || plu, ',' order by plu)"
                               " from fp_artikli;";
    EXPECT_EQ(query(db, AsTill + mirror), "001:Espresso=1,001:Pljeskavica=2");

    ASSERT_TRUE(exec(db, "insert into postavka (kli_sifra, obj_sifra, pos_sifra) values ('001', '001', '002');"));
    EXPECT_FALSE(exec(db, "insert into postavka (kli_sifra, obj_sifra, pos_sifra) values ('001', '001', '002');"));
    ASSERT_TRUE(exec(db, AsTill + "set kelvora.kasa to '002'; insert into fp_artikli (naziv, plu) values ('Kafa', 1);"));
    EXPECT_EQ(query(db, AsTill + "set kelvora.kasa to '001'; " + mirror), "001:Espresso=1,001:Pljeskavica=2");
    EXPECT_EQ(query(db, AsTill + "set kelvora.kasa to '002'; " + mirror), "002:Kafa=1");
}
