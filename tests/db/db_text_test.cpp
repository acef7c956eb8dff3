// funkcije.oem2ansi: CP852 bytes as stored turn into Windows-1250 text, which the database
// (WIN1250) can then hand on as UTF-8.

#include "support/test_database.h"

#include <gtest/gtest.h>

#include <string>

using kelvora::test::TestDatabase;

namespace {

std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The UTF-8 form of oem2ansi over the CP852 bytes given in hexadecimal.
std::string oem2ansiUtf8(const TestDatabase &db, const std::string &cp852Hex)
{
    return db.query("select encode(convert_to(funkcije.oem2ansi(convert_from(decode('" + cp852Hex
                    + "','hex'),'WIN1250')),'UTF8'),'hex');");
}

TEST(Oem2Ansi, ConvertsTheLettersOfCp852)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db("kelvora_empty");
    ASSERT_TRUE(db.created());

    struct Case
    {
        const char *name;
        const char *cp852;
        const char *text;
    } cases[] = {
        {"Serbian small", "9f86d0e7a7", "čćđšž"},
        {"Serbian capital", "ac8fd1e6a6", "ČĆĐŠŽ"},
        {"a name", "4b617261d06f72d0657661", "Karađorđeva"},
        {"ASCII unchanged", "4b61666120302c3235202a2d2f", "Kafa 0,25 *-/"},
        {"other Central European letters", "84818b88e4ea", "äüőłńŕ"},
        {"signs", "f5f8f6aeaf", "§°÷«»"},
        {"box drawing has no Windows-1250 form", "c4b3dbc5", "????"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(oem2ansiUtf8(db, c.cp852), hex(c.text));
    }
    EXPECT_EQ(db.query("select funkcije.oem2ansi(null) is null, funkcije.oem2ansi('') = '';"), "t|t");
}

// Every byte above 127 comes out as a character UTF-8 knows, so convert_to never fails on a
// stored name; the whole table is checked against the public definitions of both pages.
TEST(Oem2Ansi, EveryUpperByteHasAWindows1250Character)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db("kelvora_empty");
    ASSERT_TRUE(db.created());

    std::string allUpper;
    for (int b = 128; b < 256; ++b) {
        static const char digits[] = "0123456789abcdef";
        allUpper += digits[b >> 4];
        allUpper += digits[b & 15];
    }
    const std::string expected = "ÇüéâäůćçłëŐőîŹÄĆ"
                                 "ÉĹĺôöĽľŚśÖÜŤťŁ×č"
                                 "áíóúĄąŽžĘę¬źČş«»"
                                 "?????ÁÂĚŞ????Żż?"
                                 "??????Ăă???????¤"
                                 "đĐĎËďŇÍÎě????ŢŮ?"
                                 "ÓßÔŃńňŠšŔÚŕŰýÝţ´"
                                 "\u00AD˝˛ˇ˘§÷¸°¨˙űŘř?\u00A0";
    EXPECT_EQ(oem2ansiUtf8(db, allUpper), hex(expected));
}

// The program calls it unqualified through its search path, also as its own role, and the
// article search sorts by it.
TEST(Oem2Ansi, ReachableByTheProgram)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db;
    ASSERT_TRUE(db.created());
    EXPECT_EQ(db.query("set role tovik; set search_path to public, root, funkcije;"
                       "select encode(convert_to(oem2ansi(naziv),'UTF8'),'hex') from artikli"
                       " where sifra='000016';"),
              hex("Karađorđeva šnicla"));
    EXPECT_EQ(db.query("set role tovik; set search_path to public, root, funkcije;"
                       "select count(*) from (select naziv from artikli order by oem2ansi(naziv)) a;"),
              db.query("select count(*) from artikli;"));
}

} // namespace
