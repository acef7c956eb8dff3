// Report definitions without a database: reading them, putting values into their
// queries (never anything but a typed literal) and filling their pages.

#include "documents/report_definition.h"

#include "core/codepage.h"

#include <gtest/gtest.h>

using namespace kelvora;

namespace {

// Reads a definition that is expected to be valid. A fatal assertion cannot be used in a function
// that returns a value, so a failure is recorded with the parser's message and an empty definition
// lets the test go on.
ReportDefinition definition(const std::string &text)
{
    std::string error;
    const std::optional<ReportDefinition> def = parseReportDefinition(text, error);
    EXPECT_TRUE(def) << error;
    return def.value_or(ReportDefinition{});
}

// The names "lista" and "Stavke" are deliberately not in the case the parser stores, so the test
// below can see them change.
const char *const sample = "# a receipt\n"
                           "param DOKID text\n"
                           "param lista list\n"
                           "data Stavke\n"
                           "select * from kasa_stav where dokid=$DOKID;\n"
                           "end\n"
                           "page\n"
                           "<p>{$DOKID}</p>\n"
                           "end\n";

} // namespace

TEST(ReportDefinition, ReadsParametersDataSetsAndPage)
{
    const ReportDefinition def = definition(sample);
    ASSERT_EQ(def.params.size(), 2u);
    // Parameter names are stored in upper case, data set names in lower case.
    EXPECT_EQ(def.params[1].name, "LISTA");
    EXPECT_EQ(def.params[1].type, "list");
    ASSERT_EQ(def.data.size(), 1u);
    EXPECT_EQ(def.data[0].name, "stavke");
    // The text between the data line and its end is kept as written, with the semicolon, the line
    // break and the unreplaced $DOKID; values are put in only when the query is bound.
    EXPECT_EQ(def.data[0].sql, "select * from kasa_stav where dokid=$DOKID;\n");
    EXPECT_EQ(def.page, "<p>{$DOKID}</p>\n");
}

TEST(ReportDefinition, RefusesMalformedDefinitions)
{
    // The second member is a fragment of the expected message, so a definition refused for a
    // different reason fails the test too.
    const struct
    {
        const char *text;
        const char *why;
    } cases[] = {
        {"param X blob\npage\nend\n", "nepoznat tip"},
        {"param X text extra\npage\nend\n", "neispravan parametar"},
        {"page\nend\ndata s\nselect 1\n", "nedostaje"},
        {"run rm -rf /\npage\nend\n", "nepoznat red"},
        {"param X text\n", "nema stranu"},
        {"page\nend\npage\nend\n", "neispravna strana"},
        // A picture longer than an int, or more decimals than a number has.
        {"page\n<p>{x:99999999999}</p>\nend\n", "neispravan broj decimala u \"{x:99999999999}\""},
        {"page\n[if a]{+s.c:21}[/if]\nend\n", "neispravan broj decimala"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(parseReportDefinition(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(ReportDefinition, ValuesBecomeTypedQuotedLiterals)
{
    // Quotes inside a value are doubled, so the whole value stays one literal. An empty number
    // becomes null, while an empty list becomes an empty array. Dates are accepted in three
    // notations and written in one; 2024-02-30 is refused because the calendar has no such day. A
    // list is taken apart and rebuilt as an array: the item 'c"d\' becomes "c\"d\\", with a
    // backslash before the quote and before the backslash.
    const struct
    {
        const char *type;
        std::optional<std::string> value;
        const char *literal; // nullptr: refused
    } cases[] = {
        {"text", std::string("O'Brien"), "'O''Brien'"},
        {"text", std::string("a\\'); delete from artikli; --"), "'a\\''); delete from artikli; --'"},
        {"text", std::nullopt, "null::text"},
        {"number", std::string(" 12.50 "), "'12.50'::numeric"},
        {"number", std::string("-1"), "'-1'::numeric"},
        {"number", std::string("1; drop table x"), nullptr},
        {"number", std::string(""), "null::numeric"},
        {"date", std::string("2024-05-17"), "'2024-05-17'::date"},
        {"date", std::string("20240517"), "'2024-05-17'::date"},
        {"date", std::string("17.05.2024"), "'2024-05-17'::date"},
        {"date", std::string("2024-02-30"), nullptr},
        {"date", std::string("2024-05-17' or '1"), nullptr},
        {"list", std::string("'001255000001','001255000002'"), "'{\"001255000001\",\"001255000002\"}'::text[]"},
        {"list", std::string(" 'a''b' , 'c\"d\\' "), "'{\"a''b\",\"c\\\"d\\\\\"}'::text[]"},
        {"list", std::string(""), "'{}'::text[]"},
        {"list", std::string("'a') or true or dokid in ('b'"), nullptr},
        {"list", std::string("'a',"), nullptr},
        {"list", std::string("'unclosed"), nullptr},
        {"schema", std::string("posl2024"), "'posl2024'"},
        {"schema", std::string("posl2024; drop"), nullptr},
        {"schema", std::string("Posl"), nullptr},
    };
    for (const auto &c : cases) {
        std::string error;
        const std::optional<std::string> literal = reportLiteral(c.type, c.value, error);
        if (c.literal) {
            // If a literal is wrongly refused, the comparison shows the error text in its place.
            EXPECT_EQ(literal.value_or("<refused: " + error + ">"), c.literal) << c.type << " " << c.value.value_or("NIL");
        } else {
            // The refused cases all hold a value, so *c.value may be read here. *literal is
            // evaluated only when the check fails, which is when a literal exists.
            EXPECT_FALSE(literal) << c.type << " " << *c.value << " -> " << *literal;
            EXPECT_FALSE(error.empty());
        }
    }
    std::string error;
    // The length is given because a string built from the pointer alone would end at the zero byte
    // and hold just "a". Text with a zero byte inside is refused.
    EXPECT_FALSE(reportLiteral("text", std::string("a\0b", 3), error));
}

TEST(ReportDefinition, QueriesTakeValuesOnlyWhereTheyAreNamed)
{
    const ReportDefinition def = definition("param DOKID text\nparam N number\npage\nend\n");
    // The value is named "dokid" and the parameter DOKID; names are matched without regard to
    // case, as $n in the first query also shows.
    const std::vector<ReportValue> values = {{"dokid", std::string("x'y")}, {"N", std::string("3")}};
    // A closing semicolon is dropped, but nothing except blanks and remarks may follow it: even
    // the lone literal in "select 1; ';'" counts as a second statement. Remarks are removed, while
    // the line break after a "--" remark stays. $1 and $$ are read as unknown parameters, so
    // neither positional parameters nor dollar quoting get through. An unclosed quote or remark is
    // refused.
    const struct
    {
        const char *sql;
        const char *bound; // nullptr: refused
        // Empty for the accepted queries, where it is not looked at.
        const char *why = "";
    } cases[] = {
        {"select 1 where a=$DOKID and b=$n;", "select 1 where a=('x''y') and b=('3'::numeric)"},
        // Inside a literal or a remark nothing is put in; a remark may hold a ";".
        {"select '$DOKID', \"$N\" -- a; b\n", "select '$DOKID', \"$N\" \n"},
        {"WITH t as (select 1) select * from t /* ; */", "WITH t as (select 1) select * from t  "},
        {"select 1; delete from artikli", nullptr, "jednu naredbu"},
        {"select 1; ';'", nullptr, "jednu naredbu"},
        {"delete from artikli", nullptr, "mora biti select"},
        {"select $OTHER", nullptr, "nepoznat parametar"},
        {"select $1", nullptr, "nepoznat parametar"},
        {"select $$a$$", nullptr, "nepoznat parametar"},
        {"select 'open", nullptr, "navodnik"},
        {"select 1 /* open", nullptr, "napomenu"},
    };
    for (const auto &c : cases) {
        std::string error;
        const std::optional<std::string> bound = bindReportQuery(def, c.sql, values, error);
        if (c.bound) {
            EXPECT_EQ(bound.value_or("<refused: " + error + ">"), c.bound) << c.sql;
        } else {
            EXPECT_FALSE(bound) << c.sql << " -> " << *bound;
            EXPECT_NE(error.find(c.why), std::string::npos) << c.sql << " -> " << error;
        }
    }
    // A value that does not fit its type stops the query; a value not given is NULL.
    std::string error;
    EXPECT_FALSE(bindReportQuery(def, "select $N", {{"N", std::string("x")}}, error));
    // Null literals are put in without the brackets that surround the given values above.
    EXPECT_EQ(bindReportQuery(def, "select $N, $DOKID", {}, error).value_or(error), "select null::numeric, null::text");
}

TEST(ReportDefinition, PageEscapesEveryValueAndRepeatsRows)
{
    // The definition and the table values are in code page 852, while the finished page is
    // expected in the encoding of this source; rendering therefore has to convert both the fixed
    // text and the values.
    const ReportDefinition def = definition(cp852("param NAZIV text\n"
                                                  "page\n"
                                                  "<b>Kupac</b>: {$NAZIV}\n"
                                                  "[rows s]<tr><td>{#}</td><td>{naziv}</td><td>{iznos:2}</td></tr>[/rows]\n"
                                                  "Ukupno {+s.iznos:2} / {t.x} / {s.naziv}\n"
                                                  "[if $NAZIV]ima[/if][ifnot $PRAZNO]nema[/ifnot][if t.x]x[/if]\n"
                                                  "[rows s][if iznos]+[/if][ifnot iznos]0[/ifnot][/rows]\n"
                                                  "Šifra\n"
                                                  "end\n"));
    std::map<std::string, ReportTable> tables;
    // A table is its column names followed by its rows, with the cells as text in column order.
    tables["s"] = {{"naziv", "iznos"}, {{cp852("Ćevapi <10>"), "1234.5"}, {"A&B", "0.00"}, {"\"x\"", "-1000000"}}};
    // This table has a column but no rows: {t.x} must then show nothing and [if t.x] must count as
    // false.
    tables["t"] = {{"x"}, {}};
    const std::string html =
        renderReportPage(def, {{"NAZIV", std::string("<b>Pera & \"Co\"</b>")}, {"PRAZNO", std::nullopt}}, tables, false, false);
    // Markup of the page itself stays, and only the values are escaped. {+s.iznos:2} adds up the
    // column: 1234.5 + 0.00 - 1000000 = -998765.50. Outside a rows block {s.naziv} shows the first
    // row. The last rows line gives +0+ because the amount 0.00 of the second row counts as empty
    // in a condition.
    EXPECT_EQ(html, "<b>Kupac</b>: &lt;b&gt;Pera &amp; &quot;Co&quot;&lt;/b&gt;\n"
                    "<tr><td>1</td><td>Ćevapi &lt;10&gt;</td><td>1,234.50</td></tr>"
                    "<tr><td>2</td><td>A&amp;B</td><td>0.00</td></tr>"
                    "<tr><td>3</td><td>&quot;x&quot;</td><td>-1,000,000.00</td></tr>\n"
                    "Ukupno -998,765.50 /  / Ćevapi &lt;10&gt;\n"
                    "imanema\n"
                    "+0+\n"
                    "Šifra\n");
}

TEST(ReportDefinition, FirmHeaderAndStampComeFromTheSettings)
{
    const ReportDefinition def = definition("page\n[firma]|[pecat]\nend\n");
    std::map<std::string, ReportTable> tables;
    // The header takes its data from the table named "firma". The name ends in a space here, which
    // must be gone before the closing tag.
    tables["firma"] = {{"kli_naziv", "kli_pib"}, {{"Kafana <Dva> ", "101"}}};
    const std::string plain = renderReportPage(def, {}, tables, false, false);
    EXPECT_NE(plain.find("Kafana &lt;Dva&gt;</span>"), std::string::npos) << plain;
    EXPECT_NE(plain.find("PIB: 101"), std::string::npos);
    // With both switches off no picture tag may remain, so the page does not refer to pictures
    // that are not there.
    EXPECT_EQ(plain.find("<img"), std::string::npos);
    // The two switches let in the logo and the stamp, which the page names by kv: sources and does
    // not embed.
    const std::string pictures = renderReportPage(def, {}, tables, true, true);
    EXPECT_NE(pictures.find("src=\"kv:logo\""), std::string::npos);
    EXPECT_NE(pictures.find("src=\"kv:pecat\""), std::string::npos);
}

TEST(ReportDefinition, NumbersAreGroupedAndRounded)
{
    // Rounding comes before grouping: 999.995 becomes 1000.00 and only then gets its comma. The
    // half in 12.5 is rounded up to 13. Missing decimals are filled with zeros, and the minus sign
    // does not count as a digit of a group. Text that is not a number, including the empty text,
    // is returned unchanged.
    const struct
    {
        const char *text;
        int decimals;
        const char *shown;
    } cases[] = {{"0", 2, "0.00"},         {"999.995", 2, "1,000.00"}, {"-1234567.8", 3, "-1,234,567.800"},
                 {"12.5", 0, "13"},        {"abc", 2, "abc"},          {"", 2, ""},
                 {"100000", 2, "100,000.00"}};
    for (const auto &c : cases)
        EXPECT_EQ(formatReportNumber(c.text, c.decimals), c.shown) << c.text;
}

TEST(ReportDefinition, PictureOutsideTheNumberShowsTheValueAsItIs)
{
    // A page that was not read by the parser (its pictures unchecked) still renders.
    ReportDefinition def;
    // The first count does not fit in an int, so the value appears unformatted. Twenty decimals is
    // the largest count shown to work here, as the parser refuses 21 in the test above. With none,
    // 1234.5 is rounded to 1,235.
    def.page = "{$N:99999999999}|{$N:20}|{$N:0}";
    const std::string page = renderReportPage(def, {{"N", std::string("1234.5")}}, {}, false, false);
    EXPECT_EQ(page, "1234.5|1,234.50000000000000000000|1,235");
}
