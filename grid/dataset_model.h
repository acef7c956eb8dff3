#pragma once

// The table model of a grid: it reads the cells it is asked for from the data
// set by row number, so drawing never moves the data set's current row and
// only the rows on screen are ever read.
//
// A view builds something for every row it is given (a header section each),
// so a view that can move a window (setWindowing) is given a large set as a
// window of WindowRows rows, moved along the set: model row r is data set row
// r + 1 + windowOffset(). Otherwise model row r is data set row r + 1.

#include "dravlink/dataset.h"
#include "grid/columns.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>

#include <algorithm>
#include <array>
#include <vector>

namespace kelvora::grid {

class DataSetModel : public QAbstractTableModel
{
public:
    explicit DataSetModel(QObject *parent = nullptr);

    // The rows and the columns, in one reset.
    void setSource(dravlink::DataSetPtr ds, std::vector<ColumnSetup> columns);
    const std::vector<ColumnSetup> &columns() const { return m_columns; }
    // Row backgrounds: even row numbers, odd row numbers.
    void setRowColors(const QColor &even, const QColor &odd);
    void setHeading(int column, const std::string &text);

    // Follows the data set's row count (rows added or taken at the end) and
    // redraws every row; cheap, whatever the number of rows.
    void syncRows();
    // Redraws one row (data set row, from 1).
    void refreshRow(int row);

    static constexpr int WindowRows = 2048;
    // Before setSource.
    void setWindowing(bool on) { m_windowing = on; }
    bool windowed() const { return m_windowing && m_rows > WindowRows; }
    int dataSetRows() const { return m_rows; }
    int windowOffset() const { return m_offset; }
    // Moves the window (kept inside the set) and redraws; the model's rows stay.
    void setWindowOffset(int offset);
    // Data set row (from 1) of a model row (from 0), and back (-1 outside the window).
    int dataSetRow(int modelRow) const { return modelRow + 1 + m_offset; }
    int modelRow(int dataSetRow) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    int modelRows() const { return m_windowing ? std::min(m_rows, WindowRows) : m_rows; }
    int clampedOffset(int offset) const { return std::clamp(offset, 0, std::max(m_rows - modelRows(), 0)); }
    void redrawAll();

    dravlink::DataSetPtr m_ds;
    std::vector<ColumnSetup> m_columns;
    int m_rows = 0;
    int m_offset = 0;
    bool m_windowing = false;
    QColor m_even;
    QColor m_odd;
};

} // namespace kelvora::grid
