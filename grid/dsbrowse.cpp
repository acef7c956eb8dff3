/*
 * Shows a data set as a table with clickable headings, an optional footer and its own scroll bars.
 * Create builds the columns, binds the model and registers a listener; from then on the data set's
 * record and the view's current row follow each other, with viewRowChanged carrying moves to the
 * data set and syncCursorToDataSet carrying them back. The helper classes forward keys, clicks and
 * painting to the grid. Large sets are shown through a moving window, so model rows and data set
 * rows differ. The flags m_syncing, m_windowMoving and m_panning stop the grid from answering its
 * own changes.
 */
#include "grid/dsbrowse.h"

#include "core/number_utils.h"
#include "grid/dataset_model.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/keys.h"
#include "gui/modal_form.h"
#include "gui/resources.h"
#include "gui/style_palette.h"
#include "gui/text.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kelvora::grid {

using dravlink::Value;

namespace {

const QColor kLineColor(160, 160, 160);
constexpr int kCellPadding = 3;

// A number that gives no valid colour is painted black, so the painting code needs no check of its
// own.
QColor colour(int number)
{
    const QColor c = gui::toQColor(number);
    return c.isValid() ? c : QColor(Qt::black);
}

} // namespace

// The rows: keys, clicks and the cursor row go to the grid.
class GridView : public QTableView
{
public:
    GridView(TDsBrowse *grid) : QTableView(grid), m_grid(grid) {}

protected:
    // The order matters: the key callback hears the key before the grid acts on it, then the
    // cursor is brought back into the window, then the grid's own keys are tried, and only what is
    // left reaches QTableView.
    void keyPressEvent(QKeyEvent *event) override
    {
        const int code = gui::keyCode(*event);
        m_grid->keyFromView(code);
        // The cursor scrolled out of a window over a large set comes back first.
        m_grid->windowToCursor();
        // This comes after windowToCursor because selectFromView ignores a grid without a cursor
        // row; a cursor left outside the window would otherwise swallow Enter.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_grid->selectFromView();
            return;
        }
        if (m_grid->panKey(code) || m_grid->windowKey(event->key(), event->modifiers()))
            return;
        QTableView::keyPressEvent(event);
        // The base class has just moved the current row inside the window. Moving the window on
        // now leaves rows ahead for the next arrow or page key.
        m_grid->keepWindowAroundCursor();
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QTableView::resizeEvent(event);
        m_grid->viewLayoutChanged();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // A right click is not passed on, so the cursor stays where it is. The callback gets the
        // clicked row, which may differ from cursorRow().
        if (event->button() == Qt::RightButton) {
            const QModelIndex index = indexAt(event->position().toPoint());
            if (index.isValid())
                m_grid->rightButtonOnRow(m_grid->rowOfIndex(index));
            return;
        }
        QTableView::mousePressEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // Only a double click on a real row selects; below the last row it goes to the base class,
        // so the cursor row is not chosen by accident.
        if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
            m_grid->selectFromView();
            return;
        }
        QTableView::mouseDoubleClickEvent(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QTableView::focusInEvent(event);
        m_grid->viewFocusChanged(true);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QTableView::focusOutEvent(event);
        m_grid->viewFocusChanged(false);
    }

    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        QTableView::currentChanged(current, previous);
        // Moving between columns of one row is not reported. The indexes hold window rows, so the
        // row is turned into a data set row first; 0 stands for no cursor.
        if (current.row() != previous.row() || !current.isValid())
            m_grid->viewRowChanged(current.isValid() ? m_grid->rowOfIndex(current) : 0);
    }

private:
    TDsBrowse *m_grid;
};

// The headings: painted by the grid, with the sort marker in the upper right
// corner and the value-list strip along the bottom.
class GridHeader : public QHeaderView
{
public:
    GridHeader(TDsBrowse *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        // The sectionClicked signal carries no modifiers, so the ones saved at the mouse press are
        // used. Sections count from 0 and grid columns from 1.
        QObject::connect(this, &QHeaderView::sectionClicked, this,
                         [this](int section) { m_grid->DoSort(section + 1, m_modifiers); });
    }

    void setHeadingHeight(int height) { m_height = height; }
    // The height comes from CreateColumn through setHeadingHeight; after a change the header needs
    // updateGeometry before the layout takes it up.
    QSize sizeHint() const override { return QSize(QHeaderView::sizeHint().width(), m_height); }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        m_grid->paintHeading(*painter, rect, logicalIndex + 1);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        m_modifiers = event->modifiers();
        const QPoint pos = event->position().toPoint();
        const int section = logicalIndexAt(pos);
        // The lowest StripHeight pixels belong to the value list. Such a press never reaches
        // QHeaderView, so opening the list does not also sort the column.
        if (event->button() == Qt::LeftButton && section >= 0 && pos.y() >= height() - TDsBrowse::StripHeight) {
            // The list runs modally: let this press end first.
            QPointer<TDsBrowse> grid(m_grid);
            QTimer::singleShot(0, m_grid, [grid, section] {
                if (grid)
                    grid->DoFilter(section + 1);
            });
            event->accept();
            return;
        }
        QHeaderView::mousePressEvent(event);
    }

private:
    TDsBrowse *m_grid;
    int m_height = 24;
    Qt::KeyboardModifiers m_modifiers;
};

// The footer row under the rows, in step with the headings.
class GridFooter : public QWidget
{
public:
    GridFooter(TDsBrowse *grid, QHeaderView *header) : QWidget(grid), m_grid(grid), m_header(header) {}

protected:
    // Positions and widths are taken from the header at each paint, so resized, moved, panned or
    // scrolled columns line up without any state here. The footer must therefore be updated
    // whenever the header changes; the constructor connects those signals.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), colour(m_grid->ColorSchema[2]));
        // Walking in visual order needs the logical index for everything else, since looks and
        // captions are kept by logical column.
        for (int visual = 0; visual < m_header->count(); ++visual) {
            const int logical = m_header->logicalIndex(visual);
            if (m_header->isSectionHidden(logical))
                continue;
            const QRect cell(m_header->sectionViewportPosition(logical), 0, m_header->sectionSize(logical), height());
            const ColumnLook &look = m_grid->look(logical + 1);
            p.fillRect(cell, colour(look.footerBackground));
            p.setPen(kLineColor);
            p.drawLine(cell.topLeft(), cell.topRight());
            p.drawLine(cell.topRight(), cell.bottomRight());
            p.setPen(colour(look.footerForeground));
            p.setFont(look.footerFont);
            const Qt::Alignment align =
                Qt::AlignVCenter | (m_grid->column(logical + 1).isNumber() ? Qt::AlignRight : Qt::AlignLeft);
            p.drawText(cell.adjusted(kCellPadding, 0, -kCellPadding, 0), int(align),
                       gui::cp852ToQString(m_grid->footerCaption(logical + 1)));
        }
    }

private:
    TDsBrowse *m_grid;
    QHeaderView *m_header;
};

// Cells in the column's colours and font; the cursor row in the cursor colours.
class GridDelegate : public QStyledItemDelegate
{
public:
    GridDelegate(TDsBrowse *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ColumnLook &look = m_grid->look(index.column() + 1);
        // The cursor row is found by comparing data set rows, not from the selected state in the
        // option, so the highlight follows cursorRow() alone.
        const bool cursor = m_grid->rowOfIndex(index) == m_grid->cursorRow();
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, cursor ? colour(look.cursorBackground) : index.data(Qt::BackgroundRole).value<QColor>());
        // A cell with a picture shows no text. The picture is drawn at its own size, left aligned
        // and centred in height.
        const QVariant picture = index.data(Qt::DecorationRole);
        if (picture.isValid()) {
            const QPixmap pixmap = picture.value<QPixmap>();
            p->drawPixmap(r.left() + kCellPadding, r.top() + (r.height() - pixmap.height()) / 2, pixmap);
        } else {
            p->setFont(look.dataFont);
            p->setPen(colour(cursor ? look.cursorForeground : look.dataForeground));
            p->drawText(r.adjusted(kCellPadding, 0, -kCellPadding, 0),
                        index.data(Qt::TextAlignmentRole).toInt(), index.data(Qt::DisplayRole).toString());
        }
        // The lines come last so that the background fill does not cover them; the view's own grid
        // is switched off in the constructor.
        p->setPen(kLineColor);
        if (look.rowLines)
            p->drawLine(r.bottomLeft(), r.bottomRight());
        if (look.columnLines)
            p->drawLine(r.topRight(), r.bottomRight());
        p->restore();
    }

private:
    TDsBrowse *m_grid;
};

// The focus rectangle around the grid, drawn on the grid's parent.
class FocusFrame : public QWidget
{
public:
    explicit FocusFrame(QWidget *parent) : QWidget(parent)
    {
        // The frame is a sibling of the grid and reaches past its edges, so it must let mouse
        // presses through to whatever lies there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QPen pen(Qt::black);
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Builds the child widgets and connects the scroll bars; no data is read until Create. The grid
// owns two bars of its own, m_hbar below the footer and m_vbar beside the rows, and keeps them in
// step with the view's inner bars, which go on doing the actual scrolling.
TDsBrowse::TDsBrowse(QWidget *parent, QPoint pos, QSize size) : QFrame(parent), Control(this, pos, size)
{
    resize(size);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);

    m_model = new DataSetModel(this);
    m_model->setWindowing(true);
    m_view = new GridView(this);
    m_header = new GridHeader(this);
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new GridDelegate(this));
    m_view->setFrameStyle(QFrame::NoFrame);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->setShowGrid(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Scrolling by item makes the inner bar's value the number of the first row on screen. The
    // window arithmetic adds that value to the window offset, so scrolling by pixels here would
    // break it.
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setWordWrap(false);
    m_view->setCornerButtonEnabled(false);

    m_footer = new GridFooter(this, m_header);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    // Over a windowed set this bar stands for all rows in place of the view's own.
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_vbar->hide();

    auto *rows = new QHBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(m_view, 1);
    rows->addWidget(m_vbar);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(rows, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_hbar);

    QScrollBar *innerRows = m_view->verticalScrollBar();
    QObject::connect(innerRows, &QScrollBar::rangeChanged, m_vbar, [this] { updateRowBar(); });
    QObject::connect(innerRows, &QScrollBar::valueChanged, m_vbar, [this] {
        updateRowBar();
        // Scrolled near the window's edge (wheel, view's own moves): move it on, once
        // the view has finished scrolling.
        if (m_model->windowed() && !m_windowMoving)
            QMetaObject::invokeMethod(this, [this] { keepWindowAroundView(); }, Qt::QueuedConnection);
    });
    // Only the user's moves of this bar scroll the rows. updateRowBar sets the same bar under
    // m_windowMoving, and without the test each such update would scroll again.
    QObject::connect(m_vbar, &QScrollBar::valueChanged, innerRows, [this](int value) {
        if (!m_windowMoving)
            scrollRowsTo(value);
    });

    // The horizontal scroll bar sits under the footer, in step with the rows.
    QScrollBar *inner = m_view->horizontalScrollBar();
    // With frozen columns the bar counts columns instead, and the rows never
    // scroll by pixels.
    QObject::connect(inner, &QScrollBar::rangeChanged, m_hbar, [this, inner](int min, int max) {
        if (!m_frozen.empty())
            return;
        m_hbar->setRange(min, max);
        m_hbar->setPageStep(inner->pageStep());
        m_hbar->setSingleStep(inner->singleStep());
    });
    QObject::connect(inner, &QScrollBar::valueChanged, m_hbar, [this, inner](int value) {
        // With frozen columns the inner bar is pushed back to 0 whenever the view scrolls it. That
        // raises this signal once more with value 0, which ends the exchange.
        if (m_frozen.empty())
            m_hbar->setValue(value);
        else if (value != 0)
            inner->setValue(0);
    });
    // The two bars set each other, but a scroll bar signals only a real change, so the echo stops
    // after one step. With frozen columns the value is a number of columns to hide, not pixels.
    QObject::connect(m_hbar, &QScrollBar::valueChanged, inner, [this, inner](int value) {
        if (m_frozen.empty())
            inner->setValue(value);
        else
            applyPan(value);
    });
    QObject::connect(inner, &QScrollBar::valueChanged, m_footer, [this] { m_footer->update(); });
    QObject::connect(m_header, &QHeaderView::sectionResized, m_footer, [this] {
        // A resized column changes the footer cells and also how many columns must be passed
        // before the rest fits, so the pan range is measured again.
        m_footer->update();
        viewLayoutChanged();
    });
    QObject::connect(m_header, &QHeaderView::sectionMoved, m_footer, [this] { m_footer->update(); });
}

// The focus frame is a child of the grid's parent, so it does not go with the grid's own children
// and is deleted here.
TDsBrowse::~TDsBrowse()
{
    Destroy();
    delete m_focusFrame;
}

// Settings such as ColNames, ColAttrib, ColorSchema and TabStop must be in place before this call,
// because the columns, looks and focus policy are worked out here and in OnLoad.
void TDsBrowse::Create()
{
    if (DataSet && !DataSet->IsCreated())
        DataSet->call("Create", {});
    // paintHeading picks a marker with the sort state less one, so state 1 shows the first image
    // and state 2 the second; the order here must stay the same.
    m_markers = {gui::pngResource(gui::png::SortAscending), gui::pngResource(gui::png::SortDescending),
                 gui::pngResource(gui::png::SortBlank)};
    // The frame takes no focus itself and hands it to the rows, so setting the focus on the grid
    // reaches the view. Without TabStop the rows can still be focused by a click.
    setFocusPolicy(Qt::NoFocus);
    m_view->setFocusPolicy(TabStop ? Qt::StrongFocus : Qt::ClickFocus);
    setFocusProxy(m_view);
    OnLoad();
}

void TDsBrowse::OnLoad()
{
    CreateColumn();
    Control::Create();
    m_view->setCurrentIndex(QModelIndex());
    if (DataSet) {
        // The data set starts on its first row and the cursor is put there before the listener is
        // registered, so this first move is not answered as an event.
        DataSet->GoTop();
        syncCursorToDataSet();
        QPointer<TDsBrowse> self(this);
        // The listener is also placed in the data set's own list. The guarded pointer turns a call
        // that comes after the grid is gone into nothing.
        m_listener = dravlink::DataSetListener::New([self](int event, int code) {
            if (self)
                self->HandleEvent(event, code);
        });
        const dravlink::ArrayPtr &listeners = DataSet->RegisterEvent();
        if (listeners)
            listeners->push_back(Value(m_listener));
        else
            DataSet->setRegisterEvent(Value::array({Value(m_listener)}));
    }
}

// Works out columns, looks, row and heading heights and widths from the settings. Running it again
// drops footer captions and the sort order, since m_footers, m_looks and m_sort are rebuilt to
// match the new columns one for one.
void TDsBrowse::CreateColumn()
{
    std::vector<ColumnSetup> columns;
    if (DataSet) {
        if (ColNames.empty())
            ColNames = defaultColumnNames(*DataSet);
        columns = makeColumns(*DataSet, ColNames, ColPictures);
    }

    const std::string size = NTRIM(FntSize);
    ColumnLook base;
    base.headingFont = gui::fontFromName(size + ".Courier New CE Bold");
    base.dataFont = gui::fontFromName(size + ".Courier New CE");
    base.footerFont = base.dataFont;
    base.cursorBackground = ColorSchema[0];
    m_looks.assign(columns.size(), base);
    // applyColAttrib may also change widthChars in the setup, so it has to run before the columns
    // go to the model and before the widths are computed below.
    for (size_t i = 0; i < columns.size(); ++i)
        applyColAttrib(m_looks[i], columns[i]);
    m_footers.assign(columns.size(), std::string());
    m_sort.reset(static_cast<int>(columns.size()));

    m_view->setFont(base.dataFont);
    QPalette palette = m_view->viewport()->palette();
    palette.setColor(QPalette::Base, colour(ColorSchema[2]));
    m_view->viewport()->setPalette(palette);
    m_view->viewport()->setAutoFillBackground(true);
    m_model->setRowColors(colour(ColorSchema[1]), colour(ColorSchema[2]));

    // Row heights before the rows come: with many rows each change costs.
    int rowHeight = QFontMetrics(base.dataFont).height() + 4;
    // All rows share one height, so it must fit the tallest data font among the columns.
    for (const ColumnLook &look : m_looks)
        rowHeight = std::max(rowHeight, QFontMetrics(look.dataFont).height() + 4);
    m_view->verticalHeader()->setMinimumSectionSize(rowHeight);
    m_view->verticalHeader()->setDefaultSectionSize(rowHeight);
    // From here the model knows the columns, and headingCaption reads them from it. The width loop
    // below depends on that.
    m_model->setSource(DataSet, columns);
    updateRowBar();

    int headingHeight = QFontMetrics(base.headingFont).height() + 4;
    for (const ColumnLook &look : m_looks)
        headingHeight = std::max(headingHeight, QFontMetrics(look.headingFont).height() + 4);
    // The strip is added under the text area, which is at least as high as the sort marker.
    m_header->setHeadingHeight(std::max(headingHeight, MarkerSize) + StripHeight);
    m_header->setFont(base.headingFont);
    gui::shareStylePalette(m_header);
    m_header->setSectionResizeMode(SizeCols ? QHeaderView::Interactive : QHeaderView::Fixed);
    m_header->setStretchLastSection(false);
    for (size_t i = 0; i < columns.size(); ++i) {
        // Without a character width the header's default section size is the starting point; in
        // both cases the heading text can still widen the column.
        const int chars = columns[i].widthChars;
        const int data = chars > 0 ? pixelsForChars(chars) : m_header->defaultSectionSize();
        // A picture narrower than its heading would cut the heading.
        const int column = static_cast<int>(i) + 1;
        const int heading = QFontMetrics(look(column).headingFont)
                                .horizontalAdvance(gui::cp852ToQString(headingCaption(column)))
                            + 2 * kCellPadding;
        m_header->resizeSection(static_cast<int>(i), std::max(data, heading));
    }

    int footerHeight = QFontMetrics(base.footerFont).height() + 4;
    for (const ColumnLook &look : m_looks)
        footerHeight = std::max(footerHeight, QFontMetrics(look.footerFont).height() + 4);
    m_footer->setFixedHeight(footerHeight);
    m_footer->setVisible(Footter);
    m_hbar->setVisible(hScroll);
    m_header->updateGeometry();
    m_view->updateGeometry();
}

// Each setting in ColAttrib applies to every column alike and replaces the base look; what is not
// set keeps the base value. The width is the one setting that goes into the column setup instead
// of the look.
void TDsBrowse::applyColAttrib(ColumnLook &look, ColumnSetup &setup) const
{
    for (const auto &[setting, value] : ColAttrib) {
        switch (setting) {
        case ColumnSetting::HeadingForeground:
            look.headingForeground = static_cast<int>(value.toInt());
            break;
        case ColumnSetting::HeadingBackground:
            look.headingBackground = static_cast<int>(value.toInt());
            break;
        case ColumnSetting::HeadingFont:
            look.headingFont = gui::fontFromName(value.toText());
            break;
        case ColumnSetting::DataForeground:
            look.dataForeground = static_cast<int>(value.toInt());
            break;
        case ColumnSetting::DataFont:
            look.dataFont = gui::fontFromName(value.toText());
            break;
        case ColumnSetting::CursorForeground:
            look.cursorForeground = static_cast<int>(value.toInt());
            break;
        case ColumnSetting::CursorBackground:
            look.cursorBackground = static_cast<int>(value.toInt());
            break;
        case ColumnSetting::FooterForeground:
            look.footerForeground = static_cast<int>(value.toInt());
            break;
        case ColumnSetting::FooterBackground:
            look.footerBackground = static_cast<int>(value.toInt());
            break;
        case ColumnSetting::FooterFont:
            look.footerFont = gui::fontFromName(value.toText());
            break;
        case ColumnSetting::WidthChars:
            setup.widthChars = static_cast<int>(value.toInt());
            break;
        case ColumnSetting::RowLines:
            look.rowLines = value.toBool();
            break;
        case ColumnSetting::ColumnLines:
            look.columnLines = value.toBool();
            break;
        }
    }
}

// Runs once, whether called directly or by the destructor. The model lets go of the data set
// before the data set is destroyed, so the view has no rows left to read from it. The grid
// destroys the data set it was given, so nobody else can go on using it afterwards.
void TDsBrowse::Destroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_listener.reset();
    m_model->setSource(nullptr, {});
    if (DataSet)
        DataSet->Destroy();
    DataSet.reset();
    ColNames.clear();
    ColPictures.clear();
    ColAttrib.clear();
    m_looks.clear();
    m_footers.clear();
    m_sort.reset(0);
    m_markers = {};
    if (m_focusFrame)
        m_focusFrame->hide();
}

// Gives the column number counted from 1, or 0 when there is none. With two columns of the same
// name the first one is found.
int TDsBrowse::columnForName(const std::string &name) const
{
    const std::vector<ColumnSetup> &columns = m_model->columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (dravlink::sameName(columns[i].name, name))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// An empty place means the heading. Headings are kept in the model and footers in m_footers, but
// both are formatted with the column's picture. The result is false for an unknown column or
// place, and for a footer when the grid shows none.
bool TDsBrowse::SetCaption(const std::string &place, const std::string &columnName, const Value &value)
{
    const int n = columnForName(columnName);
    if (n == 0)
        return false;
    const std::string text = captionText(value, column(n).picture);
    const std::string where = place.empty() ? "H" : dravlink::toUpper(place);
    if (where == "H") {
        m_model->setHeading(n, text);
        return true;
    }
    if (where == "F" && Footter) {
        m_footers[static_cast<size_t>(n - 1)] = text;
        m_footer->update();
        return true;
    }
    return false;
}

// Answers the data set's own notices. Changes to one row repaint just that row, while deletions
// and rereads go through RefreshAll, because the rows after them may have moved. Codes not listed
// only bring the row count into step.
void TDsBrowse::HandleEvent(int event, int code)
{
    if (event != dravlink::DataSetEvent || !DataSet)
        return;
    // The rows stay in step even while hidden; only the cursor waits.
    m_model->syncRows();
    if (!isVisible())
        return;
    switch (code) {
    case dravlink::RowAppended:
        // This moves the data set itself, not just the view: after an append the new last row is
        // current for everyone who reads the data set.
        DataSet->GoBottom();
        syncCursorToDataSet();
        break;
    case dravlink::RowUpdated:
    case dravlink::RowReread:
        m_model->refreshRow(DataSet->RecNo());
        break;
    case dravlink::RowDeleted:
        if (DataSet->RowCount() == DataSet->RecNo())
            DataSet->GoBottom();
        RefreshAll();
        break;
    case dravlink::AllDeleted:
    case dravlink::AllReread:
        RefreshAll();
        break;
    default:
        break;
    }
}

void TDsBrowse::Resize(QSize size)
{
    resize(size);
    RefreshAll();
}

// Puts the given columns first, in the order given, and leaves out numbers out of range and
// repeats. With four columns, {3, 1} gives the order 3, 1, 2, 4. An empty list returns the
// horizontal bar to scrolling by pixels.
void TDsBrowse::SetLeftFrozen(const std::vector<int> &columns)
{
    // Columns hidden by panning are shown again while the old frozen list still tells which ones
    // they were; the new list may name one of them.
    applyPan(0);
    m_frozen.clear();
    for (int column : columns) {
        if (column >= 1 && column <= columnCount()
            && std::find(m_frozen.begin(), m_frozen.end(), column) == m_frozen.end())
            m_frozen.push_back(column);
    }
    for (size_t i = 0; i < m_frozen.size(); ++i)
        m_header->moveSection(m_header->visualIndex(m_frozen[i] - 1), static_cast<int>(i));
    if (m_frozen.empty()) {
        // The bar has been counting columns, and the inner bar's signals were ignored meanwhile,
        // so range, steps and value are copied over once by hand.
        QScrollBar *inner = m_view->horizontalScrollBar();
        m_hbar->setRange(inner->minimum(), inner->maximum());
        m_hbar->setPageStep(inner->pageStep());
        m_hbar->setSingleStep(inner->singleStep());
        m_hbar->setValue(inner->value());
        return;
    }
    m_view->horizontalScrollBar()->setValue(0);
    updatePanRange();
}

// Gives the logical sections that are not frozen, in the order they appear, including those hidden
// by panning. applyPan and updatePanRange both rely on this order, as an offset of 2 means the
// first two entries.
std::vector<int> TDsBrowse::scrollingSections() const
{
    std::vector<int> sections;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (std::find(m_frozen.begin(), m_frozen.end(), logical + 1) == m_frozen.end())
            sections.push_back(logical);
    }
    return sections;
}

// Hiding and showing sections during a pan raises sectionResized, which leads back here; m_panning
// breaks that circle.
void TDsBrowse::viewLayoutChanged()
{
    if (!m_frozen.empty() && !m_panning)
        updatePanRange();
}

void TDsBrowse::updatePanRange()
{
    // Hidden columns have no width: measure with every column shown.
    const bool wasPanning = std::exchange(m_panning, true);
    // The offset is saved first because applyPan(0), needed to bring back the hidden widths,
    // overwrites it.
    const int wanted = m_panOffset;
    applyPan(0);
    const std::vector<int> sections = scrollingSections();
    int room = m_view->viewport()->width();
    for (int column : m_frozen)
        room -= m_header->sectionSize(column - 1);
    // The fewest columns to pass so that the rest fits; the last one always
    // stays in view.
    int maxOffset = 0;
    int rest = 0;
    // Widths are added from the right until they no longer fit. With a room of 200 and widths 80,
    // 90, 70, 60 the sums are 60, 130 and 220; the third is too much at index 1, so the offset may
    // go up to 2 and the last two columns remain.
    for (int i = static_cast<int>(sections.size()) - 1; i >= 0; --i) {
        rest += m_header->sectionSize(sections[static_cast<size_t>(i)]);
        if (rest > room) {
            maxOffset = std::min(i + 1, static_cast<int>(sections.size()) - 1);
            break;
        }
    }
    const int offset = std::min(wanted, maxOffset);
    {
        // Setting the range can shift the value, and each change would call applyPan with a
        // passing offset. The signals are held back and the final offset is applied once below.
        const QSignalBlocker block(m_hbar);
        m_hbar->setRange(0, maxOffset);
        m_hbar->setSingleStep(1);
        m_hbar->setPageStep(1);
        m_hbar->setValue(offset);
    }
    applyPan(offset);
    m_panning = wasPanning;
}

// Pans by hiding the first offset scrolling columns, so the frozen ones stay where they are. The
// offset is kept below the number of scrolling columns, which leaves at least one in view; with
// none it becomes 0.
void TDsBrowse::applyPan(int offset)
{
    const std::vector<int> sections = scrollingSections();
    offset = std::clamp(offset, 0, std::max(static_cast<int>(sections.size()) - 1, 0));
    const bool wasPanning = std::exchange(m_panning, true);
    for (size_t i = 0; i < sections.size(); ++i)
        m_header->setSectionHidden(sections[i], static_cast<int>(i) < offset);
    m_panning = wasPanning;
    m_panOffset = offset;
    m_view->horizontalScrollBar()->setValue(0);
    m_footer->update();
}

// The key works through the bar, whose range keeps the offset within bounds. It counts as used
// even at either end, so the view does not move its current column instead. Without frozen columns
// the key is left to the view.
bool TDsBrowse::panKey(int key)
{
    if (m_frozen.empty() || (key != gui::key::Left && key != gui::key::Right))
        return false;
    m_hbar->setValue(m_hbar->value() + (key == gui::key::Right ? 1 : -1));
    return true;
}

// The row count is brought up to date first, as both the bar's range and the cursor's place in the
// window are computed from it.
void TDsBrowse::RefreshAll()
{
    m_model->syncRows();
    updateRowBar();
    syncCursorToDataSet();
    m_view->viewport()->update();
}

void TDsBrowse::RefreshCurrent()
{
    if (DataSet)
        m_model->refreshRow(DataSet->RecNo());
}

// Puts the view's cursor on the data set's current row. While m_syncing is set the view's notices
// are ignored, so the data set is not moved in return; one call to viewRowChanged at the end then
// reports the row if it is a new one.
void TDsBrowse::syncCursorToDataSet()
{
    m_syncing = true;
    const int rows = DataSet ? DataSet->RowCount() : 0;
    if (rows == 0 || m_model->columnCount() == 0) {
        m_view->setCurrentIndex(QModelIndex());
    } else {
        const int column = std::max(m_view->currentIndex().column(), 0);
        // The window must hold the row before modelRow is asked, since a row outside it has no
        // model row to point at.
        placeWindowAround(DataSet->RecNo());
        const QModelIndex index = m_model->index(m_model->modelRow(DataSet->RecNo()), column);
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
        m_view->scrollTo(index);
    }
    m_syncing = false;
    viewRowChanged(cursorRow());
    m_view->viewport()->update();
}

// Shift and Ctrl are passed to the sort state, which decides what the click means. After sorting,
// RefreshAll puts the cursor on whatever row the data set then stands on.
void TDsBrowse::DoSort(int column, Qt::KeyboardModifiers modifiers)
{
    if (column < 1 || column > columnCount())
        return;
    std::vector<std::string> headings;
    for (int i = 1; i <= columnCount(); ++i)
        headings.push_back(headingCaption(i));
    m_sort.click(column, headings, modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
    if (DataSet)
        m_sort.apply(*DataSet);
    m_header->viewport()->update();
    RefreshAll();
}

std::string TDsBrowse::GetSort() const
{
    return m_sort.text();
}

// Opens the column's value list under its strip and waits for it. Gives 2 at once for a column out
// of range or without a data set, otherwise the popup's result, which is 1 when an item was
// activated.
int TDsBrowse::DoFilter(int column)
{
    if (column < 1 || column > columnCount() || !DataSet)
        return 2;
    const ColumnSetup &setup = this->column(column);
    const std::vector<std::string> items = valueListItems(*DataSet, setup.dsColumn, setup.picture);

    const QRect strip = stripRect(column);
    gui::ModalForm popup(this);
    popup.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    popup.setFixedSize(strip.width() + 20, 200);
    auto *frame = new QFrame(&popup);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setGeometry(0, 0, popup.width(), popup.height());
    auto *list = new QListWidget(&popup);
    list->setFont(gui::fontFromName(NTRIM(FntSize) + ".Courier New CE"));
    gui::setBottomLeftGeometry(list, {0, 0}, {strip.width() + 16, 196});
    for (const std::string &item : items)
        list->addItem(gui::cp852ToQString(item));
    list->setCurrentRow(0);
    QObject::connect(list, &QListWidget::itemActivated, &popup, [&popup] { popup.setModalResult(1); });

    // Under the strip: its lower left corner on the screen, 6 to the right,
    // the popup's top 4 pixels above the strip's bottom.
    const QPoint stripGlobal = m_header->viewport()->mapToGlobal(strip.bottomLeft());
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 0;
    // Qt counts from the top of the screen, the form helpers from the bottom. On a screen 1080
    // high, a strip bottom at 300 becomes 779; the popup's lower edge then goes to 583 and, at 200
    // high, its top to 783.
    const QPoint stripPos(stripGlobal.x(), screenHeight - 1 - stripGlobal.y());
    gui::moveBottomLeft(&popup, QPoint(stripPos.x() + 6, stripPos.y() - 196));

    const int result = popup.ShowModal(list);
    popup.Destroy();
    return result;
}

int TDsBrowse::columnCount() const
{
    return m_model->columnCount();
}

// A column out of range gives an empty setup instead of failing, so painting needs no check. The
// reference points into the model's list, so do not keep it across CreateColumn or Destroy.
const ColumnSetup &TDsBrowse::column(int column) const
{
    static const ColumnSetup none;
    const std::vector<ColumnSetup> &columns = m_model->columns();
    if (column < 1 || column > static_cast<int>(columns.size()))
        return none;
    return columns[static_cast<size_t>(column - 1)];
}

// Like column(), this gives a default look when out of range, for example after Destroy has
// cleared the looks. The reference is good only until m_looks is next assigned.
const ColumnLook &TDsBrowse::look(int column) const
{
    static const ColumnLook none;
    if (column < 1 || column > static_cast<int>(m_looks.size()))
        return none;
    return m_looks[static_cast<size_t>(column - 1)];
}

int TDsBrowse::sortState(int column) const
{
    return m_sort.state(column);
}

const std::vector<SortEntry> &TDsBrowse::aSort() const
{
    return m_sort.entries();
}

std::string TDsBrowse::headingCaption(int column) const
{
    return this->column(column).heading;
}

std::string TDsBrowse::footerCaption(int column) const
{
    if (column < 1 || column > static_cast<int>(m_footers.size()))
        return std::string();
    return m_footers[static_cast<size_t>(column - 1)];
}

// The data set's row number under the cursor, from 1, or 0 when no row is current. It is also 0
// while the window has been scrolled away from the cursor, although the data set still stands on
// its row.
int TDsBrowse::cursorRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? rowOfIndex(current) : 0;
}

int TDsBrowse::rowOfIndex(const QModelIndex &index) const
{
    return m_model->dataSetRow(index.row());
}

// The window over a large set ------------------------------------------------------

namespace {

// Rows kept between the cursor or the rows on screen and the window's edges:
// more than any screen shows, so that a page key never reaches an edge.
constexpr int kWindowMargin = DataSetModel::WindowRows / 4;

} // namespace

// Makes m_vbar stand for the whole set. If the window held 400 of 10000 rows with 20 on screen,
// the inner maximum of 380 plus 9600 rows outside gives a range up to 9980; at offset 5000 and
// inner value 100 the bar shows 5100.
void TDsBrowse::updateRowBar()
{
    const bool windowed = m_model->windowed();
    const Qt::ScrollBarPolicy policy = windowed ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn;
    // The policy is set only when it differs, because a change lays out the view again and can
    // change the inner range, which leads back here.
    if (m_view->verticalScrollBarPolicy() != policy)
        m_view->setVerticalScrollBarPolicy(policy);
    // Visibility is asked relative to the grid, so the answer is also right while the grid itself
    // is not on screen yet.
    if (m_vbar->isVisibleTo(this) != windowed)
        m_vbar->setVisible(windowed);
    if (!windowed)
        return;
    QScrollBar *inner = m_view->verticalScrollBar();
    const bool was = std::exchange(m_windowMoving, true);
    const int hidden = m_model->dataSetRows() - m_model->rowCount();
    m_vbar->setRange(0, inner->maximum() + hidden);
    m_vbar->setPageStep(inner->pageStep());
    m_vbar->setSingleStep(inner->singleStep());
    m_vbar->setValue(m_model->windowOffset() + inner->value());
    m_windowMoving = was;
}

// Shifts the window without any visible jump: the first row on screen is noted as a data set row
// and put back at the top afterwards. Both flags are set meanwhile, so neither the data set nor
// m_vbar answers the passing changes.
void TDsBrowse::moveWindow(int offset)
{
    QScrollBar *inner = m_view->verticalScrollBar();
    const int top = m_model->windowOffset() + inner->value();
    const int current = cursorRow();
    const int column = std::max(m_view->currentIndex().column(), 0);
    const bool was = std::exchange(m_windowMoving, true);
    const bool wasSyncing = std::exchange(m_syncing, true);
    // Setting the cursor must not scroll: the rows on screen stay as they are.
    const bool autoScroll = m_view->hasAutoScroll();
    m_view->setAutoScroll(false);
    m_model->setWindowOffset(offset);
    // A cursor row outside the new window cannot be shown, so the view is left without one. The
    // data set keeps its position, and windowToCursor fetches the row back at the next key.
    const int row = current > 0 ? m_model->modelRow(current) : -1;
    if (row >= 0)
        m_view->selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::ClearAndSelect
                                                                                 | QItemSelectionModel::Rows);
    else
        m_view->selectionModel()->clear();
    // The offset is read back from the model instead of using the argument, as callers may ask for
    // one below 0 or past the end.
    inner->setValue(top - m_model->windowOffset());
    m_view->setAutoScroll(autoScroll);
    m_syncing = wasSyncing;
    m_windowMoving = was;
    updateRowBar();
    m_view->viewport()->update();
}

// Moves the window only when the row is outside it or too near an edge. With a window of 400 rows
// at offset 1000 the margin is 100, so rows 1101 to 1300 leave it alone; row 1301 moves it to
// offset 1100, with 200 rows before the row.
void TDsBrowse::placeWindowAround(int row)
{
    if (!m_model->windowed())
        return;
    const int offset = m_model->windowOffset();
    const int last = offset + DataSetModel::WindowRows;
    // Near an edge that the set goes on past, the window moves; at the set's ends it stays.
    const bool roomBefore = offset == 0 || row > offset + kWindowMargin;
    const bool roomAfter = last == m_model->dataSetRows() || row <= last - kWindowMargin;
    // The modelRow test is needed besides the margins: at offset 0 there is always room before,
    // and at the end of the set always room after, even for a row outside the window.
    if (m_model->modelRow(row) >= 0 && roomBefore && roomAfter)
        return;
    moveWindow(row - 1 - DataSetModel::WindowRows / 2);
}

void TDsBrowse::keepWindowAroundCursor()
{
    const int row = cursorRow();
    if (row > 0)
        placeWindowAround(row);
}

// Called with a delay after scrolling, so the state is tested afresh. The rows on screen end up in
// the middle: with 400 rows in the window, 20 on screen, offset 1000 and top 350, the new offset
// is 1000 + 350 - 190 = 1160, and moveWindow sets the inner bar to 190.
void TDsBrowse::keepWindowAroundView()
{
    if (!m_model->windowed() || m_windowMoving)
        return;
    QScrollBar *inner = m_view->verticalScrollBar();
    const int top = inner->value();
    const int bottom = top + inner->pageStep();
    const int offset = m_model->windowOffset();
    const bool nearStart = top < kWindowMargin && offset > 0;
    const bool nearEnd = bottom > DataSetModel::WindowRows - kWindowMargin
                         && offset + DataSetModel::WindowRows < m_model->dataSetRows();
    if (nearStart || nearEnd)
        moveWindow(offset + top - (DataSetModel::WindowRows - inner->pageStep()) / 2);
}

// Here top is a row of the whole set, counted from 0. moveWindow tries to keep the old rows on
// screen, so the inner bar is set again afterwards. With a window of 400 and 20 on screen, 5000
// gives offset 4810 and inner value 190.
void TDsBrowse::scrollRowsTo(int top)
{
    // The window goes round the rows asked for, which then come to the top.
    QScrollBar *inner = m_view->verticalScrollBar();
    moveWindow(top - (DataSetModel::WindowRows - inner->pageStep()) / 2);
    const bool was = std::exchange(m_windowMoving, true);
    inner->setValue(top - m_model->windowOffset());
    m_windowMoving = was;
    updateRowBar();
}

// Acts only when the view has no current row although the data set has one, which is how
// moveWindow leaves things when the cursor falls outside the window.
void TDsBrowse::windowToCursor()
{
    if (m_model->windowed() && DataSet && DataSet->RowCount() > 0 && !m_view->currentIndex().isValid())
        syncCursorToDataSet();
}

// Ctrl+Home and Ctrl+End move the data set to its real first or last row, and the view follows.
// Home and End without Ctrl, and sets small enough to need no window, are left to the view.
bool TDsBrowse::windowKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The view knows only the window's first and last rows.
    if (!m_model->windowed() || !DataSet || !(modifiers & Qt::ControlModifier)
        || (key != Qt::Key_Home && key != Qt::Key_End))
        return false;
    if (key == Qt::Key_Home)
        DataSet->GoTop();
    else
        DataSet->GoBottom();
    syncCursorToDataSet();
    return true;
}

QTableView *TDsBrowse::view() const
{
    return m_view;
}

QWidget *TDsBrowse::footer() const
{
    return m_footer;
}

QWidget *TDsBrowse::heading() const
{
    return m_header;
}

// The rectangle is in the header viewport's coordinates, so its left edge is negative for a column
// scrolled partly out. A column out of range gives a null rectangle, which stripRect passes on.
QRect TDsBrowse::headingRect(int column) const
{
    if (column < 1 || column > columnCount())
        return QRect();
    const int section = column - 1;
    return QRect(m_header->sectionViewportPosition(section), 0, m_header->sectionSize(section), m_header->height());
}

QRect TDsBrowse::stripRect(int column) const
{
    const QRect cell = headingRect(column);
    if (cell.isNull())
        return cell;
    // QRect's bottom is its last row of pixels, hence the 1. In a header 30 high with a strip of
    // 6, the strip covers 24 to 29, the same rows that GridHeader tests at a press.
    return QRect(cell.left(), cell.bottom() - StripHeight + 1, cell.width(), StripHeight);
}

// The average character width of the data font at FntSize, plus the padding on both sides: 10
// characters of 8 pixels give 86. A data font set through ColAttrib does not count here.
int TDsBrowse::pixelsForChars(int chars) const
{
    const QFont font = gui::fontFromName(NTRIM(FntSize) + ".Courier New CE");
    return chars * QFontMetrics(font).averageCharWidth() + 2 * kCellPadding;
}

// Keys that translate to 0 are not reported.
void TDsBrowse::keyFromView(int key)
{
    if (KeyBoard && key != 0)
        KeyBoard(key, *this);
}

// Both Enter and a double click end here. Without a cursor row, as in an empty set, nothing is
// reported.
void TDsBrowse::selectFromView()
{
    if (ItemSelected && cursorRow() > 0)
        ItemSelected(*this);
}

void TDsBrowse::rightButtonOnRow(int row)
{
    if (ItemRbDown)
        ItemRbDown(row, *this);
}

// The frame is made at the first focus and placed anew at each one, so it fits the grid's current
// geometry.
void TDsBrowse::viewFocusChanged(bool focused)
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    if (focused) {
        if (!m_focusFrame)
            m_focusFrame = new FocusFrame(parent);
        // From (x - 1, y - 2) to (x + w + 2, y + h + 1), bottom-left.
        const QRect g = geometry();
        // One pixel is added on the left and top, two on the right and bottom. A grid covering 10
        // to 109 gets dotted lines at 9 and 111, and stacking the frame under the grid leaves just
        // that outline visible.
        m_focusFrame->setGeometry(g.left() - 1, g.top() - 1, g.width() + 3, g.height() + 3);
        m_focusFrame->stackUnder(this);
        m_focusFrame->show();
    } else if (m_focusFrame) {
        m_focusFrame->hide();
    }
}

// The data set is moved before ItemMarked is called, so the callback finds it on the new row.
// m_markedRow holds the last row reported, so putting the cursor back on the same row is silent.
// Row 0 is remembered but not reported, and the next real row then counts as new.
void TDsBrowse::viewRowChanged(int row)
{
    if (!m_syncing && DataSet && row >= 1 && row != DataSet->RecNo())
        DataSet->GoTo(row);
    if (m_syncing || row == m_markedRow)
        return;
    m_markedRow = row;
    if (ItemMarked && row > 0)
        ItemMarked(*this);
}

void TDsBrowse::paintHeading(QPainter &p, const QRect &rect, int column) const
{
    const ColumnLook &look = this->look(column);
    p.save();
    p.fillRect(rect, colour(look.headingBackground));
    p.setPen(kLineColor);
    p.drawLine(rect.topRight(), rect.bottomRight());
    p.drawLine(rect.bottomLeft(), rect.bottomRight());
    // The strip that opens the value list.
    const QRect strip(rect.left(), rect.bottom() - StripHeight + 1, rect.width(), StripHeight);
    // The fill stays clear of the right and bottom edges, where the dividing lines have just been
    // drawn.
    p.fillRect(strip.adjusted(1, 1, -2, -1), colour(look.headingBackground).darker(110));

    // The marker, when shown, lies over the heading's upper right corner.
    const QRect textArea(rect.left() + kCellPadding, rect.top(), rect.width() - 2 * kCellPadding,
                         rect.height() - StripHeight);
    p.setFont(look.headingFont);
    p.setPen(colour(look.headingForeground));
    const Qt::Alignment align = Qt::AlignVCenter | (this->column(column).isNumber() ? Qt::AlignRight : Qt::AlignLeft);
    p.drawText(textArea, int(align), gui::cp852ToQString(headingCaption(column)));

    const int state = sortState(column);
    // Other states, such as a column outside the sort, show no marker. The test also keeps the
    // index into m_markers within its first two images.
    if (state == 1 || state == 2) {
        const QImage &marker = m_markers[static_cast<size_t>(state - 1)];
        const QRect box(rect.right() - MarkerSize + 1, rect.top(), MarkerSize, MarkerSize);
        p.drawImage(box.left() + (MarkerSize - marker.width()) / 2, box.top() + (MarkerSize - marker.height()) / 2,
                    marker);
    }
    p.restore();
}

} // namespace kelvora::grid
