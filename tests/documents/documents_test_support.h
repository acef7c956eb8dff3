#pragma once

// What the document screens' tests share: an action on the next modal window
// of a class, a data set's column, a grid's footer.

#include "dravlink/dataset.h"
#include "grid/dsbrowse.h"
#include "support/when_shown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvora::test {

// The column's values of every row as texts (others as displayed); the
// current row stays current.
inline std::vector<std::string> column(dravlink::DataSet &ds, const char *name)
{
    std::vector<std::string> values;
    const int row = ds.RecNo();
    for (int i = 1; i <= ds.RowCount(); ++i) {
        ds.GoTo(i);
        const dravlink::Value v = ds.get(name);
        values.push_back(v.isText() ? v.toText() : v.toDisplay());
    }
    ds.GoTo(row);
    return values;
}

// The footer text of the grid's column of that name; "?" for no such column.
inline std::string footer(const grid::TDsBrowse &grid, const std::string &name)
{
    for (int c = 1; c <= grid.columnCount(); ++c)
        if (grid.column(c).name == name)
            return grid.footerCaption(c);
    return "?";
}

} // namespace kelvora::test
