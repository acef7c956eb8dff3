#pragma once

// TKasaBrowse: the grid of the order screen's lines. A reduced TDsBrowse: the
// grid's cursor row is the data set's current row, the rows alternate two
// backgrounds by row number, but there is no sorting, no footer and no
// listening to the data set, and the grid does not own it. Its owner redraws
// it after every change (RefreshCurrent, RefreshAll) and destroys the data set.
//
//     auto *brw = new TKasaBrowse(this, {4, 92}, {240, 424});
//     brw->DataSet = ds;                      // created already
//     brw->FntSize = 10;
//     brw->ColNames = {"rbr", "naziv", "kol", "cena", "iznos"};
//     brw->ColPictures = {"999", 15, "999.999", "9,999.99", "9,999,999.99"};
//     brw->Create();
//
// Ctrl+PgDn goes to the last row; text keys never move the cursor.

#include "dravlink/dataset.h"
#include "dravlink/value.h"
#include "grid/columns.h"
#include "gui/colors.h"
#include "gui/control.h"

#include <QFont>
#include <QTableView>

#include <array>
#include <string>
#include <vector>

namespace kelvora::grid {
class DataSetModel;
}

namespace kelvora {

class TKasaBrowse : public QTableView, public gui::Control
{
public:
    // New: a child of parent at the bottom-left position pos, hidden until Create.
    TKasaBrowse(QWidget *parent, QPoint pos, QSize size);
    ~TKasaBrowse() override;

    // Set before Create.
    dravlink::DataSetPtr DataSet;
    int FntSize = 8;
    std::string FntName = "Courier New CE";
    // [0] the cursor row, [1] rows with an even number, [2] rows with an odd number.
    std::array<int, 3> ColorSchema{gui::rgbColor(255, 128, 128), gui::rgbColor(200, 200, 200),
                                   gui::rgbColor(220, 220, 220)};
    // The columns shown, in order; empty: every column but the row identifiers.
    std::vector<std::string> ColNames;
    // Per shown column: a picture text, a width in characters, or empty.
    std::vector<dravlink::Value> ColPictures;

    // Made by Create: the heading font (bold) and the data font.
    QFont FntHa;
    QFont FntDa;
    // Characters taken by the columns that have a ColPictures entry.
    int ColRows = 0;

    // Makes the fonts from FntSize and FntName, then OnLoad. The data set must
    // be created already.
    void Create() override;
    // Builds the columns and shows the grid.
    void OnLoad();
    // Builds every column from ColNames, ColPictures and the data set's
    // structure; nothing while there is no data set.
    void CreateColumn();
    // Rebuilds the columns for the new size.
    void OnResize(QSize size);

    // Redraws the cursor row, or every row (following rows added or taken);
    // the cursor goes to the data set's current row.
    void RefreshCurrent();
    void RefreshAll();
    // Ctrl+PgDn: the last row becomes current and shows.
    void GoBottom();

    const std::vector<grid::ColumnSetup> &columns() const;
    // Row of the cursor, from 1; 0 without rows.
    int cursorRow() const;

    // Text keys do not search the rows: the cursor stays on the data set's row.
    void keyboardSearch(const QString &search) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void showCurrentRow();
    int pixelsForChars(int chars) const;
    // Widths that show every column whole in the grid's width: numbers as wide
    // as their widest value and heading, texts their picture's width, or less
    // (down to MinTextChars) when that is too wide, and both fonts smaller (down
    // to MinPoints) when even that is too wide.
    void fitColumns();

    grid::DataSetModel *m_model = nullptr;
    bool m_syncing = false;
};

// The column names a grid shows when none are given: all but "oid" and the
// data set's own row number "RecId".
std::vector<std::string> kasaBrowseColumnNames(const dravlink::DataSet &ds);

// ColRows for the entries: a text counts its length, a number itself.
int kasaBrowseColRows(const std::vector<dravlink::Value> &pictures);

} // namespace kelvora
