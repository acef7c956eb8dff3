// New codes, the catalogue search rule, and the user form's statement and checks.

#include "backoffice/catalogue.h"
#include "backoffice/user_form.h"

#include <gtest/gtest.h>

using namespace kelvora;
using dravlink::Value;

// The leading digits of the highest code are taken as a number, so blank, null and zero all lead
// to 1, and "12ab" gives 12, then 000013. The width is only a minimum: 99 at width 2 becomes 100
// and is not cut.
TEST(NextCode, AddsOneToTheHighestCodeAndPadsIt)
{
    struct Case
    {
        Value highest;
        int width;
        const char *next;
    };
    const Case cases[] = {
        {Value(""), 6, "000001"},     {Value(), 6, "000001"},        {Value(0), 5, "00001"},
        {Value("012345"), 6, "012346"}, {Value("00041"), 5, "00042"}, {Value("000000"), 2, "01"},
        {Value("05    "), 2, "06"},   {Value("99"), 2, "100"},       {Value("12ab"), 6, "000013"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextCode(c.highest, c.width), c.next) << c.highest.toDisplay();
}

TEST(CatalogueSearch, TypedTextSearchesCodeAndNameBlanksListAll)
{
    // The typed text is trimmed once and feeds both parameters, the code for an equal match and
    // the name wrapped in % for a match anywhere. Blank input sets the name to "*".
    TQuery q;
    setCatalogueSearch(q, "  kafa  ");
    EXPECT_EQ(q.get("Sifra"), Value("kafa"));
    EXPECT_EQ(q.get("Naziv"), Value("%kafa%"));
    setCatalogueSearch(q, "     ");
    EXPECT_EQ(q.get("Sifra"), Value(""));
    EXPECT_EQ(q.get("Naziv"), Value("*"));
    // The text enters the statement as a literal.
    q.Query = "where sifra=$SIFRA or naziv ilike $NAZIV";
    setCatalogueSearch(q, "a'b");
    EXPECT_EQ(q.Result(), "where sifra='a''b' or naziv ilike '%a''b%'");
}

TEST(UserForm, SaveStatementBindsEveryValue)
{
    UserRecord user;
    user.sifra = "04";
    user.username = "PERA      ";
    user.password = "TAJNA     ";
    user.uid = 0;
    // An engaged but empty string is a different value from an unset one: this photo must arrive
    // as "\x", while the signature left unset below must arrive as NULL.
    user.foto = std::string(); // ticked over an empty box
    user.status = false;

    const BoundStatement insert = userSaveStatement(true, user);
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // prefix.
    EXPECT_EQ(insert.sql.rfind("insert into korisnik (sifra,username,password,uid,", 0), 0u);
    ASSERT_EQ(insert.params.size(), 11u);
    EXPECT_EQ(insert.params[0], "04");
    EXPECT_EQ(insert.params[2], "TAJNA     ");
    EXPECT_FALSE(insert.params[3].has_value()); // code 0: NULL
    EXPECT_FALSE(insert.params[8].has_value()); // signature not ticked: NULL
    EXPECT_EQ(insert.params[9], "\\x");         // zero-length photo
    EXPECT_EQ(insert.params[10], "false");
    // No value is ever part of the text.
    EXPECT_EQ(insert.sql.find("TAJNA"), std::string::npos);

    // The update keeps the insert's parameter order: the code stays $1 and the uid stays at index
    // 3, now with a value.
    user.uid = 123456789;
    const BoundStatement update = userSaveStatement(false, user);
    EXPECT_EQ(update.sql.rfind("update korisnik", 0), 0u);
    EXPECT_NE(update.sql.find("where sifra=$1;"), std::string::npos);
    EXPECT_EQ(update.params[3], "123456789");
}

TEST(UserForm, UserNameLookupAndTitle)
{
    // Padding does not count as a change, so "MARKO     " equals "MARKO", but "MARK" is a new name
    // even though the old one begins with it.
    EXPECT_TRUE(userNameNeedsLookup("MARKO     ", true, ""));
    EXPECT_FALSE(userNameNeedsLookup("MARKO     ", false, "MARKO"));
    EXPECT_TRUE(userNameNeedsLookup("MARK      ", false, "MARKO     "));
    EXPECT_EQ(userChangeTitle("01", " MARKO     "), "[01] MARKO - Ispravka korisnika");
}
