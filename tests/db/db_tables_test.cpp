// The tables of a Kelvora database as the program needs them: present, with row identity,
// with types the program's type table knows, writable by the program's role; and the demo
// data a till can start with.

#include "support/test_database.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

using kelvora::test::TestDatabase;

namespace {

const char *const kTables[] = {
    "godina", "postavka", "postavka_img", "moduli", "comm_type", "comm_speed", "izvestaji", "tipovi",
    "korisnik", "tarife", "artikli", "artikli_barkod", "partneri", "reoni", "stolovi", "podgrupa",
    "subgrupa", "kasa_dok", "kasa_stav", "kasa_report", "fp_artikli", "fp_report", "dokument",
    "rpromet", "banke", "magacini", "adr_mesta", "komitenti", "radnici", "mp", "tekuci",
    "sredstva_grupa", "sredstva_stope", "sredstva", "jprihod",
    "brojaci", "porudzbine_u_radu", "kasa_razmena",
};

std::string tableList()
{
    std::string list;
    for (const char *t : kTables)
        list += std::string(list.empty() ? "" : ",") + "'" + t + "'";
    return list;
}

TEST(Tables, EveryTableWithRowIdentityAndKnownTypes)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db("kelvora_empty");
    ASSERT_TRUE(db.created());

    const std::string list = tableList();
    EXPECT_EQ(db.query("select count(*) from pg_tables where schemaname='public' and tablename in (" + list + ");"),
              std::to_string(std::size(kTables)));

    // Every table but the settings row has the oid identity column, unique.
    EXPECT_EQ(db.query("select string_agg(t.tablename, ',' order by t.tablename) from pg_tables t"
                       " where t.schemaname='public' and t.tablename <> 'postavka' and not exists ("
                       "  select 1 from information_schema.columns c where c.table_schema='public'"
                       "  and c.table_name=t.tablename and c.column_name='oid' and c.data_type='bigint'"
                       "  and c.is_identity='YES' and c.identity_generation='BY DEFAULT');"),
              "");
    EXPECT_EQ(db.query("select count(*) from pg_indexes i join pg_tables t on t.tablename=i.tablename"
                       " where t.schemaname='public' and i.indexdef like 'CREATE UNIQUE INDEX % (oid)';"),
              std::to_string(std::size(kTables) - 1));

    // The settings row is SysPos: its 36 columns and nothing else.
    EXPECT_EQ(db.query("select count(*), count(*) filter (where column_name='oid') from information_schema.columns"
                       " where table_schema='public' and table_name='postavka';"),
              "36|0");

    // No varchar or time-zone types: the program would read them as no value.
    EXPECT_EQ(db.query("select string_agg(table_name || '.' || column_name, ',') from information_schema.columns"
                       " where table_schema='public' and data_type in"
                       " ('character varying','timestamp with time zone','time with time zone');"),
              "");
}

TEST(Tables, ProgramRoleReadsWritesAndCalls)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db("kelvora_empty");
    ASSERT_TRUE(db.created());

    EXPECT_EQ(db.query("select string_agg(relname, ',') from pg_class c join pg_namespace n on n.oid=c.relnamespace"
                       " where n.nspname='public' and c.relkind='r'"
                       " and not has_table_privilege('tovik', c.oid, 'select,insert,update,delete');"),
              "");
    EXPECT_EQ(db.query("select string_agg(relname, ',') from pg_class c join pg_namespace n on n.oid=c.relnamespace"
                       " where n.nspname='public' and case when c.relkind='S'"
                       " then not has_sequence_privilege('tovik', c.oid, 'usage') else false end;"),
              "");
    EXPECT_EQ(db.query("select string_agg(p.proname, ',') from pg_proc p join pg_namespace n on n.oid=p.pronamespace"
                       " where n.nspname='funkcije' and not has_function_privilege('tovik', p.oid, 'execute');"),
              "");
    EXPECT_EQ(db.query("select has_schema_privilege('tovik', 'posl' || to_char(current_date,'YYYY'), 'usage');"), "t");
    // What the session set-up does, as the program's role.
    EXPECT_TRUE(db.exec("set role tovik; set search_path to public, root, funkcije;"
                        "insert into godina (sifra) values (to_char(current_date,'YYYY'));"));
}

TEST(Tables, SettingsRowIsSingleAndStartsFromPlaceholders)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db("kelvora_empty");
    ASSERT_TRUE(db.created());

    const char *placeholder = "set role tovik; insert into postavka (kli_sifra,obj_sifra,pos_sifra) values ('***','***','***');";
    ASSERT_TRUE(db.exec(placeholder));
    EXPECT_EQ(db.query("select kli_sifra, obj_sifra, pos_sifra, kli_obveznik, pos_cp_latin, master_present,"
                       " master_persist, pos_driver is null, pos_speed is null, stamp is not null from postavka;"),
              "***|***|***|f|t|f|f|t|t|t");
    EXPECT_FALSE(db.exec(placeholder));
    EXPECT_EQ(db.query("select count(*) from postavka;"), "1");
    // The editor's save has no WHERE: it writes the one row.
    EXPECT_TRUE(db.exec("set role tovik; update postavka set pos_sifra='002', stamp=now();"));
    EXPECT_EQ(db.query("select pos_sifra from postavka;"), "002");

    const char *picture = "set role tovik; insert into postavka_img (logo,pecat) values (null,null);";
    ASSERT_TRUE(db.exec(picture));
    EXPECT_FALSE(db.exec(picture));
}

TEST(Demo, SettingsAreCompleteAndMatchTheirLists)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db;
    ASSERT_TRUE(db.created());

    EXPECT_EQ(db.query("select count(*) from postavka where kli_sifra<>'***' and obj_sifra<>'***' and pos_sifra<>'***'"
                       " and coalesce(trim(pos_driver),'')<>'' and coalesce(trim(pos_type),'')<>''"
                       " and coalesce(trim(pos_ibfm),'')<>'';"),
              "1");
    EXPECT_EQ(db.query("select trim(pos_driver), trim(nfp_driver) from postavka;"), "FpTest|NFTEST");
    // A stored value selects its list entry only when both read back the same.
    EXPECT_EQ(db.query("select (select klasa from moduli where tip='FP' and klasa=p.pos_driver)::text = p.pos_driver::text"
                       " and octet_length(p.pos_driver) = (select octet_length(klasa) from moduli where klasa=p.pos_driver),"
                       " exists (select 1 from moduli where tip='NF' and klasa=p.nfp_driver),"
                       " exists (select 1 from comm_type where naziv=p.pos_type),"
                       " exists (select 1 from comm_type where naziv=p.nfp_type),"
                       " exists (select 1 from comm_speed where brzina=p.pos_speed),"
                       " exists (select 1 from comm_speed where brzina=p.nfp_speed),"
                       " p.master_verzija = '0.000     ' and octet_length(p.master_verzija)=10"
                       " from postavka p;"),
              "t|t|t|t|t|t|t");
    // The lists as the settings editor reads them.
    EXPECT_EQ(db.query("select string_agg(trim(klasa), ',' order by sifra) from moduli where tip='NF';"),
              "NfNoPrinter,NFTEST,NFEPSON,NFTMU200,NFLP50,NFEP50,NFPARTNER");
    EXPECT_EQ(db.query("select count(*) from moduli where tip='FP';"), "13");
    EXPECT_EQ(db.query("select string_agg(naziv, ',') from (select naziv, naziv as sifra from comm_type order by sifra) t;"),
              "COM,FILE,LPT,TCP");
    EXPECT_EQ(db.query("select string_agg(brzina, ',') from (select brzina::bpchar, brzina as sifra from comm_speed"
                       " order by sifra) t;"),
              "1200,2400,4800,9600,19200,38400,57600,115200");
}

TEST(Demo, RestaurantToWorkIn)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db;
    ASSERT_TRUE(db.created());

    // Three active waiters with log-in codes; the administrator's row is not a waiter.
    EXPECT_EQ(db.query("select count(*) from korisnik where sifra<>'000000' and status and uid is not null;"), "3");
    EXPECT_EQ(db.query("select count(*), bool_or(status) from korisnik where sifra='000000' and uid is not null;"), "1|f");
    EXPECT_EQ(db.query("select string_agg(trim(sifra), ',' order by sifra) from tipovi;"), "D,N,P,S");

    // About twenty articles on sale, each with a barcode; one sold by weight.
    EXPECT_EQ(db.query("select count(*) >= 20, bool_and(status and cena > 0) from artikli;"), "t|t");
    EXPECT_EQ(db.query("select count(*) from artikli a where not exists"
                       " (select 1 from artikli_barkod b where b.sifra=a.sifra and b.status);"),
              "0");
    EXPECT_EQ(db.query("select count(*) from artikli_barkod where barkod like '2%';"), "1");
    // The order screen's scale search: first seven characters of a label, weight in 8 to 12.
    EXPECT_EQ(db.query("select a.sifra, a.jm from artikli_barkod b join artikli a on a.sifra=b.sifra"
                       " where b.status and b.barkod=substr('2000021004507',1,7);"),
              "000021|KG ");
    EXPECT_EQ(db.query("select count(*) from artikli a left join tarife t on t.sifra=a.tarifa where t.sifra is null;"), "0");

    // Two areas, tables inside the 512 x 384 picture, all free.
    EXPECT_EQ(db.query("select count(*) from reoni;"), "2");
    EXPECT_EQ(db.query("select count(*), bool_and(pozicija[1] >= 0 and pozicija[2] >= 0"
                       " and pozicija[1] + velicina[1] <= 512 and pozicija[2] + velicina[2] <= 384),"
                       " bool_and(porudzbina = 0 and konobar = '' and iznos = 0),"
                       " bool_and(exists (select 1 from reoni r where r.sifra=s.reon)) from stolovi s;"),
              "10|t|t|t");

    // Quick panels: group keys P/H + column 1-6 + row 1-3, speed keys S + 1-6 + 1-6,
    // each article on one button at most, every button on an existing article.
    EXPECT_EQ(db.query("select count(*) filter (where sifra ~ '^[PH][1-6][1-3]$'), count(*) from podgrupa;"), "8|8");
    EXPECT_EQ(db.query("select count(*) filter (where sifra ~ '^S[1-6][1-6]$'), count(*),"
                       " count(distinct artikal) = count(*),"
                       " bool_and(exists (select 1 from artikli a where a.sifra=g.artikal)),"
                       " bool_and(exists (select 1 from podgrupa p where p.sifra=g.podgrupa)) from subgrupa g;"),
              "21|21|t|t|t");
    EXPECT_EQ(db.query("select count(*) from podgrupa where sifra like 'P%';"), "4");
}

} // namespace
