// The master-database fixtures answer the settings synchronisation's lookups: thirteen
// columns of the firm and the outlet for a client and till code.

#include "support/test_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using kelvora::test::TestDatabase;

namespace {

// Reads a file of db/master below KELVORA_SOURCE_DIR, or below the working directory when the
// variable is unset. Binary mode keeps line ends and bytes as they are; a file that cannot be
// opened gives an empty string.
std::string fixture(const std::string &name)
{
    const char *root = std::getenv("KELVORA_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/db/master/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Till code 123 leads to outlet 12, its first two characters, and client 001 is looked up as
// partner 00001. The mask depends on tip_a: G gives XXXXX, F the client and XX (001XX), L the
// client and the outlet (00114). The cast to char(6) pads these five characters, hence the
// trailing blank in the expected values.
std::string lookup1500(const std::string &klijent, const std::string &pos)
{
    return "select substr(k.sifra,3,3)::char(3) as kli_sifra, k.pib as kli_pib, k.naziv as kli_naziv, k.adresa as kli_adresa, k.mesto as kli_mesto, k.mb as kli_mb, k.sd as kli_sd, case when k.pdv_obv='D' then true else false end as kli_obveznik,\r\n"
           "p.sifra as obj_sifra, p.naziv as obj_naziv, p.adresa as obj_adresa, p.mesto as obj_mesto, case p.tip_a when 'G' then 'XXXXX' when 'F' then substr(p.partner,3,3)||'XX' when 'L' then substr(p.partner,3,3)||p.sifra end::char(6) as obj_maska\r\n"
           "from (select * from magacini where partner='00'||'" + klijent + "' and sifra=substr('" + pos + "',1,2)) p\r\n"
           "left outer join partneri k on k.sifra=p.partner;\r\n";
}

// Here the code names a till and not the outlet. The active row is found by klijent and sifra, and
// its pripada leads to the outlet, so till 001 of client 001 gives outlet 010.
std::string lookup2000(const std::string &klijent, const std::string &pos)
{
    return "select k.sifra as kli_sifra, k.pib as kli_pib, k.naziv as kli_naziv, k.adresa as kli_adresa, k.mesto as kli_mesto, k.mb as kli_mb, k.sd as kli_sd, case when k.pdv_obv='D' then true else false end as kli_obveznik,\r\n"
           "m.sifra as obj_sifra, m.naziv as obj_naziv, m.adresa as obj_adresa, m.mesto as obj_mesto, m.maska as obj_maska\r\n"
           "from (select * from magacini where klijent='" + klijent + "' and sifra='" + pos + "' and status=true) p\r\n"
           "left outer join klijenti k on k.sifra=p.klijent\r\n"
           "left outer join magacini m on m.klijent=p.klijent and m.sifra=p.pripada;\r\n";
}

// Columns 1, 3, 8, 9 and 13 of the first row: client, firm name, VAT payer, outlet, mask.
std::string summary(const TestDatabase &db, const std::string &lookup)
{
    // The lookup becomes a subquery, where a semicolon would be a syntax error, so it is cut at
    // the first one.
    return db.query("select kli_sifra, trim(kli_naziv), kli_obveznik, obj_sifra, obj_maska from ("
                    + lookup.substr(0, lookup.find(';')) + ") l;");
}

TEST(Master, Version1500)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db("template0");
    ASSERT_TRUE(db.created());
    ASSERT_TRUE(db.exec(fixture("master_1500.sql")));

    EXPECT_EQ(summary(db, lookup1500("001", "123")), "001|Ugostiteljstvo Sever|t|12|XXXXX ");
    EXPECT_EQ(summary(db, lookup1500("001", "13")), "001|Ugostiteljstvo Sever|t|13|001XX ");
    EXPECT_EQ(summary(db, lookup1500("001", "14")), "001|Ugostiteljstvo Sever|t|14|00114 ");
    // The outlet exists but its firm does not: the left join leaves the firm columns NULL, which
    // read as empty text, while the case expression still gives f.
    EXPECT_EQ(summary(db, lookup1500("002", "21")), "||f|21|XXXXX ");
    // With no matching outlet there is no row at all, not even an empty one.
    EXPECT_EQ(summary(db, lookup1500("009", "12")), "");
    const std::string row = db.query(lookup1500("001", "12"));
    // Twelve bars separate thirteen columns; a second row would double the count.
    EXPECT_EQ(std::count(row.begin(), row.end(), '|'), 12) << row; // thirteen columns
}

TEST(Master, Version2000)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db("template0");
    ASSERT_TRUE(db.created());
    ASSERT_TRUE(db.exec(fixture("master_2000.sql")));

    EXPECT_EQ(summary(db, lookup2000("001", "001")), "001|Ugostiteljstvo Sever|t|010|00110X");
    EXPECT_EQ(summary(db, lookup2000("001", "002")), ""); // not active
    EXPECT_EQ(summary(db, lookup2000("003", "001")), "||f|030|00330X");
}

// A Kelvora database is itself a master of version 0.000: its own settings row.
TEST(Master, Version0000)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db;
    ASSERT_TRUE(db.created());
    // The inner select names all thirteen columns, so a missing one fails the query although only
    // four are compared.
    EXPECT_EQ(db.query("select kli_sifra, trim(kli_naziv), kli_obveznik, obj_sifra from ("
                       "select kli_sifra, kli_pib, kli_naziv, kli_adresa, kli_mesto, kli_mb, kli_sd, kli_obveznik,\r\n"
                       "obj_sifra, obj_naziv, obj_adresa, obj_mesto, obj_maska\r\n"
                       "from postavka) l;"),
              "001|Restoran Kelvora|t|001");
}

} // namespace
