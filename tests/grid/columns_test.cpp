/*
 * Checks how a grid derives its columns from a data set and how clicks on headings become a sort
 * order. The column tests go from field names to headings, default columns, widths and finally the
 * text of a cell. The click test drives one SortState through a chain of clicks, so each
 * expectation depends on the clicks before it. The last test collects the distinct values of a
 * column and checks that the data set is left on its row.
 */
#include "grid/columns.h"
#include "grid/sorting.h"

#include "core/codepage.h"
#include "grid_test_support.h"

#include <gtest/gtest.h>

using namespace kelvora::grid;
using dravlink::Value;
using kelvora::cp852;

TEST(GridColumns, HeadingTexts)
{
    EXPECT_EQ(headingText("naziv"), "Naziv");
    EXPECT_EQ(headingText("NAZIV"), "Naziv");
    EXPECT_EQ(headingText("t"), "T");
    // The text is in code page 852, so letters outside ASCII such as Č and Š must change case too.
    EXPECT_EQ(headingText(cp852("čAŠA")), cp852("Čaša"));
    EXPECT_EQ(headingText(""), "");
}

TEST(GridColumns, RowIdentifiersAreLeftOutByDefault)
{
    // Names are compared whole and without regard to case: "id" is hidden, while "ido" is shown.
    for (const char *hidden : {"oid", "OID", "RecId", "id", "rec", "d", "o", "c"})
        EXPECT_TRUE(isHiddenByDefault(hidden)) << hidden;
    for (const char *shown : {"sifra", "naziv", "cena", "t", "ido", "recids"})
        EXPECT_FALSE(isHiddenByDefault(shown)) << shown;

    auto hs = kelvora::test::articleHash({{"Kafa", 120}});
    hs->Create();
    EXPECT_EQ(defaultColumnNames(*hs), (std::vector<std::string>{"sifra", "naziv", "cena", "sel"}));
}

TEST(GridColumns, WidthsAndPictures)
{
    auto hs = kelvora::THash::New(Value::array({
        Value::array({"iznos", "N", 12, 2}),
        Value::array({"kol", "N", 8, 3}),
        Value::array({"naziv", "C", 30, 0}),
        Value::array({"datum", "D", 8, 0}),
        Value::array({"sel", "L", 1, 0}),
        Value::array({"broj", "N", 6, 0}),
    }));
    hs->Create();

    // The setups pair with the names by position: a text is a picture, a number a width, and true
    // on the date gives a width of 10. The seventh, for "nema", is dropped with its name.
    const std::vector<ColumnSetup> with =
        makeColumns(*hs, {"iznos", "kol", "naziv", "datum", "sel", "broj", "nema"},
                    {"999,999.99", "999,999.99", 20, true, Value(), "", 1});
    ASSERT_EQ(with.size(), 6u) << "a name the data set lacks is skipped";
    EXPECT_EQ(with[0].widthChars, 12) << "picture of 10, length 12";
    EXPECT_EQ(with[0].picture, "999,999.99");
    EXPECT_EQ(with[1].widthChars, 10) << "picture of 10, length 8";
    EXPECT_EQ(with[2].widthChars, 20);
    EXPECT_EQ(with[3].widthChars, 10) << "the date format";
    EXPECT_EQ(with[4].widthChars, 3) << "a logical takes its heading's length";
    EXPECT_EQ(with[5].widthChars, 0) << "an empty entry sets nothing";
    EXPECT_EQ(with[5].heading, "Broj");
    // nameIndex counts from 1 in the list of names, where naziv is third.
    EXPECT_EQ(with[2].nameIndex, 3);

    const std::vector<ColumnSetup> without = makeColumns(*hs, {"iznos", "naziv", "datum", "sel"}, {});
    EXPECT_EQ(without[0].widthChars, 0);
    EXPECT_EQ(without[1].widthChars, 0);
    EXPECT_EQ(without[2].widthChars, 0);
    EXPECT_EQ(without[3].widthChars, 3);
    EXPECT_TRUE(without[0].picture.empty());
}

TEST(GridColumns, CellAndCaptionTexts)
{
    ColumnSetup amount;
    amount.type = "N";
    amount.picture = "999,999.99";
    // The picture is 10 wide and 1,234.50 takes 8, so two blanks lead. captionText trims them for
    // the same number below.
    EXPECT_EQ(cellText(Value(dravlink::Decimal::parse("1234.5")), amount), "  1,234.50");
    ColumnSetup plain;
    plain.type = "N";
    EXPECT_EQ(cellText(Value(dravlink::Decimal::parse("100.00")), plain), "100.00");
    EXPECT_EQ(cellText(Value(dravlink::Date::fromYmd(2009, 5, 17)), plain), "17.05.2009");
    EXPECT_EQ(cellText(Value("Kafa  "), plain), "Kafa  ");
    EXPECT_EQ(cellText(Value(), plain), "");

    EXPECT_EQ(captionText(Value(dravlink::Decimal::parse("1234.5")), "999,999.99"), "1,234.50");
    EXPECT_EQ(captionText(Value(dravlink::Decimal::parse("1234.5")), ""), "1234.5");
    EXPECT_EQ(captionText(Value("  Ukupno "), ""), "Ukupno");
    EXPECT_EQ(captionText(Value(12), "999,999.99"), "12.00");
}

TEST(GridSortState, PlainShiftAndCtrlClicks)
{
    const std::vector<std::string> headings{"Sifra", "Naziv", "Cena"};
    SortState s;
    // Columns count from 1 here, and a state is 0 for unsorted, 1 for ascending and 2 for
    // descending.
    s.reset(3);
    EXPECT_EQ(s.text(), "RecId asc");

    s.click(2, headings, false, false);
    EXPECT_EQ(s.state(2), 1);
    EXPECT_EQ(s.text(), "Naziv asc");
    s.click(2, headings, false, false);
    EXPECT_EQ(s.text(), "Naziv des");
    s.click(2, headings, false, false);
    EXPECT_EQ(s.text(), "Naziv asc") << "a plain click never unsorts";

    s.click(3, headings, false, false);
    EXPECT_EQ(s.state(2), 0);
    EXPECT_EQ(s.entries(), (std::vector<SortEntry>{{"Cena", 1}}));

    s.click(1, headings, true, false);
    EXPECT_EQ(s.entries(), (std::vector<SortEntry>{{"Cena", 1}, {"Sifra", 1}}));
    EXPECT_EQ(s.text(), "Cena asc") << "only the first entry orders the rows";
    // A Shift click on a column already in the list turns its direction and keeps its place.
    s.click(1, headings, true, false);
    EXPECT_EQ(s.entries(), (std::vector<SortEntry>{{"Cena", 1}, {"Sifra", 2}}));

    s.click(2, headings, false, true);
    EXPECT_EQ(s.entries().size(), 2u) << "Ctrl on an unsorted column changes nothing";
    // Ctrl wins over Shift: Cena leaves the list and Sifra, descending since the earlier clicks,
    // moves up to order the rows.
    s.click(3, headings, true, true);
    EXPECT_EQ(s.state(3), 0);
    EXPECT_EQ(s.text(), "Sifra des");
    s.click(1, headings, false, true);
    EXPECT_EQ(s.text(), "RecId asc");
    EXPECT_EQ(s.state(1), 0);
}

TEST(GridSortState, ValueListItems)
{
    auto hs = kelvora::THash::New(Value::array({
        Value::array({"t", "C", 1, 0}),
        Value::array({"iznos", "N", 12, 2}),
        Value::array({"d", "D", 8, 0}),
        Value::array({"b", "L", 1, 0}),
    }));
    hs->Create();
    // The repeated row checks that duplicates are merged, and 20 against 1500 that numbers are
    // ordered by value, since as text "1500" would come before "20".
    const std::pair<const char *, int> rows[] = {{"B", 1500}, {"A", 20}, {"B", 1500}, {"C", 20}};
    for (const auto &[t, iznos] : rows)
        hs->Append({"t", "iznos", "d", "b"},
                   {Value(t), Value(dravlink::Decimal::fromMantissa(iznos * 100, 2)),
                    Value(dravlink::Date::fromYmd(2024, 1, iznos == 20 ? 2 : 1)), Value(iznos == 20)});
    hs->GoTo(3);

    EXPECT_EQ(valueListItems(*hs, 1, ""), (std::vector<std::string>{"*", "A", "B", "C"}));
    EXPECT_EQ(valueListItems(*hs, 2, "999,999.99"), (std::vector<std::string>{"*", "     20.00", "  1,500.00"}));
    EXPECT_EQ(valueListItems(*hs, 2, ""), (std::vector<std::string>{"*", "20.00", "1500.00"}));
    EXPECT_EQ(valueListItems(*hs, 3, ""), (std::vector<std::string>{"*", "01.01.2024", "02.01.2024"}));
    EXPECT_EQ(valueListItems(*hs, 4, ""), (std::vector<std::string>{"*", "F", "T"}));
    EXPECT_EQ(hs->RecNo(), 3) << "the current row stays";

    // Without rows the list still holds the "*" item.
    hs->Zap();
    EXPECT_EQ(valueListItems(*hs, 1, ""), (std::vector<std::string>{"*"}));
}
