#pragma once

// The rules that turn a data set's columns and a screen's settings into the
// columns of a grid: heading texts, widths in characters, pictures, alignment,
// and the texts of cells, headings and footers.

#include "dravlink/dataset.h"
#include "dravlink/value.h"

#include <string>
#include <string_view>
#include <vector>

namespace kelvora::grid {

// One column of a grid.
struct ColumnSetup
{
    std::string name;     // as the screen named it
    int dsColumn = 0;     // the data set's column, from 1
    std::string type;     // its type letter: "C", "N", "D", "L", "M" ...
    int length = 0;       // its length in the data set's structure
    std::string heading;  // the heading text
    std::string picture;  // display picture of a number column; "" for none
    int widthChars = 0;   // width in characters; 0 for the grid's default width
    int nameIndex = 0;    // its entry in the screen's list of names, from 1

    bool isNumber() const { return type == "N"; }
    bool isLogical() const { return type == "L"; }
    bool isDate() const { return type == "D"; }
};

// "naziv" and "NAZIV" give "Naziv"; a name of one character is upper-cased whole.
std::string headingText(std::string_view name);

// True for names the grid leaves out when it picks the columns itself: those
// that occur, in lower case, anywhere in "oid recid" (the row identifier, the
// data set's own RecId, and so also "id", "rec" or single letters of it).
bool isHiddenByDefault(std::string_view name);

// The names of the data set's columns that a grid shows when the screen
// names none.
std::vector<std::string> defaultColumnNames(const dravlink::DataSet &ds);

// True for values that count as empty: none, "", 0, false, the empty date
// and an empty list.
bool isEmptyValue(const dravlink::Value &value);

// The grid's columns for the names and per-name settings (one entry per name,
// or none at all). A name the data set does not have is skipped.
std::vector<ColumnSetup> makeColumns(const dravlink::DataSet &ds, const std::vector<std::string> &names,
                                    const std::vector<dravlink::Value> &pictures);

// What a cell of the column shows for a value: numbers through the column's
// picture (else with their own decimals), dates as "dd.mm.yyyy", texts as
// they are. Logical columns show pictures, not text: "".
std::string cellText(const dravlink::Value &value, const ColumnSetup &column);

// The text of a heading or footer cell: the value through the picture when
// there is one, else the value as text; blanks around it removed.
std::string captionText(const dravlink::Value &value, const std::string &picture);

} // namespace kelvora::grid
