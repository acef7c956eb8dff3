#pragma once

// TDsBrowse: the program's data grid over a DataSet (a TPgTable or a THash).
//
//     auto grid = new TDsBrowse(this, {4, 4}, {616, 392});
//     grid->DataSet = TPgTable::New(nullptr, Value(qry), "artikli");
//     grid->ColNames = {"sifra", "naziv", "cena"};
//     grid->ColPictures = {6, 30, "999,999.99"};
//     grid->ItemSelected = [this](TDsBrowse &) { ArtUpd(); };
//     grid->Create();
//     ...
//     grid->SetCaption("F", "cena", total);
//
// The grid owns its data set from Create on: destroying the grid destroys the
// data set. The grid's cursor row is the data set's current row: moving the
// cursor moves the data set, and the grid follows the data set's changes
// (DataSetEvent) while it is visible. Cells are read by row number, so only
// the rows on screen are read, and drawing never moves the current row.
//
// Clicking a heading sorts the rows by that column (Shift adds a column to
// the sort list, Ctrl takes it out); the strip along the bottom of a heading
// opens the list of the column's values.
//
// Grid columns are numbered from 1, in display order as made.

#include "dravlink/dataset.h"
#include "dravlink/value.h"
#include "grid/columns.h"
#include "grid/sorting.h"
#include "gui/colors.h"
#include "gui/control.h"

#include <QFont>
#include <QFrame>
#include <QImage>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPainter;
class QScrollBar;
class QTableView;

namespace kelvora::grid {

class DataSetModel;
class GridHeader;
class GridFooter;
class GridView;
class FocusFrame;

// Column presentation settings that ColAttrib may carry, applied to every
// column after the grid's own. Colours are colour numbers (gui/colors.h),
// fonts compound names ("10.Courier New CE"), widths characters, lines
// logicals.
enum class ColumnSetting {
    HeadingForeground,
    HeadingBackground,
    HeadingFont,
    DataForeground,
    DataFont,
    CursorForeground,
    CursorBackground,
    FooterForeground,
    FooterBackground,
    FooterFont,
    WidthChars,
    RowLines,    // a line under every row
    ColumnLines, // a line between the columns
};

// How one column is drawn.
struct ColumnLook
{
    int headingForeground = gui::color::Blue;
    int headingBackground = gui::color::PaleGray;
    QFont headingFont;
    int dataForeground = gui::color::Black;
    QFont dataFont;
    int cursorForeground = gui::color::Background;
    int cursorBackground = 0;
    int footerForeground = gui::color::Blue;
    int footerBackground = gui::color::PaleGray;
    QFont footerFont;
    bool rowLines = true;
    bool columnLines = true;
};

class TDsBrowse : public QFrame, public gui::Control
{
public:
    // New: a child of parent at the bottom-left position pos, shown by Create.
    TDsBrowse(QWidget *parent, QPoint pos, QSize size);
    ~TDsBrowse() override;

    // Settings, made before Create.
    dravlink::DataSetPtr DataSet;
    int FntSize = 8;
    // [0] the cursor row's background, [1] rows with an even number, [2] rows
    // with an odd number and the empty area.
    std::array<int, 3> ColorSchema{gui::rgbColor(255, 128, 128), gui::rgbColor(200, 200, 200),
                                   gui::rgbColor(220, 220, 220)};
    // The data set's columns to show; empty: all but the row identifiers.
    std::vector<std::string> ColNames;
    // Per name: a width in characters (text columns), a picture (number
    // columns; also sets the width), any value (date columns), or empty.
    std::vector<dravlink::Value> ColPictures;
    std::vector<std::pair<ColumnSetting, dravlink::Value>> ColAttrib;
    bool Footter = true;
    // Column widths changeable with the mouse; the horizontal scroll bar.
    bool SizeCols = true;
    bool hScroll = true;
    bool TabStop = false;

    // Enter or a double click on a row.
    std::function<void(TDsBrowse &)> ItemSelected;
    // The right mouse button on a row (the row's number, from 1).
    std::function<void(int row, TDsBrowse &)> ItemRbDown;
    // Another row became the cursor row.
    std::function<void(TDsBrowse &)> ItemMarked;
    // Every key pressed in the grid, as its key code (gui/keys.h), before
    // the grid handles it.
    std::function<void(int key, TDsBrowse &)> KeyBoard;

    // Creates the data set when it is not created yet, then the grid with its
    // columns; shows it at the first row and listens to the data set.
    void Create() override;
    // Destroys the data set and lets go of every setting; the grid stays
    // empty. The destructor does it when nobody did.
    void Destroy();

    // Writes a heading ("H") or footer ("F") cell of the named column: the
    // value through the column's picture, or as text. False, changing
    // nothing, for a name not among the grid's columns or another place.
    bool SetCaption(const std::string &place, const std::string &columnName, const dravlink::Value &value);

    // A change of the data set (DataSetEvent with its code). Ignored while
    // the grid is not visible, apart from keeping its rows in step.
    void HandleEvent(int event, int code);

    void Resize(QSize size);
    // Keeps the columns (numbers from 1, in that order) at the left edge
    // while the grid scrolls sideways: they move to the front, and the
    // horizontal scroll bar and the Left and Right keys then scroll the
    // other columns one column at a time. Numbers out of range are skipped;
    // an empty list scrolls by pixels again.
    void SetLeftFrozen(const std::vector<int> &columns);
    const std::vector<int> &leftFrozen() const { return m_frozen; }
    // Columns left of the view's edge while frozen columns stand (0 none).
    int panOffset() const { return m_panOffset; }
    QScrollBar *horizontalBar() const { return m_hbar; }
    // Redraws every row from the data set; the cursor goes to its current row.
    void RefreshAll();
    // Redraws the cursor row.
    void RefreshCurrent();

    // A click on the heading of column `column`, with the keys held.
    void DoSort(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // "RecId asc", or the sorting heading's text with " asc" or " des".
    std::string GetSort() const;
    // Opens the list of the column's values under its heading; returns 1
    // when a value was chosen, 2 otherwise.
    int DoFilter(int column);

    // What the grid shows.
    int columnCount() const;
    const ColumnSetup &column(int column) const;
    const ColumnLook &look(int column) const;
    int sortState(int column) const;
    const std::vector<SortEntry> &aSort() const;
    std::string headingCaption(int column) const;
    std::string footerCaption(int column) const;
    // The cursor row, from 1; 0 when there is none.
    int cursorRow() const;
    QTableView *view() const;
    QWidget *footer() const;
    QWidget *heading() const;
    // A heading cell, and the strip along its bottom that opens the value
    // list, in the heading's coordinates.
    QRect headingRect(int column) const;
    QRect stripRect(int column) const;
    static constexpr int StripHeight = 6;
    static constexpr int MarkerSize = 16;
    // Pixels of a width in characters in the grid's data font.
    int pixelsForChars(int chars) const;
    // The marker pictures: ascending, descending, blank.
    const std::array<QImage, 3> &aBmp() const { return m_markers; }

    // For the parts of the grid.
    void keyFromView(int key);
    void selectFromView();
    void rightButtonOnRow(int row);
    void viewFocusChanged(bool focused);
    void viewRowChanged(int row);
    // The data set row (from 1) of a view's index.
    int rowOfIndex(const QModelIndex &index) const;
    // A large set is shown through a window of rows (DataSetModel): these keep
    // the window where the cursor and the rows on screen are.
    void windowToCursor();
    bool windowKey(int key, Qt::KeyboardModifiers modifiers);
    void keepWindowAroundCursor();
    void paintHeading(QPainter &painter, const QRect &rect, int column) const;
    // The view's size or a column's width changed; true when a key pans.
    void viewLayoutChanged();
    bool panKey(int key);

private:
    void OnLoad();
    void CreateColumn();
    void applyColAttrib(ColumnLook &look, ColumnSetup &setup) const;
    void layoutParts();
    void syncCursorToDataSet();
    void updateRowBar();
    // Moves the window to start after `offset` rows, the rows on screen kept.
    void moveWindow(int offset);
    void placeWindowAround(int row);
    void keepWindowAroundView();
    void scrollRowsTo(int top);
    int columnForName(const std::string &name) const;
    // The columns that scroll, in display order (logical sections).
    std::vector<int> scrollingSections() const;
    void updatePanRange();
    void applyPan(int offset);

    DataSetModel *m_model = nullptr;
    GridView *m_view = nullptr;
    GridHeader *m_header = nullptr;
    GridFooter *m_footer = nullptr;
    QScrollBar *m_hbar = nullptr;
    QScrollBar *m_vbar = nullptr;
    bool m_windowMoving = false;
    QPointer<FocusFrame> m_focusFrame;

    std::vector<ColumnLook> m_looks;
    std::vector<std::string> m_footers;
    SortState m_sort;
    std::array<QImage, 3> m_markers;
    std::shared_ptr<dravlink::Object> m_listener;
    bool m_syncing = false;
    int m_markedRow = 0;
    bool m_destroyed = false;
    std::vector<int> m_frozen;
    int m_panOffset = 0;
    bool m_panning = false;
};

} // namespace kelvora::grid
