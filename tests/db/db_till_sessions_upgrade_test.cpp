// A database made before tills had live sessions and exchange folder records, brought up to
// date by its upgrade step: run twice, it holds what a new database holds, and the program's
// role can use it.

#include "support/test_database.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using kelvora::test::TestDatabase;

namespace {

const char *const LayoutBefore = "drop function funkcije.kasa_sesija(text);"
                                 "drop function funkcije.kasa_pusti(text);"
                                 "drop function funkcije.kasa_zauzmi(text);"
                                 "drop function funkcije.kasa_kljuc(text);"
                                 "drop table kasa_razmena;"
                                 "alter table kasa_dok drop column fp_sesija;";

// What the step makes, as the catalogue describes it, with the role's rights.
const char *const Made =
    "select string_agg(p.proname || ':' || md5(pg_get_functiondef(p.oid)) || ':'"
    " || has_function_privilege('tovik', p.oid, 'execute'), ',' order by p.proname)"
    " from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
    " where n.nspname = 'funkcije' and p.proname like 'kasa\\_%'"
    " union all select string_agg(table_name || '.' || column_name || ' ' || data_type || ' ' || is_nullable || ' '"
    " || coalesce(column_default, '-'), ',' order by table_name, column_name) from information_schema.columns"
    " where table_name = 'kasa_razmena' or (table_name = 'kasa_dok' and column_name = 'fp_sesija')"
    " union all select string_agg(privilege_type, ',' order by privilege_type) from information_schema.table_privileges"
    " where table_name = 'kasa_razmena' and grantee = 'tovik'"
    " union all select string_agg(indexdef, ',' order by indexdef) from pg_indexes where tablename = 'kasa_razmena';";

} // namespace

TEST(Upgrade, TillSessionsAndExchangeFoldersComeAsInANewDatabase)
{
    KELVORA_REQUIRE_DB();
    const char *source = std::getenv("KELVORA_SOURCE_DIR");
    ASSERT_TRUE(source);
    TestDatabase fresh("kelvora_demo");
    TestDatabase db("kelvora_demo");
    ASSERT_TRUE(fresh.created());
    ASSERT_TRUE(db.created());
    ASSERT_TRUE(db.exec(LayoutBefore));
    const std::string upgrade = kelvora::test::readFile(std::string(source) + "/db/upgrade/20_till_sessions.sql");
    ASSERT_FALSE(upgrade.empty());
    ASSERT_TRUE(db.exec(upgrade));
    ASSERT_TRUE(db.exec(upgrade));
    const std::string made = fresh.query(Made);
    EXPECT_NE(made.find("kasa_zauzmi"), std::string::npos) << made;
    EXPECT_EQ(db.query(Made), made);

    // The program's role takes a till, sees who has it, and records its folder.
    const std::string asTill = "set role tovik; set search_path to public, root, funkcije; ";
    EXPECT_EQ(db.query(asTill + "select funkcije.kasa_zauzmi('1'), funkcije.kasa_sesija('001') = pg_backend_pid(),"
                                " funkcije.kasa_sesija('002') is null;"),
              "t|t|t");
    EXPECT_TRUE(db.exec(asTill + "insert into kasa_razmena (kasa, folder) values ('001', '/srv/fiskal');"
                                 "update kasa_razmena set folder = '/srv/fiskal/a';"
                                 "update kasa_dok set fp_sesija = pg_backend_pid() where false;"));
}
