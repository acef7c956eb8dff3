#pragma once

// The sort state of a grid's headings: clicks on headings sort the rows by
// one column, ascending and descending in turn; Shift adds further columns to
// the sort list and Ctrl takes one out. Only the list's first entry orders
// the rows. Columns are known by their heading text.

#include "dravlink/dataset.h"

#include <string>
#include <vector>

namespace kelvora::grid {

struct SortEntry
{
    std::string heading;
    int direction = 1; // 1 ascending, 2 descending
    friend bool operator==(const SortEntry &, const SortEntry &) = default;
};

class SortState
{
public:
    // One column per heading text, none sorted.
    void reset(int columns);

    // A click on the heading of column `column` (from 1), whose text is
    // headings[column - 1]; `headings` are all columns' texts as they stand.
    void click(int column, const std::vector<std::string> &headings, bool shift, bool ctrl);

    // 0 not sorted, 1 ascending, 2 descending; a column's marker shows then.
    int state(int column) const;
    const std::vector<SortEntry> &entries() const { return m_entries; }

    // What orders the rows: {"RecId", "asc"} with no entry, else the first
    // entry's heading with "asc" or "des".
    std::string orderColumn() const;
    std::string orderDirection() const;
    // "RecId asc", or the first entry's heading, a blank and "asc" or "des".
    std::string text() const;

    // Sorts the data set by orderColumn() and orderDirection(). A data set
    // without such a column keeps its rows and its current row.
    void apply(dravlink::DataSet &ds) const;

private:
    void removeEntry(const std::string &heading);

    std::vector<int> m_states;
    std::vector<SortEntry> m_entries;
};

// The items of a column's value list: "*", then the column's distinct values
// in ascending order, numbers through the picture when there is one, logicals
// as "T" and "F", dates as "dd.mm.yyyy", texts as they are. Reads the rows by
// number, so the data set's current row stays where it is.
std::vector<std::string> valueListItems(const dravlink::DataSet &ds, int dsColumn, const std::string &picture);

} // namespace kelvora::grid
