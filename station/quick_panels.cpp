/*
 * Works out the buttons of the quick panels from query rows. The rows' sifra is a slot key:
 * groupButtons() and articleSlots() index the rows on it, walk the grid column by column, seek
 * each slot's key and read the cells of the row found. Pictures leave the database as hexadecimal
 * text and are decoded when a button is filled.
 */
#include "station/quick_panels.h"

#include "core/text_utils.h"
#include "dravlink/literals.h"

namespace kelvora {

using dravlink::Value;

namespace {

// Horizontal step between buttons and vertical step between rows.
constexpr int ColumnStep = 88;
constexpr int RowStep = 48;
constexpr int Margin = 4;
// Lower edge of the top row in a tab page and in the article panel.
constexpr int GroupTopRowY = 108;
constexpr int ArticleTopRowY = 244;

// Only numbers from 0 to 9 give one digit: 'P', 2 and 1 make "P21", but a 10 would become ':'. A
// grid wider or taller than nine needs another key form.
std::string slotKey(char letter, int column, int row)
{
    return std::string{letter, static_cast<char>('0' + column), static_cast<char>('0' + row)};
}

std::string cellText(dravlink::DataSet &ds, const char *column)
{
    return ds.Get(Value(column)).toText();
}

} // namespace

std::string groupSlotKey(char tab, int column, int row)
{
    return slotKey(tab, column, row);
}

std::string articleSlotKey(int column, int row)
{
    return slotKey('S', column, row);
}

QPoint groupButtonPos(int column, int row)
{
    // Rows count down from the top, so y falls as the row grows: column 2, row 3 gives x = 88 + 4
    // = 92 and y = 108 - 96 = 12.
    return QPoint((column - 1) * ColumnStep + Margin, GroupTopRowY - (row - 1) * RowStep);
}

QPoint articleButtonPos(int column, int row)
{
    return QPoint((column - 1) * ColumnStep + Margin, ArticleTopRowY - (row - 1) * RowStep);
}

std::string groupCaption(const Value &key, const Value &name)
{
    const std::string text = key.toText();
    if (text.empty())
        return {};
    const char *tab = text[0] == DrinksTab ? "Pice" : "Hrana";
    return "Grupa:" + QUOTEDOUBLE(tab) + " PodGrupa:" + QUOTEDOUBLE(name.toText());
}

TQueryPtr groupQuery()
{
    TQueryPtr query = TQuery::New();
    query->Query = std::string("select sifra, naziv, encode(slika,'hex') as slika") + text::CrLf + "from podgrupa" + text::CrLf
                   + "order by sifra;" + text::CrLf;
    return query;
}

TQueryPtr groupArticlesQuery(const Value &grupa)
{
    TQueryPtr query = TQuery::New();
    // The left join keeps a slot whose article is not in artikli. Its id and naziv are then null,
    // yet articleSlots() still finds the row and marks the slot as shown.
    query->Query = std::string("select g.sifra, a.orgsifra as id, a.naziv, encode(g.slika,'hex') as slika") + text::CrLf
                   + "from (select * from subgrupa where podgrupa=$GRUPA) g" + text::CrLf
                   + "left outer join artikli a on a.sifra=g.artikal" + text::CrLf + "order by g.sifra;" + text::CrLf;
    query->set("Grupa", grupa);
    return query;
}

std::vector<QuickButton> groupButtons(dravlink::DataSet &groups, char tab)
{
    std::vector<QuickButton> buttons;
    // The seeks below look for slot keys, so the index on sifra has to be in place before the
    // loop.
    groups.IndexOn(Value("sifra"));
    for (int column = 1; column <= GroupColumns; ++column) {
        for (int row = 1; row <= GroupRows; ++row) {
            const std::string key = groupSlotKey(tab, column, row);
            // A slot without a row is left out, so a tab may give fewer than its 18 buttons, even
            // none.
            if (!groups.Seek(Value(key)))
                continue;
            QuickButton b;
            b.key = key;
            b.column = column;
            b.row = row;
            b.pos = groupButtonPos(column, row);
            b.caption = std::string(trimBlanks(cellText(groups, "naziv")));
            b.picture = dravlink::PGDECODE(cellText(groups, "slika"));
            b.id = Value(key);
            b.shown = true;
            buttons.push_back(std::move(b));
        }
    }
    return buttons;
}

std::vector<QuickButton> articleSlots(dravlink::DataSet &articles)
{
    std::vector<QuickButton> buttons;
    articles.IndexOn(Value("sifra"));
    for (int column = 1; column <= ArticleColumns; ++column) {
        for (int row = 1; row <= ArticleRows; ++row) {
            QuickButton b;
            b.key = articleSlotKey(column, row);
            b.column = column;
            b.row = row;
            b.pos = articleButtonPos(column, row);
            // On a miss the button keeps its defaults and is still added, so the list has the same
            // length and order for every group.
            if (articles.Seek(Value(b.key))) {
                b.caption = std::string(trimBlanks(cellText(articles, "naziv")));
                b.picture = dravlink::PGDECODE(cellText(articles, "slika"));
                b.id = articles.Get(Value("id"));
                b.shown = true;
            }
            buttons.push_back(std::move(b));
        }
    }
    return buttons;
}

} // namespace kelvora
