/*
 * Shows a data set as a read-only table and keeps the table's cursor and the data set's current
 * row together. Create makes the fonts and, through OnLoad, builds the columns: CreateColumn hands
 * the data set to the model, fitColumns then settles widths and font size, and showCurrentRow
 * places the cursor. A resize repeats CreateColumn, while the refresh methods update the model,
 * fit again and place the cursor again. Cursor moves by the user travel the other way, through
 * currentChanged into the data set.
 */
#include "waiter/kasa_browse.h"

#include "core/number_utils.h"
#include "grid/dataset_model.h"
#include "gui/fonts.h"
#include "gui/keys.h"
#include "gui/style_palette.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>

namespace kelvora {

using dravlink::Value;

namespace {

// Room the cell's frame and margins take on each side of the text.
constexpr int CellPadding = 5;
// The least a text column keeps, and the smallest font, when the columns are fitted.
constexpr int MinTextChars = 10;
constexpr double MinPoints = 7;

} // namespace

std::vector<std::string> kasaBrowseColumnNames(const dravlink::DataSet &ds)
{
    std::vector<std::string> names;
    // Columns are numbered from 1, so ColCount() itself is a valid number. The comparison is made
    // in lower case, but the name is returned as the data set spells it.
    for (int i = 1; i <= ds.ColCount(); ++i) {
        const std::string name = ds.ColName(i);
        const std::string lower = dravlink::toLower(name);
        if (lower != "oid" && lower != "recid")
            names.push_back(name);
    }
    return names;
}

int kasaBrowseColRows(const std::vector<Value> &pictures)
{
    // The entries "999", 15 and "999.999" give 3 + 15 + 7 = 25; an empty entry adds nothing.
    int chars = 0;
    for (const Value &entry : pictures) {
        if (grid::isEmptyValue(entry))
            continue;
        chars += entry.isText() ? static_cast<int>(entry.toText().size()) : static_cast<int>(entry.toInt());
    }
    return chars;
}

TKasaBrowse::TKasaBrowse(QWidget *parent, QPoint pos, QSize size)
    : QTableView(parent), gui::Control(this, pos, size), m_model(new grid::DataSetModel(this))
{
    setModel(m_model);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    // Numbers carry their picture's leading blanks: cut, never shortened to "...".
    setTextElideMode(Qt::ElideNone);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
}

TKasaBrowse::~TKasaBrowse() = default;

void TKasaBrowse::Create()
{
    // The font name is size, point and face: size 10 gives "10.Courier New CE" for the data and
    // the same with " Bold" for the headings.
    const std::string size = NTRIM(dravlink::Decimal(FntSize));
    FntHa = gui::fontFromName(size + "." + FntName + " Bold");
    FntDa = gui::fontFromName(size + "." + FntName);
    gui::Control::Create();
    OnLoad();
}

void TKasaBrowse::OnLoad()
{
    // resizeEvent skips an invisible grid, so building the columns while hidden cannot start a
    // second build.
    hide();
    CreateColumn();
    show();
}

int TKasaBrowse::pixelsForChars(int chars) const
{
    // The digit 9 stands for a character's width. Eight characters take the width of "99999999"
    // plus 2 * 5 pixels of padding.
    return QFontMetrics(FntDa).horizontalAdvance(QString(chars, QLatin1Char('9'))) + 2 * CellPadding;
}

void TKasaBrowse::CreateColumn()
{
    if (!DataSet)
        return;
    // The names found here stay in ColNames, so later rebuilds show the same columns.
    if (ColNames.empty())
        ColNames = kasaBrowseColumnNames(*DataSet);
    ColRows = kasaBrowseColRows(ColPictures);

    // An earlier fit may have left smaller fonts behind. The full size is set again because
    // fitColumns returns early without columns or ColPictures, and then these fonts and the widths
    // below stand.
    setFont(FntDa);
    horizontalHeader()->setFont(FntHa);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(FntDa).height() + 4);

    QPalette colours = palette();
    // Both groups get the colour, so the cursor row stays marked alike when the window is not the
    // active one.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, gui::toQColor(ColorSchema[0]));
        colours.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    colours.setColor(QPalette::Base, gui::toQColor(ColorSchema[2]));
    setPalette(colours);
    gui::shareStylePalette(horizontalHeader());

    m_model->setRowColors(gui::toQColor(ColorSchema[1]), gui::toQColor(ColorSchema[2]));
    m_model->setSource(DataSet, grid::makeColumns(*DataSet, ColNames, ColPictures));
    const std::vector<grid::ColumnSetup> &setups = m_model->columns();
    for (size_t i = 0; i < setups.size(); ++i) {
        if (setups[i].widthChars > 0)
            setColumnWidth(static_cast<int>(i), pixelsForChars(setups[i].widthChars));
    }
    fitColumns();
    showCurrentRow();
}

void TKasaBrowse::fitColumns()
{
    const std::vector<grid::ColumnSetup> &setups = m_model->columns();
    if (setups.empty() || ColPictures.empty())
        return;
    // Room for the vertical scroll bar is kept even while it is hidden, so it does not cover the
    // last column once the rows overflow.
    const int room = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width();
    const int count = static_cast<int>(setups.size());
    std::vector<int> widths(setups.size());
    QFont data = FntDa;
    QFont heading = FntHa;
    // Tries the font in half-point steps until the numbers and the least text widths fit, or the
    // next step would fall below MinPoints. From size 8 that means 8, 7.5 and 7, and the last one
    // is used even if it is still too wide.
    for (double points = FntSize;; points -= 0.5) {
        data.setPointSizeF(points);
        heading.setPointSizeF(points);
        const QFontMetrics dm(data);
        const QFontMetrics hm(heading);
        int fixed = 0;
        int texts = 0;
        int textsLeast = 0;
        for (int c = 0; c < count; ++c) {
            const grid::ColumnSetup &setup = setups[static_cast<size_t>(c)];
            const int least = hm.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString()) + 2 * CellPadding;
            int w = least;
            if (setup.isNumber()) {
                // The rows in the model are measured at each font size tried. The picture's
                // leading blanks are trimmed, as they would widen the column for nothing.
                for (int r = 0; r < m_model->rowCount(); ++r)
                    w = std::max(w, dm.horizontalAdvance(m_model->index(r, c).data().toString().trimmed())
                                        + 2 * CellPadding);
                fixed += w;
            } else if (setup.widthChars > 0) {
                w = std::max(w, dm.horizontalAdvance(QString(setup.widthChars, QLatin1Char('9'))) + 2 * CellPadding);
                texts += w;
                textsLeast += std::max(least, dm.horizontalAdvance(QString(MinTextChars, QLatin1Char('9')))
                                                  + 2 * CellPadding);
            } else {
                // A column without a width of its own keeps its present one and counts as fixed.
                w = columnWidth(c);
                fixed += w;
            }
            widths[static_cast<size_t>(c)] = w;
        }
        const bool fits = fixed + textsLeast <= room;
        if (fits || points - 0.5 < MinPoints) {
            // The texts share what the numbers leave, never less than their least.
            if (texts > 0 && fixed + texts > room) {
                // With room 500, numbers taking 200 and texts asking for 300 and 100, the share is
                // 300 / 400 = 0.75 and the texts get 225 and 75, provided textsLeast is at most
                // 300.
                const double share = std::max(textsLeast, room - fixed) / static_cast<double>(texts);
                for (int c = 0; c < count; ++c) {
                    const grid::ColumnSetup &setup = setups[static_cast<size_t>(c)];
                    if (!setup.isNumber() && setup.widthChars > 0)
                        widths[static_cast<size_t>(c)] =
                            static_cast<int>(widths[static_cast<size_t>(c)] * share);
                }
            }
            break;
        }
    }
    setFont(data);
    horizontalHeader()->setFont(heading);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(data).height() + 4);
    for (int c = 0; c < count; ++c)
        setColumnWidth(c, widths[static_cast<size_t>(c)]);
}

void TKasaBrowse::OnResize(QSize)
{
    // Not hidden meanwhile: showing again would resize, and so rebuild, once more.
    setUpdatesEnabled(false);
    CreateColumn();
    setUpdatesEnabled(true);
}

void TKasaBrowse::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // OnLoad builds the columns the first time.
    if (IsCreated() && isVisible())
        OnResize(size());
}

void TKasaBrowse::RefreshCurrent()
{
    if (DataSet)
        m_model->refreshRow(DataSet->RecNo());
    // The changed value may be wider than its column, and text is cut rather than elided, so the
    // widths are worked out again.
    fitColumns();
    showCurrentRow();
}

void TKasaBrowse::RefreshAll()
{
    // The model's rows must match the data set first, because both calls below rely on its row
    // count.
    m_model->syncRows();
    fitColumns();
    showCurrentRow();
}

void TKasaBrowse::GoBottom()
{
    if (!DataSet)
        return;
    DataSet->GoBottom();
    RefreshAll();
}

const std::vector<grid::ColumnSetup> &TKasaBrowse::columns() const
{
    return m_model->columns();
}

int TKasaBrowse::cursorRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() + 1 : 0;
}

void TKasaBrowse::showCurrentRow()
{
    if (!DataSet || DataSet->Empty() || m_model->rowCount() == 0)
        return;
    // RecNo counts from 1 and the model from 0. The limit keeps the index valid when the data
    // set's position lies beyond the model's rows.
    const int row = std::min(DataSet->RecNo(), m_model->rowCount());
    const QModelIndex index = m_model->index(row - 1, 0);
    // setCurrentIndex runs currentChanged before it returns; the flag keeps that call from moving
    // the data set.
    m_syncing = true;
    setCurrentIndex(index);
    m_syncing = false;
    scrollTo(index);
}

void TKasaBrowse::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The user moved the cursor: the data set follows, so that the keys act on
    // the line the waiter sees marked.
    if (!m_syncing && DataSet && current.isValid() && current.row() + 1 != DataSet->RecNo())
        DataSet->GoTo(current.row() + 1);
}

void TKasaBrowse::keyboardSearch(const QString &) {}

void TKasaBrowse::keyPressEvent(QKeyEvent *event)
{
    if (gui::keyCode(*event) == gui::key::CtrlPgDn) {
        GoBottom();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace kelvora
