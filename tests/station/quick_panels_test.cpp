// The quick panels' layout: slot keys, button places, the caption bar, and
// which rows of podgrupa and subgrupa end up on which button.

#include "station/quick_panels.h"

#include "core/thash.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Value;

namespace {

// Rows of the group query: sifra, naziv, slika (hexadecimal).
std::shared_ptr<THash> groupRows(const std::vector<std::vector<std::string>> &rows)
{
    // The rows must have three texts each, in the order of the columns declared below; a shorter
    // one would be read past its end.
    dravlink::Array data;
    for (const auto &r : rows)
        data.push_back(Value::array({Value(r[0]), Value(r[1]), Value(r[2])}));
    auto hash = THash::New(Value::array({Value::array({"sifra", "C", 3, 0}), Value::array({"naziv", "C", 20, 0}),
                                         Value::array({"slika", "M", 0, 0})}),
                           Value::array(std::move(data)));
    hash->Create();
    return hash;
}

// Rows of a group's article query: sifra, id, naziv, slika.
std::shared_ptr<THash> articleRows(const std::vector<std::vector<std::string>> &rows)
{
    dravlink::Array data;
    for (const auto &r : rows)
        data.push_back(Value::array({Value(r[0]), Value(r[1]), Value(r[2]), Value(r[3])}));
    auto hash = THash::New(Value::array({Value::array({"sifra", "C", 3, 0}), Value::array({"id", "C", 6, 0}),
                                         Value::array({"naziv", "M", 0, 0}), Value::array({"slika", "M", 0, 0})}),
                           Value::array(std::move(data)));
    hash->Create();
    return hash;
}

// Reduces the buttons to their keys, so that one comparison checks both which buttons there are
// and their order.
std::vector<std::string> keys(const std::vector<QuickButton> &buttons)
{
    std::vector<std::string> out;
    for (const QuickButton &b : buttons)
        out.push_back(b.key);
    return out;
}

} // namespace

TEST(QuickPanels, SlotKeysAndPlaces)
{
    EXPECT_EQ(groupSlotKey(DrinksTab, 2, 1), "P21");
    EXPECT_EQ(groupSlotKey(FoodTab, 6, 3), "H63");
    EXPECT_EQ(articleSlotKey(1, 6), "S16");

    struct Case
    {
        int column, row;
        QPoint group, article;
    };
    // Columns are 88 apart and rows 48, and y falls as the row number rises: group button 6, 3 is
    // at 4 + 5 * 88 = 444 and 108 - 2 * 48 = 12. Article buttons sit 136 higher in y. Row 6 gives
    // a group button y = -132, so the place is computed without a check against the three group
    // rows.
    const Case cases[] = {
        {1, 1, {4, 108}, {4, 244}},
        {2, 1, {92, 108}, {92, 244}},
        {6, 3, {444, 12}, {444, 148}},
        {6, 6, {444, -132}, {444, 4}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(groupButtonPos(c.column, c.row), c.group) << c.column << c.row;
        EXPECT_EQ(articleButtonPos(c.column, c.row), c.article) << c.column << c.row;
    }
}

TEST(QuickPanels, CaptionBarNamesTheTabByTheKeysFirstLetter)
{
    EXPECT_EQ(groupCaption(Value("P21"), Value("Sokovi")), "Grupa:\"Pice\" PodGrupa:\"Sokovi\"");
    EXPECT_EQ(groupCaption(Value("H11"), Value("Rostilj")), "Grupa:\"Hrana\" PodGrupa:\"Rostilj\"");
    // P alone gives "Pice"; another letter, even an unknown one such as X, falls to "Hrana". A nil
    // or empty key gives an empty caption whatever the name is.
    EXPECT_EQ(groupCaption(Value("X11"), Value("Ostalo")), "Grupa:\"Hrana\" PodGrupa:\"Ostalo\"");
    EXPECT_EQ(groupCaption(Value(), Value()), "");
    EXPECT_EQ(groupCaption(Value(""), Value("Sokovi")), "");
}

TEST(QuickPanels, GroupButtonsOnlyForKeysOfTheTabInsideTheGrid)
{
    // Out of order, with keys of the wrong letter and places beyond 6 x 3.
    auto groups = groupRows({{"P31", "Pivo  ", ""},
                             {"H11", "Rostilj", ""},
                             {"P11", "  Topli napici ", "424d0102"},
                             {"P14", "Red 4", ""},
                             {"P71", "Kolona 7", ""},
                             {"S11", "Nije grupa", ""},
                             {"P63", "Zadnja", ""}});

    // P14 is dropped for row 4, P71 for column 7, and H11 and S11 for their letters. What is left
    // comes back in key order, not in row order.
    const std::vector<QuickButton> drinks = groupButtons(*groups, DrinksTab);
    EXPECT_EQ(keys(drinks), (std::vector<std::string>{"P11", "P31", "P63"}));
    ASSERT_EQ(drinks.size(), 3u);
    EXPECT_EQ(drinks[0].caption, "Topli napici");
    // The hexadecimal text is decoded to raw bytes, two digits each. The explicit length 4 states
    // the byte count without relying on a terminator.
    EXPECT_EQ(drinks[0].picture, std::string("\x42\x4d\x01\x02", 4));
    // A group button's id is its slot key, whereas an article button's id is the article's own id
    // column.
    EXPECT_EQ(drinks[0].id, Value("P11"));
    EXPECT_EQ(drinks[1].picture, "");
    EXPECT_EQ(drinks[2].pos, QPoint(444, 12));

    const std::vector<QuickButton> food = groupButtons(*groups, FoodTab);
    EXPECT_EQ(keys(food), (std::vector<std::string>{"H11"}));
    EXPECT_TRUE(groupButtons(*groupRows({}), DrinksTab).empty());
}

TEST(QuickPanels, ArticleSlotsAreAllThirtySixFilledWhereARowIs)
{
    auto articles = articleRows({{"S21", "000006", "Kisela voda ", ""},
                                 {"S11", "000005", "Coca-Cola", "424d"},
                                 {"S66", "000009", "Pivo", ""},
                                 {"S17", "000010", "Red 7", ""},
                                 {"S31", "", "", ""}}); // its article is gone

    // The panel has a fixed size, and the slot for column c and row r is at (c - 1) * 6 + (r - 1):
    // S21 is at 6, S31 at 12 and S66 at 35.
    const std::vector<QuickButton> panel = articleSlots(*articles);
    ASSERT_EQ(panel.size(), 36u);
    EXPECT_EQ(panel[0].key, "S11");
    EXPECT_EQ(panel[1].key, "S12"); // column by column, the top row first
    EXPECT_EQ(panel[6].key, "S21");
    EXPECT_EQ(panel[35].key, "S66");

    int shown = 0;
    for (const QuickButton &s : panel)
        shown += s.shown ? 1 : 0;
    EXPECT_EQ(shown, 4); // S17 lies beyond the sixth row

    EXPECT_EQ(panel[0].caption, "Coca-Cola");
    EXPECT_EQ(panel[0].id, Value("000005"));
    EXPECT_EQ(panel[0].picture, "BM");
    EXPECT_EQ(panel[6].caption, "Kisela voda");
    // A row whose article is gone still fills its slot, shown with an empty caption and an empty
    // text as id. That differs from a slot without a row, such as S12, which is not shown and has
    // a nil id.
    EXPECT_TRUE(panel[12].shown);
    EXPECT_EQ(panel[12].caption, "");
    EXPECT_EQ(panel[12].id.toText(), "");
    EXPECT_EQ(panel[35].pos, QPoint(444, 4));

    EXPECT_FALSE(panel[1].shown);
    EXPECT_TRUE(panel[1].id.isNil());
    EXPECT_EQ(panel[1].caption, "");
}
