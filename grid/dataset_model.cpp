/*
 * Serves a data set to a Qt view as a table, either whole or through a window of at most
 * WindowRows rows. setSource installs the set and its columns; syncRows then follows changes in
 * the row count, and setWindowOffset moves the window. m_rows is the row count last reported to
 * the view, so it has to change between Qt's begin and end calls whenever the model's own row
 * count changes. Cell values are not cached: data() turns the model row into a data set row and
 * reads the cell on each request.
 */
#include "grid/dataset_model.h"

#include "gui/resources.h"
#include "gui/text.h"

#include <QPixmap>

namespace kelvora::grid {

namespace {

// The check-box pictures of logical columns, made once.
const QPixmap &checkPicture(int resource)
{
    // Loaded on the first call rather than at program start, because a QPixmap needs the running
    // GUI application.
    static const QPixmap idle = gui::resourceBitmap(dravlink::DataSet::ImgIdle);
    static const QPixmap yes = gui::resourceBitmap(dravlink::DataSet::ImgTrue);
    static const QPixmap no = gui::resourceBitmap(dravlink::DataSet::ImgFalse);
    return resource == dravlink::DataSet::ImgTrue ? yes : (resource == dravlink::DataSet::ImgFalse ? no : idle);
}

} // namespace

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DataSetModel::setSource(dravlink::DataSetPtr ds, std::vector<ColumnSetup> columns)
{
    beginResetModel();
    m_ds = std::move(ds);
    m_rows = m_ds ? m_ds->RowCount() : 0;
    m_offset = 0;
    m_columns = std::move(columns);
    endResetModel();
}

void DataSetModel::setRowColors(const QColor &even, const QColor &odd)
{
    // Emits nothing, so new colours appear when the rows are next drawn.
    m_even = even;
    m_odd = odd;
}

void DataSetModel::setHeading(int column, const std::string &text)
{
    if (column < 1 || column > static_cast<int>(m_columns.size()))
        return;
    m_columns[static_cast<size_t>(column - 1)].heading = text;
    emit headerDataChanged(Qt::Horizontal, column - 1, column - 1);
}

void DataSetModel::syncRows()
{
    const int rows = m_ds ? m_ds->RowCount() : 0;
    const int before = modelRows();
    // With windowing, growth from 2000 to 3000 rows inserts 48 model rows (2000 to 2048); from
    // 3000 to 3100 it inserts none, and only m_rows and the reachable offsets change.
    const int after = m_windowing ? std::min(rows, WindowRows) : rows;
    if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        m_rows = rows;
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        m_rows = rows;
        endRemoveRows();
    }
    m_rows = rows;
    // A shrunken set can leave the window past its end: offset 952 of 3000 rows becomes 452 when
    // 2500 remain.
    m_offset = clampedOffset(m_offset);
    redrawAll();
}

void DataSetModel::refreshRow(int row)
{
    const int r = modelRow(row);
    if (r < 0 || m_columns.empty())
        return;
    emit dataChanged(index(r, 0), index(r, static_cast<int>(m_columns.size()) - 1));
}

void DataSetModel::setWindowOffset(int offset)
{
    offset = clampedOffset(offset);
    // Compared after clamping, so scrolling on at either end causes no redraw.
    if (offset == m_offset)
        return;
    m_offset = offset;
    redrawAll();
}

int DataSetModel::modelRow(int dataSetRow) const
{
    // With offset 1000, data set row 1001 is model row 0, and row 1000 gives -1.
    const int r = dataSetRow - 1 - m_offset;
    return dataSetRow >= 1 && dataSetRow <= m_rows && r >= 0 && r < modelRows() ? r : -1;
}

void DataSetModel::redrawAll()
{
    if (modelRows() > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(modelRows() - 1, static_cast<int>(m_columns.size()) - 1));
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : modelRows();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_ds || !index.isValid() || index.column() >= static_cast<int>(m_columns.size())
        || index.row() >= modelRows())
        return QVariant();
    const ColumnSetup &column = m_columns[static_cast<size_t>(index.column())];
    // The data set's row number also picks the background below, so a row keeps its colour when
    // the window moves by an odd number of rows.
    const int row = dataSetRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (column.isLogical())
            return QVariant();
        return gui::cp852ToQString(cellText(m_ds->cell(row, column.dsColumn), column));
    case Qt::DecorationRole: {
        if (!column.isLogical())
            return QVariant();
        const dravlink::Value v = m_ds->cell(row, column.dsColumn);
        // Three states: Nil shows the idle picture, not the one for false.
        const int picture = v.isNil() ? dravlink::DataSet::ImgIdle
                                      : (v.toBool() ? dravlink::DataSet::ImgTrue : dravlink::DataSet::ImgFalse);
        return checkPicture(picture);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (column.isNumber() ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::BackgroundRole:
        return row % 2 == 0 ? m_even : m_odd;
    default:
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_columns.size()))
        return QVariant();
    const ColumnSetup &column = m_columns[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return gui::cp852ToQString(column.heading);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (column.isNumber() ? Qt::AlignRight : Qt::AlignLeft));
    return QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace kelvora::grid
