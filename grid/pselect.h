#pragma once

// PSELECT: the user picks one row of a query result in a list that opens
// right under a control. The list's size, which the user may widen, is kept
// in the registry for each calling control.
//
//     TResultPtr res = PGUSE(qry);
//     TTypePtr row = PSELECT(this, edtSifra, res, 10, 440);
//     if (row->get("Ok").toBool())
//         ... row->get("naziv") ...
//     PGCLOSE(res);

#include "core/ttype.h"
#include "dravlink/tresult.h"
#include "dravlink/value.h"

#include <QSize>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace kelvora::grid {

// The record of the chosen row: Ok, and when Ok is true one member per column
// of the result, named by the column, typed as the result types it. An empty
// result shows "Nema rezultata pretrage !" and gives Ok false.
//
// anchor: the list opens under it; its tag, the Qt property "Cargo" when that
// holds a text, names the saved size ("" the key's default value). fontSize:
// the list's font "<size>.Courier New CE", also the pixels per character of
// the computed width. width: the list's width, 0 to compute it from the text
// columns of the result's current row. pictures: per column a width in
// characters or a display picture. The caller keeps the result set; its
// cursor is left on the chosen row.
TTypePtr PSELECT(QWidget *owner, QWidget *anchor, const dravlink::TResultPtr &result, int fontSize = 10,
                 int width = 0, const std::vector<dravlink::Value> &pictures = {});
TTypePtr PBRWSELECT(QWidget *owner, QWidget *anchor, const dravlink::TResultPtr &result, int fontSize = 10,
                    int width = 0);

// The registry key of the saved sizes,
//     HKEY_CURRENT_USER\Software\<maker>\<product>\Forms\pSelect
// with the first two words of the application's identity ({"KVX",
// "PosKelvora"} unless the start-up sets them).
std::string pselectRegistryKey();
void setPselectIdentity(const std::string &maker, const std::string &product);

// The size list as the registry keeps it: "{420, 208}".
std::string sizeText(QSize size);
// The two numbers of such a text; nothing for a text that does not read as two
// positive whole numbers in that form.
std::optional<QSize> parseSizeText(const std::string &text);

// The size the list computes: 208 high; as wide as the given width, or with
// width 0 as the text values of the current row, each character fontSize pixels.
QSize pselectComputedSize(const dravlink::TResultPtr &result, int fontSize, int width);

} // namespace kelvora::grid
