/*
 * Shows a result set in a grid whose current row and the result set's cursor are kept on the same
 * row. Create works out the columns from Ds and Picture, puts a ResultModel over Ds and starts the
 * grid on the cursor's row; from then on each move in the grid moves the cursor through
 * currentChanged. The model reads cells through that same shared cursor, moving it and putting it
 * back. Enter or a double click calls rowChosen, which only has to end the window, since the
 * cursor is already in place.
 */
#include "grid/brwselect.h"

#include "grid/columns.h"
#include "gui/colors.h"
#include "gui/geometry.h"
#include "core/number_picture.h"
#include "gui/text.h"
#include "core/text_picture.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace kelvora::grid {

using dravlink::Value;

namespace {

// Pixels left free at each side of a cell's text; the column widths set in Create add it twice.
constexpr int kCellPadding = 3;

// How one column is shown: an empty picture means the value's plain text, and a width of 0 means
// as wide as the contents.
struct ResultColumn
{
    std::string picture;
    int widthChars = 0;
    bool rightAligned = false;
};

} // namespace

// The rows of a result set. A cell is read by putting the cursor on its row
// for the moment of the read, so drawing leaves the cursor where it was.
class ResultModel : public QAbstractTableModel
{
public:
    ResultModel(dravlink::TResultPtr result, std::vector<ResultColumn> columns, QObject *parent)
        : QAbstractTableModel(parent), m_result(std::move(result)), m_columns(std::move(columns))
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A valid parent is a cell, and cells of a flat table have no rows beneath them.
        return parent.isValid() || !m_result ? 0 : m_result->rows();
    }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_result || !index.isValid())
            return QVariant();
        const ResultColumn &column = m_columns[static_cast<size_t>(index.column())];
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignVCenter | (column.rightAligned ? Qt::AlignRight : Qt::AlignLeft));
        if (role != Qt::DisplayRole)
            return QVariant();
        // Grid columns count from 0 and the result set's fields from 1; rows count from 0 in both.
        return gui::cp852ToQString(text(valueAt(index.row(), index.column() + 1), column.picture));
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    // Const for the model, yet it moves the cursor of the shared result set. The value has to be
    // fetched before the cursor goes back, and the cursor has to go back before returning, or
    // painting the grid would change which row counts as chosen. On the cursor's own row neither
    // move is made.
    Value valueAt(int row, int column) const
    {
        const int current = m_result->curTuple();
        if (row != current)
            m_result->GoTo(Value(row));
        Value v = m_result->Get(Value(column));
        if (row != current)
            m_result->GoTo(Value(current));
        return v;
    }

    // Pictures apply to numbers and texts only; a date is written in its own form whatever the
    // picture, and Nil gives an empty cell.
    static std::string text(const Value &v, const std::string &picture)
    {
        if (v.isNumber())
            return picture.empty() ? v.toNumber().toString() : formatNumber(v.toNumber(), picture);
        if (v.isText())
            return picture.empty() ? v.toText() : formatTextPicture(v.toText(), picture);
        if (v.isDate())
            return v.toDate().toString();
        if (v.isNil())
            return std::string();
        return v.toDisplay();
    }

    dravlink::TResultPtr m_result;
    std::vector<ResultColumn> m_columns;
};

namespace {

// Cells in colour 2 on colour 0; the cursor row in colour 0 on colour 3.
class ResultDelegate : public QStyledItemDelegate
{
public:
    ResultDelegate(QTableView *view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Compares rows, not cells, so the whole line is coloured whichever cell is current. With
        // no current cell the row is -1, which matches no line.
        const bool cursor = index.row() == m_view->currentIndex().row();
        p->save();
        p->fillRect(option.rect, gui::toQColor(cursor ? gui::color::Pink : gui::color::Background));
        p->setPen(gui::toQColor(cursor ? gui::color::Background : gui::color::Red));
        p->setFont(option.font);
        p->drawText(option.rect.adjusted(kCellPadding, 0, -kCellPadding, 0),
                    index.data(Qt::TextAlignmentRole).toInt(), index.data(Qt::DisplayRole).toString());
        p->restore();
    }

private:
    QTableView *m_view;
};

// The grid itself: turns keys and clicks into rowChosen and carries row changes over to the result
// set. It holds the address of the window's Ds, not the pointer's value, because the view is made
// in the window's constructor, before the caller sets Ds.
class ResultView : public QTableView
{
public:
    ResultView(TBrwSelect *window, dravlink::TResultPtr *result)
        : QTableView(window), m_window(window), m_result(result)
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
            m_window->rowChosen();
            return;
        }
        QTableView::keyPressEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // Mouse positions arrive in viewport coordinates, which is what indexAt expects. A double
        // click below the last row finds no cell and chooses nothing.
        if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
            m_window->rowChosen();
            return;
        }
        QTableView::mouseDoubleClickEvent(event);
    }

    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        QTableView::currentChanged(current, previous);
        // The comparison spares a needless move when the grid is set to the row the cursor is on
        // already, as Create does.
        if (current.isValid() && *m_result && (*m_result)->curTuple() != current.row())
            (*m_result)->GoTo(Value(current.row()));
        // The delegate colours whole rows by the current index, so both the row left and the row
        // entered need painting across their full width, not just the two cells concerned.
        viewport()->update();
    }

private:
    TBrwSelect *m_window;
    dravlink::TResultPtr *m_result;
};

} // namespace

TBrwSelect::TBrwSelect(QWidget *owner, QPoint pos, QSize size, const QFont &font) : ModalForm(owner)
{
    // No title bar and no system menu, a border the user can size, not in
    // the task list.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint);
    setSizeGripEnabled(false);
    setFont(font);
    resize(size);
    gui::moveBottomLeft(this, pos);

    Brw = new ResultView(this, &Ds);
    Brw->setFont(font);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The size limits are PSELECT's alone.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(Brw);
}

TBrwSelect::~TBrwSelect() = default;

void TBrwSelect::Create()
{
    std::vector<ResultColumn> columns;
    if (Ds) {
        const int count = static_cast<int>(Ds->FieldNames().size());
        for (int i = 1; i <= count; ++i) {
            ResultColumn c;
            // Alignment is settled once for the column, from the value on the cursor's row; a
            // result set without rows gets left-aligned columns.
            c.rightAligned = Ds->exist() && Ds->Get(Value(i)).isNumber();
            // Picture may be shorter than the field list; the columns beyond its end keep the
            // defaults. A text entry "999.99" gives that picture and a width of 6 characters,
            // while a number 12 gives a width of 12 and no picture.
            if (!Picture.empty() && i <= static_cast<int>(Picture.size())) {
                const Value &entry = Picture[static_cast<size_t>(i - 1)];
                if (!isEmptyValue(entry)) {
                    if (entry.isText()) {
                        c.picture = entry.toText();
                        c.widthChars = static_cast<int>(c.picture.size());
                    } else {
                        c.widthChars = static_cast<int>(entry.toInt());
                    }
                }
            }
            columns.push_back(std::move(c));
        }
    }

    // The columns are copied into the model, since the width loop below still needs them.
    m_model = new ResultModel(Ds, columns, this);
    // The model has to be set before the widths and the current row: without it the header has no
    // sections to size and there is no index to go to.
    Brw->setModel(m_model);
    Brw->setItemDelegate(new ResultDelegate(Brw));
    Brw->setSelectionBehavior(QAbstractItemView::SelectRows);
    Brw->setSelectionMode(QAbstractItemView::SingleSelection);
    Brw->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Brw->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Brw->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Brw->horizontalHeader()->hide();
    Brw->verticalHeader()->hide();
    Brw->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    // Interactive keeps the widths set below; the stretching and fit-to-contents modes would
    // override them.
    Brw->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Brw->setWordWrap(false);
    const int charWidth = QFontMetrics(font()).averageCharWidth();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].widthChars > 0)
            Brw->setColumnWidth(static_cast<int>(i), columns[i].widthChars * charWidth + 2 * kCellPadding);
        else // as wide as its texts, never cut at a default width
            Brw->resizeColumnToContents(static_cast<int>(i));
    }
    if (Ds && Ds->exist())
        Brw->setCurrentIndex(m_model->index(Ds->curTuple(), 0));
    ModalForm::Create();
}

bool TBrwSelect::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Brw->setFocus(Qt::ActiveWindowFocusReason);
    return ModalForm::event(event);
}

// Takes no row number: the key press or the first click of the double click has made the row
// current, and currentChanged has moved the cursor there.
void TBrwSelect::rowChosen()
{
    setModalResult(1);
}

} // namespace kelvora::grid
