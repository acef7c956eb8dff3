// An existing database of one till, made before each station had a till of its own, brought
// up to date by db/upgrade: its settings row and its device's articles stay the one till's,
// and a second till's row and mirror can join them.

#include "support/test_database.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using kelvora::test::TestDatabase;

namespace {

// The demo database as it stood before: one settings row at most and one mirror for all.
const char *const OneTillShape =
    "drop policy fp_artikli_kasa on fp_artikli;"
    "alter table fp_artikli no force row level security;"
    "alter table fp_artikli disable row level security;"
    "alter table fp_artikli drop column kasa;"
    "drop function funkcije.fp_kasa();"
    "drop index postavka_kasa;"
    "create unique index postavka_one_row on postavka ((true));"
    "create index fp_artikli_naziv on fp_artikli (naziv);"
    "create index fp_artikli_plu on fp_artikli (plu);"
    "insert into fp_artikli (naziv, sifra, plu, cena, stt) values ('Espresso', '000001', 1, 150.00, true),"
    " ('Pljeskavica', '000015', 2, 750.00, true);";

} // namespace

TEST(Upgrade, AOneTillDatabaseKeepsItsSettingsAndArticlesAndTakesASecondTill)
{
    KELVORA_REQUIRE_DB();
    const char *source = std::getenv("KELVORA_SOURCE_DIR");
    ASSERT_TRUE(source);
    TestDatabase db("kelvora_demo");
    ASSERT_TRUE(db.created());
    ASSERT_TRUE(db.exec(OneTillShape));
    const std::string upgrade =
        kelvora::test::readFile(std::string(source) + "/db/upgrade/10_own_till_per_station.sql");
    ASSERT_FALSE(upgrade.empty());
    ASSERT_TRUE(db.exec(upgrade));
    // Run twice by mistake: nothing changes and nothing fails.
    ASSERT_TRUE(db.exec(upgrade));

    const std::string asTill = "set role tovik; set search_path to public, root, funkcije; ";
    const std::string mirror = "select string_agg(kasa || ':' || trim(naziv) || '=' || plu, ',' order by plu)"
                               " from fp_artikli;";
    EXPECT_EQ(db.query(asTill + mirror), "001:Espresso=1,001:Pljeskavica=2");

    ASSERT_TRUE(db.exec("insert into postavka (kli_sifra, obj_sifra, pos_sifra) values ('001', '001', '002');"));
    EXPECT_FALSE(db.exec("insert into postavka (kli_sifra, obj_sifra, pos_sifra) values ('001', '001', '002');"));
    ASSERT_TRUE(db.exec(asTill + "set kelvora.kasa to '002'; insert into fp_artikli (naziv, plu) values ('Kafa', 1);"));
    EXPECT_EQ(db.query(asTill + "set kelvora.kasa to '001'; " + mirror), "001:Espresso=1,001:Pljeskavica=2");
    EXPECT_EQ(db.query(asTill + "set kelvora.kasa to '002'; " + mirror), "002:Kafa=1");
}
