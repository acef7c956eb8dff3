#pragma once

// TDsListBox: a drop-down combo box whose entries are the rows of a query:
// column 1 is the text shown, column 2 the value the program sets and reads,
// further columns are the row's extras. The query is a TQuery owned by the
// control; the caller gives its text and parameters as members the class does
// not declare:
//
//     TDsListBox modul(this, {120, 200}, {200, 120});
//     modul.SetNoIVar("Query", "select naziv, klasa from moduli where tip=$TIP order by sifra;");
//     modul.SetNoIVar("tip", "FP");
//     modul.Create();
//     modul.SetData(SysPos()->get("Pos_Driver"));
//
// The entry part can be typed into; typing does not change the chosen row.

#include "core/tquery.h"
#include "dravlink/value.h"
#include "gui/control.h"

#include <QComboBox>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::gui {

// One row read: column 1 without blanks around it, column 2 as read, and
// columns 3 and onward.
struct QueryListEntry
{
    std::string text;
    dravlink::Value value;
    std::vector<dravlink::Value> extras;
};

class TDsListBox : public QComboBox, public Control
{
public:
    // New: a child of parent at the bottom-left position pos, shown by Create.
    TDsListBox(QWidget *parent, QPoint pos, QSize size);

    // The query whose rows fill the list.
    TQueryPtr Qry;
    std::vector<QueryListEntry> Data;
    // Position of the chosen row in Data, 0 when none.
    int Item = 0;
    // Called after the user chose an entry; Item is already set.
    std::function<void(TDsListBox &)> ItemSelected = [](TDsListBox &) {};

    // Empties the list and lets go of the query.
    void Destroy();

    // Members the class does not declare. "Query" (any case) is the query's
    // text; any other name a parameter of the query. Reading gives the
    // query's member of that name: its text, the finished SQL for "Result",
    // a parameter's value, or Nil.
    dravlink::Value GetNoIVar(std::string_view name) const;
    void SetNoIVar(std::string_view name, const dravlink::Value &value);

    // With refill, runs the query on the program's connection (oPg) as it
    // stands now and lists its rows; a query that fails leaves the list empty
    // (the library has shown why). Then chooses the first row whose column 2
    // equals `value` exactly, or the first row when no value (Nil) is given.
    void SetData(const dravlink::Value &value = {}, bool refill = true);
    // Column 2 of the chosen row; Nil when none.
    dravlink::Value GetData() const;
    // Extra n (column n + 2) of the chosen row, from 1; Nil when no row is
    // chosen or the row has no such column.
    dravlink::Value GetExtra(int n) const;
    // Characters of the longest text of Data.
    int GetMaxLength() const;

private:
    void refill();
    void userChose(int index);
};

} // namespace kelvora::gui
