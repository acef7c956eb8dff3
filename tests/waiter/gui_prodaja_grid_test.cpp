// The order screen's line grid over an in-memory data set: its columns, the
// alternating rows, the cursor as the data set's current row, and resizing.

#include "waiter/kasa_browse.h"

#include "core/thash.h"
#include "gui/gui_harness.h"
#include "gui/keys.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QColor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Value;

namespace {

// Row i holds i, i, "Artikal i" and twice i, so row 2 has a `kol` of 4. With 0 rows the set has
// its four columns and no data. It is returned already created, ready for a grid.
std::shared_ptr<THash> lines(int rows)
{
    dravlink::Array data;
    for (int i = 1; i <= rows; ++i)
        data.push_back(Value::array({Value(i), Value(i), Value("Artikal " + std::to_string(i)), Value(i * 2)}));
    auto hash = THash::New(Value::array({Value::array({"oid", "N", 10, 0}), Value::array({"rbr", "N", 3, 0}),
                                         Value::array({"naziv", "C", 20, 0}), Value::array({"kol", "N", 10, 3})}),
                           Value::array(std::move(data)));
    hash->Create();
    return hash;
}

std::vector<std::string> headings(const TKasaBrowse &grid)
{
    std::vector<std::string> out;
    for (const grid::ColumnSetup &c : grid.columns())
        out.push_back(c.heading);
    return out;
}

// Rows count from 1 here, as in `cursorRow`, while the model counts from 0. The first column's
// colour stands for the whole row.
QColor background(const TKasaBrowse &grid, int row)
{
    return grid.model()->data(grid.model()->index(row - 1, 0), Qt::BackgroundRole).value<QColor>();
}

class GuiKasaBrowse : public ::testing::Test
{
protected:
    // The data set is assigned before `Create`, which builds the columns. Events are processed
    // after `show` so that the tests meet a grid already laid out. Tests that need column names or
    // pictures repeat these steps themselves, because those too must be set before `Create`.
    TKasaBrowse *make(const std::shared_ptr<THash> &ds)
    {
        window.resize(300, 300);
        auto *grid = new TKasaBrowse(&window, QPoint(4, 4), QSize(240, 200));
        grid->DataSet = ds;
        grid->Create();
        window.show();
        QApplication::processEvents();
        return grid;
    }

    QWidget window;
};

} // namespace

// `oid` is left out and the other field names become headings with a capital first letter. Since
// rows count from 1, a `cursorRow` of 0 means there is none.
TEST_F(GuiKasaBrowse, EveryColumnButTheRowIdentifierWhenNoneAreNamed)
{
    TKasaBrowse *grid = make(lines(0));
    EXPECT_EQ(headings(*grid), (std::vector<std::string>{"Rbr", "Naziv", "Kol"}));
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(grid->cursorRow(), 0);
    EXPECT_EQ(grid->ColRows, 0);
    EXPECT_TRUE(grid->isVisible());
}

TEST_F(GuiKasaBrowse, NamedColumnsWithPictures)
{
    auto ds = lines(2);
    window.resize(300, 300);
    auto *grid = new TKasaBrowse(&window, QPoint(4, 4), QSize(240, 200));
    grid->DataSet = ds;
    grid->FntSize = 10;
    grid->ColNames = {"naziv", "kol"};
    // Pictures pair with `ColNames` by position: the number 15 goes with `naziv` and the template
    // with `kol`.
    grid->ColPictures = {Value(15), Value("999.999")};
    grid->Create();
    EXPECT_EQ(headings(*grid), (std::vector<std::string>{"Naziv", "Kol"}));
    EXPECT_EQ(grid->ColRows, 22);
    EXPECT_TRUE(grid->FntHa.bold());
    // Second row, second column: `kol` is 4, and the seven-character picture gives "4.000" with
    // two spaces in front.
    EXPECT_EQ(grid->model()->data(grid->model()->index(1, 1)).toString(), QStringLiteral("  4.000"));
    EXPECT_GT(grid->columnWidth(0), grid->columnWidth(1));

    // Resizing builds the same columns again.
    grid->resize(400, 250);
    QApplication::processEvents();
    EXPECT_EQ(headings(*grid), (std::vector<std::string>{"Naziv", "Kol"}));
    EXPECT_EQ(grid->model()->rowCount(), 2);
}

// The order screen's five columns in its 240 pixels: every number and heading
// whole, the names in what is left.
TEST_F(GuiKasaBrowse, TheOrderScreensColumnsFitItsWidth)
{
    auto ds = THash::New(Value::array({Value::array({"rbr", "N", 3, 0}), Value::array({"naziv", "C", 22, 0}),
                                       Value::array({"kol", "N", 10, 3}), Value::array({"cena", "N", 12, 2}),
                                       Value::array({"iznos", "N", 12, 2})}),
                         Value::array({Value::array({Value(1), Value("Pivo flasa 0,33"), Value(2),
                                                     Value(dravlink::Decimal::parse("250.00")),
                                                     Value(dravlink::Decimal::parse("500.00"))}),
                                       Value::array({Value(2), Value("Karadjordjeva snicla"), Value(3),
                                                     Value(dravlink::Decimal::parse("1100.00")),
                                                     Value(dravlink::Decimal::parse("3300.00"))})}));
    ds->Create();
    window.resize(300, 500);
    auto *grid = new TKasaBrowse(&window, QPoint(4, 4), QSize(240, 424));
    grid->DataSet = ds;
    grid->FntSize = 10;
    grid->ColNames = {"rbr", "naziv", "kol", "cena", "iznos"};
    grid->ColPictures = {Value("999"), Value(15), Value("999.999"), Value("9,999.99"), Value("9,999,999.99")};
    grid->Create();
    window.show();
    QApplication::processEvents();

    int total = 0;
    for (int c = 0; c < 5; ++c) {
        total += grid->columnWidth(c);
        // Headings are measured in the header's own font, which need not be the one the cells use.
        const QFontMetrics heading(grid->horizontalHeader()->font());
        EXPECT_GE(grid->columnWidth(c), heading.horizontalAdvance(grid->model()->headerData(c, Qt::Horizontal).toString()))
            << "heading of column " << c;
        // The name column is the one allowed to cut its text; it is checked separately at the end.
        if (c == 1)
            continue;
        for (int r = 0; r < 2; ++r) {
            // Trimmed because the pictures pad short numbers with spaces, and only the visible
            // digits have to fit.
            const QString text = grid->model()->index(r, c).data().toString().trimmed();
            EXPECT_GE(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(text)) << text.toStdString();
        }
    }
    // The columns together must not exceed the visible width, or the grid would have to scroll
    // sideways.
    EXPECT_LE(total, grid->viewport()->width());
    // "Pivo flasa 0,33" may lose its end, but the column must still have room for its first two
    // words.
    EXPECT_GE(grid->columnWidth(1), grid->fontMetrics().horizontalAdvance(QStringLiteral("Pivo flasa")));
}

TEST_F(GuiKasaBrowse, RowsAlternateByNumberAlsoAfterADelete)
{
    auto ds = lines(3);
    TKasaBrowse *grid = make(ds);
    // Entry 1 of the colour schema belongs to even rows and entry 2 to odd ones.
    const QColor even = gui::toQColor(grid->ColorSchema[1]);
    const QColor odd = gui::toQColor(grid->ColorSchema[2]);
    EXPECT_EQ(background(*grid, 1), odd);
    EXPECT_EQ(background(*grid, 2), even);
    EXPECT_EQ(background(*grid, 3), odd);

    // Removing the first of three rows moves "Artikal 2" from an even place to an odd one. Its
    // colour must change with it, because the colour follows the position shown and not the
    // record.
    ds->GoTo(1);
    ASSERT_TRUE(ds->Delete());
    grid->RefreshAll();
    EXPECT_EQ(grid->model()->rowCount(), 2);
    // Column 1 is `naziv`, as `oid` has no column and `rbr` is column 0.
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 1)).toString(), QStringLiteral("Artikal 2"));
    EXPECT_EQ(background(*grid, 1), odd);
    EXPECT_EQ(background(*grid, 2), even);
}

TEST_F(GuiKasaBrowse, TheCursorIsTheDataSetsCurrentRow)
{
    auto ds = lines(4);
    TKasaBrowse *grid = make(ds);
    EXPECT_EQ(grid->cursorRow(), 1);

    // The data set moves: the grid follows when refreshed.
    ds->GoTo(3);
    // Moving the data set alone is not enough here; this call brings the grid's cursor to row 3.
    grid->RefreshCurrent();
    EXPECT_EQ(grid->cursorRow(), 3);

    // The waiter moves the cursor: the data set follows.
    grid->setFocus();
    // The opposite direction needs no refresh: one key takes the cursor from 3 to 2 and `RecNo`
    // with it.
    test::pressKey(grid, gui::key::Up);
    EXPECT_EQ(grid->cursorRow(), 2);
    EXPECT_EQ(ds->RecNo(), 2);

    // Text keys never search the rows (a list would jump to "Artikal 3").
    grid->ColNames = {"naziv", "kol"};
    // Names changed after `Create` take effect through this call, and the cursor must stay on row
    // 2 while the columns are rebuilt.
    grid->CreateColumn();
    EXPECT_EQ(grid->cursorRow(), 2);
    // Every name starts with "A", so a searching list would find a match and leave row 2.
    QTest::keyClicks(grid, QStringLiteral("A"));
    EXPECT_EQ(ds->RecNo(), 2);

    // A row appended, then Ctrl+PgDn: the last row.
    ASSERT_TRUE(ds->Append({"oid", "rbr", "naziv", "kol"}, {Value(5), Value(5), Value("Artikal 5"), Value(1)}));
    // Going back to the first row makes sure that the key, and not the append, brings the cursor
    // to row 5. No refresh is called in between, yet the grid must count the new row once the key
    // is handled.
    ds->GoTo(1);
    test::pressKey(grid, gui::key::CtrlPgDn);
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(grid->cursorRow(), 5);
    EXPECT_EQ(ds->RecNo(), 5);
}
