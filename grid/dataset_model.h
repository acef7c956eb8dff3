#pragma once

// The table model of a grid: it reads the cells it is asked for from the data
// set by row number, so drawing never moves the data set's current row and
// only the rows on screen are ever read.

#include "dravlink/dataset.h"
#include "grid/columns.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>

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
    // Redraws one row (from 1).
    void refreshRow(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    dravlink::DataSetPtr m_ds;
    std::vector<ColumnSetup> m_columns;
    int m_rows = 0;
    QColor m_even;
    QColor m_odd;
};

} // namespace kelvora::grid
