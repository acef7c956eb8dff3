/*
 * Keeps the sorting of a grid's columns in two forms: a state per column, for the markers, and a
 * list of headings with directions in the order they were added. click changes both, and apply
 * sorts a data set by the front entry alone. reset has to give the number of columns first, as
 * clicks beyond it are ignored. valueListItems is independent of this state and turns one column's
 * values into a list of texts.
 */
#include "grid/sorting.h"

#include "core/number_picture.h"

#include <algorithm>

namespace kelvora::grid {

using dravlink::Value;

void SortState::reset(int columns)
{
    m_states.assign(static_cast<size_t>(std::max(columns, 0)), 0);
    m_entries.clear();
}

int SortState::state(int column) const
{
    if (column < 1 || column > static_cast<int>(m_states.size()))
        return 0;
    return m_states[static_cast<size_t>(column - 1)];
}

void SortState::removeEntry(const std::string &heading)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const SortEntry &e) { return e.heading == heading; }),
                    m_entries.end());
}

void SortState::click(int column, const std::vector<std::string> &headings, bool shift, bool ctrl)
{
    if (column < 1 || column > static_cast<int>(m_states.size()) || column > static_cast<int>(headings.size()))
        return;
    const std::string &heading = headings[static_cast<size_t>(column - 1)];
    int &clicked = m_states[static_cast<size_t>(column - 1)];

    // Ctrl is tested first, so it takes the column out even when Shift is held too.
    if (ctrl) {
        clicked = 0;
        removeEntry(heading);
        return;
    }
    if (!shift) {
        for (size_t i = 0; i < m_states.size() && i < headings.size(); ++i) {
            // Compared by text: a column with the same heading as the clicked one keeps its state,
            // as both share one entry.
            if (headings[i] != heading) {
                m_states[i] = 0;
                removeEntry(headings[i]);
            }
        }
    }
    auto entry = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const SortEntry &e) { return e.heading == heading; });
    // Clicks go from 0 to 1, then 2, 1, 2 and so on. With A ascending, a Shift click on B gives A
    // 1, B 1; a plain click on A then leaves only A 2.
    clicked = clicked == 1 ? 2 : 1;
    if (entry == m_entries.end())
        m_entries.push_back({heading, clicked});
    else
        entry->direction = clicked;
}

std::string SortState::orderColumn() const
{
    return m_entries.empty() ? std::string("RecId") : m_entries.front().heading;
}

std::string SortState::orderDirection() const
{
    return (m_entries.empty() || m_entries.front().direction == 1) ? "asc" : "des";
}

std::string SortState::text() const
{
    return orderColumn() + " " + orderDirection();
}

void SortState::apply(dravlink::DataSet &ds) const
{
    ds.IndexOn(Value(orderColumn()), orderDirection());
}

std::vector<std::string> valueListItems(const dravlink::DataSet &ds, int dsColumn, const std::string &picture)
{
    std::vector<Value> values;
    values.reserve(static_cast<size_t>(ds.RowCount()));
    for (int row = 1; row <= ds.RowCount(); ++row)
        values.push_back(ds.cell(row, dsColumn));
    std::stable_sort(values.begin(), values.end(),
                     [](const Value &a, const Value &b) { return Value::compare(a, b) < 0; });
    // unique drops only equal neighbours and therefore needs the sort before it. It compares
    // values, not texts, so two numbers that the picture shows alike both stay.
    values.erase(std::unique(values.begin(), values.end()), values.end());

    std::vector<std::string> items{"*"};
    for (const Value &v : values) {
        switch (v.type()) {
        case Value::Type::Number:
            items.push_back(picture.empty() ? v.toNumber().toString() : formatNumber(v.toNumber(), picture));
            break;
        case Value::Type::Logical:
            items.push_back(v.toBool() ? "T" : "F");
            break;
        case Value::Type::Date:
            items.push_back(v.toDate().toString());
            break;
        case Value::Type::Text:
            items.push_back(v.toText());
            break;
        // A value of any other type gets no item.
        default:
            break;
        }
    }
    return items;
}

} // namespace kelvora::grid
