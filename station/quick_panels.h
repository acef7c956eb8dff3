#pragma once

// The quick panels of the order screen: the group buttons of the drinks ("P")
// and food ("H") tabs, read from podgrupa, and the 36 article buttons of the
// chosen group, read from subgrupa. A slot key names a button's place: its
// letter, its column (1 to 6, from the left) and its row (from the top), so
// "P21" is the second group button of the top row of the drinks tab.
//
// What goes on which button is worked out here from the rows of a data set;
// the screen only makes, fills, shows and hides the buttons.

#include "core/tquery.h"
#include "dravlink/dataset.h"
#include "dravlink/value.h"

#include <QPoint>
#include <QSize>

#include <string>
#include <vector>

namespace kelvora {

inline constexpr int GroupColumns = 6;
inline constexpr int GroupRows = 3;
inline constexpr int ArticleColumns = 6;
inline constexpr int ArticleRows = 6;

inline constexpr char DrinksTab = 'P';
inline constexpr char FoodTab = 'H';

// Every quick-panel button has this size.
inline constexpr QSize QuickButtonSize{80, 40};

// "P" or "H", then the column and row digits.
std::string groupSlotKey(char tab, int column, int row);
// "S", then the column and row digits.
std::string articleSlotKey(int column, int row);

// Lower-left corners of the buttons in their tab page and in the article panel.
QPoint groupButtonPos(int column, int row);
QPoint articleButtonPos(int column, int row);

// The caption bar over the article panel: Grupa:"Pice" PodGrupa:"<name>" for
// a drinks key, "Hrana" for any other; "" without a key (Nil or "").
std::string groupCaption(const dravlink::Value &key, const dravlink::Value &name);

// The group rows: sifra, naziv, and slika as hexadecimal text.
TQueryPtr groupQuery();
// The slots of one group: sifra, id (the article's till code), naziv, and slika
// as hexadecimal text.
TQueryPtr groupArticlesQuery(const dravlink::Value &grupa);

// One button as the panel shows it.
struct QuickButton
{
    std::string key;      // the slot key
    int column = 0;
    int row = 0;
    QPoint pos;
    std::string caption;  // trimmed
    std::string picture;  // a whole BMP file, "" for none
    dravlink::Value id;   // the group key; an article's till code, Nil while its slot is empty
    bool shown = false;   // article buttons: the slot has a row
};

// The group buttons of one tab, column by column and the top row first: one
// per slot whose key has a row. `groups` holds the rows of groupQuery(); it is
// indexed on sifra here.
std::vector<QuickButton> groupButtons(dravlink::DataSet &groups, char tab);

// All 36 article slots, column by column and the top row first, filled from
// the rows of groupArticlesQuery() (indexed on sifra here); a slot without a
// row is empty and hidden.
std::vector<QuickButton> articleSlots(dravlink::DataSet &articles);

} // namespace kelvora
