/*
 * Drives the data set grid through real widgets: each case sets up a grid, most over a small data
 * set, calls Create, and then checks captions, cursor row, model data or pixels of a grabbed
 * image. The record number of the data set and the cursor row of the grid are shared state: keys
 * and clicks on the grid move the record, and changes to the data set reach the grid as
 * notifications. Rows and columns in the grid's own calls count from 1, while Qt's model indexes
 * count from 0, which explains the many offsets of one. Pixel checks grab the image only after the
 * state they look at is in place. One case runs against a PostgreSQL table instead of a data set
 * held in memory.
 */
#include "grid/dsbrowse.h"

#include "dravlink/dravlink.h"
#include "grid/dataset_model.h"
#include "grid_test_support.h"
#include "gui/keys.h"
#include "support/test_database.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelvora::grid;
using dravlink::Value;
using kelvora::test::articleHash;
using kelvora::test::pixel;

namespace {

// Counts how often the grid destroys its data set.
class CountingHash : public kelvora::THash
{
public:
    void Destroy() override
    {
        // Counted on each call, before the base class does its work, so a second call would show
        // up as 2 even if it had nothing left to destroy.
        ++destroyed;
        THash::Destroy();
    }
    int destroyed = 0;
};

// Gives each test a fresh form. Grids made with new and not deleted in a test belong to the form
// as child widgets and go away with it, so they must not be deleted again after that.
class GuiDsBrowse : public ::testing::Test
{
protected:
    // Leaves room for the usual grid of 400 by 300 at (10, 10), with a margin around it.
    void SetUp() override { form.resize(500, 400); }

    // A grid over the article list, created and shown.
    TDsBrowse *makeGrid(std::shared_ptr<dravlink::DataSet> ds, std::vector<std::string> names = {},
                        std::vector<Value> pictures = {})
    {
        auto *grid = new TDsBrowse(&form, {10, 10}, {400, 300});
        // The fields are filled before Create, because Create works out the columns from them. An
        // empty list of names lets the grid choose its columns from the data set's structure.
        grid->DataSet = std::move(ds);
        grid->ColNames = std::move(names);
        grid->ColPictures = std::move(pictures);
        grid->Create();
        form.show();
        return grid;
    }

    // The middle of a data cell, in the grid's coordinates.
    QPoint cellCentre(TDsBrowse *grid, int row, int column)
    {
        QTableView *view = grid->view();
        // Row and column count from 1. Taking row - 1 as the model row holds only while the model
        // starts at the first record, so this does not suit a large set that has been scrolled.
        const QRect r = view->visualRect(view->model()->index(row - 1, column - 1));
        // visualRect answers in viewport coordinates, but the images are grabbed from the whole
        // grid, headings included, so the point has to be mapped.
        return view->viewport()->mapTo(grid, r.center());
    }

    QWidget form;
};

} // namespace

TEST_F(GuiDsBrowse, ColumnsHeadingsWidthsAndAlignment)
{
    // Six fields go in and three columns come out: oid, id and RecId are left out when the grid
    // picks the columns itself.
    auto hs = kelvora::THash::New(Value::array({
        Value::array({"oid", "N", 10, 0}),
        Value::array({"id", "N", 4, 0}),
        Value::array({"sifra", "C", 6, 0}),
        Value::array({"NAZIV", "C", 20, 0}),
        Value::array({"cena", "N", 12, 2}),
        Value::array({"RecId", "N", 10, 0}),
    }));
    hs->Create();
    TDsBrowse *grid = makeGrid(hs);
    EXPECT_EQ(grid->ColNames, (std::vector<std::string>{"sifra", "NAZIV", "cena"}));
    ASSERT_EQ(grid->columnCount(), 3);
    // A caption made from a field name gets a capital first letter and small letters after it, so
    // NAZIV becomes Naziv, while ColNames keeps the spelling of the field.
    EXPECT_EQ(grid->headingCaption(1), "Sifra");
    EXPECT_EQ(grid->headingCaption(2), "Naziv");
    EXPECT_EQ(grid->headingCaption(3), "Cena");
    EXPECT_EQ(grid->view()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Cena"));

    // Without pictures the columns take the grid's default width.
    EXPECT_EQ(grid->view()->horizontalHeader()->sectionSize(0),
              grid->view()->horizontalHeader()->defaultSectionSize());
    EXPECT_TRUE(grid->isVisible());
    // Before any sort is asked for, the order reported is that of the record numbers.
    EXPECT_EQ(grid->GetSort(), "RecId asc");
}

TEST_F(GuiDsBrowse, WidthsInCharactersAndNumbersToTheRight)
{
    auto hs = kelvora::THash::New(Value::array({
        Value::array({"iznos", "N", 12, 2}),
        Value::array({"kol", "N", 8, 3}),
        Value::array({"naziv", "C", 30, 0}),
        Value::array({"sel", "L", 1, 0}),
    }));
    hs->Create();
    hs->Append({"iznos", "kol", "naziv", "sel"}, {Value(dravlink::Decimal::parse("1234.5")), Value(2), "Kafa", true});
    // The last argument mixes two kinds of setting: a text is a picture for formatting, a number
    // is a width in characters, and an empty Value leaves the column to its defaults.
    TDsBrowse *grid = makeGrid(hs, {"iznos", "kol", "naziv", "sel"}, {"999,999.99", "999,999.99", 25, Value()});
    QHeaderView *header = grid->view()->horizontalHeader();
    // The larger of field length and picture length wins: the picture has 10 characters, so iznos
    // with length 12 gets 12 and kol with length 8 gets 10. A plain number is taken as it is, so
    // naziv gets 25 although the field holds 30.
    EXPECT_EQ(grid->column(1).widthChars, 12);
    EXPECT_EQ(grid->column(2).widthChars, 10);
    EXPECT_EQ(grid->column(3).widthChars, 25);
    EXPECT_EQ(grid->column(4).widthChars, 3) << "the length of \"Sel\"";
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(header->sectionSize(i - 1), grid->pixelsForChars(grid->column(i).widthChars)) << i;
    // A column is never narrower than its heading.
    EXPECT_GE(header->sectionSize(3), grid->pixelsForChars(3));
    // Measured in the header's own font, since the same number of characters can take a different
    // width there than in the data font.
    EXPECT_GE(header->sectionSize(3), QFontMetrics(header->font()).horizontalAdvance(QStringLiteral("Sel")));
    EXPECT_GT(grid->pixelsForChars(12), grid->pixelsForChars(10));

    QAbstractItemModel *model = grid->view()->model();
    // The picture has 10 places and 1,234.50 fills 8 of them, so two blanks stay in front.
    EXPECT_EQ(model->index(0, 0).data(Qt::DisplayRole).toString(), QStringLiteral("  1,234.50"));
    EXPECT_TRUE(model->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_TRUE(model->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_TRUE(model->index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
    EXPECT_FALSE(model->index(0, 3).data(Qt::DecorationRole).isNull()) << "a logical shows a picture";
    // The display text has to be null as well, or the view would paint text beside the picture.
    EXPECT_TRUE(model->index(0, 3).data(Qt::DisplayRole).isNull());
}

TEST_F(GuiDsBrowse, RowColoursCursorAndHeadingsInPixels)
{
    auto hs = articleHash({{"Kafa", 120}, {"Caj", 90}, {"Sok", 150}, {"Voda", 80}, {"Pivo", 200}});
    TDsBrowse *grid = makeGrid(hs, {"sifra", "naziv", "cena"}, {6, 20, "999,999.99"});
    EXPECT_EQ(grid->cursorRow(), 1);
    // Puts the record on a known row first, so that two Down keys end on row 3.
    hs->GoTo(1);
    QTest::keyClick(grid->view(), Qt::Key_Down);
    QTest::keyClick(grid->view(), Qt::Key_Down);
    EXPECT_EQ(grid->cursorRow(), 3);
    EXPECT_EQ(hs->RecNo(), 3) << "the cursor moves the data set";

    // Grabbed after the keys, because the cursor row has a colour of its own.
    const QImage shot = grid->grab().toImage();
    // The right end of a short name shows the row's background.
    auto rowColour = [&](int row) {
        QTableView *view = grid->view();
        // Model column 1 is naziv, 20 characters wide, and its names have at most four letters, so
        // the right end is free of text. Staying 3 pixels inside keeps off the cell's edge.
        const QRect r = view->visualRect(view->model()->index(row - 1, 1));
        return pixel(shot, view->viewport()->mapTo(grid, QPoint(r.right() - 3, r.center().y())));
    };
    // Odd rows are 220 grey and even rows 200. Row 3 would be 220 too, but the cursor colour takes
    // precedence over the stripe.
    EXPECT_EQ(rowColour(1), QColor(220, 220, 220));
    EXPECT_EQ(rowColour(2), QColor(200, 200, 200));
    EXPECT_EQ(rowColour(3), QColor(255, 128, 128)) << "the cursor row";
    EXPECT_EQ(rowColour(4), QColor(200, 200, 200));
    EXPECT_EQ(rowColour(5), QColor(220, 220, 220));

    // Headings: blue text on pale grey; the footer likewise.
    const QRect heading = grid->headingRect(2);
    // headingRect is relative to the heading widget, so its origin within the grid is added before
    // reading the image.
    const QPoint headingOrigin = grid->heading()->mapTo(grid, QPoint(0, 0));
    EXPECT_EQ(pixel(shot, headingOrigin + QPoint(heading.left() + 1, heading.top() + 2)), QColor(192, 192, 192));
    bool blueText = false;
    // Looks for a single pixel of pure blue, as the edges of smoothed letters blend with the
    // background. The lowest StripHeight pixels of the heading are left out, so blue found there
    // would not count as text.
    for (int x = heading.left(); x < heading.right() && !blueText; ++x)
        for (int y = heading.top(); y < heading.bottom() - TDsBrowse::StripHeight && !blueText; ++y)
            blueText = pixel(shot, headingOrigin + QPoint(x, y)) == QColor(0, 0, 255);
    EXPECT_TRUE(blueText);
    ASSERT_TRUE(grid->footer()->isVisible());
    const QPoint footerOrigin = grid->footer()->mapTo(grid, QPoint(0, 0));
    EXPECT_EQ(pixel(shot, footerOrigin + QPoint(4, grid->footer()->height() / 2)), QColor(192, 192, 192));
}

TEST_F(GuiDsBrowse, OwnColourSchemaAndNoFooter)
{
    auto hs = articleHash({{"Kafa", 120}, {"Caj", 90}});
    auto *grid = new TDsBrowse(&form, {10, 10}, {400, 300});
    grid->DataSet = hs;
    grid->ColNames = {"naziv"};
    // In order: the cursor row, the even rows, and the third colour, which also fills the area
    // below the last row. The pixel checks further down rely on this order.
    grid->ColorSchema = {kelvora::gui::rgbColor(128, 128, 255), kelvora::gui::rgbColor(200, 200, 255),
                         kelvora::gui::rgbColor(220, 220, 255)};
    grid->Footter = false;
    grid->FntSize = 10;
    grid->Create();
    form.show();
    EXPECT_FALSE(grid->footer()->isVisible());
    EXPECT_FALSE(grid->SetCaption("F", "naziv", "x")) << "no footer row to write";
    EXPECT_EQ(grid->look(1).dataFont.family(), QStringLiteral("Liberation Mono"));
    EXPECT_TRUE(grid->look(1).headingFont.bold());

    const QImage shot = grid->grab().toImage();
    const QRect cell = grid->view()->visualRect(grid->view()->model()->index(0, 0));
    // Added to the centre of a cell, this lands 3 pixels from its right edge, clear of the short
    // text: a cell 200 wide gives 97.
    const QPoint rightEnd(cell.width() / 2 - 3, 0);
    EXPECT_EQ(pixel(shot, cellCentre(grid, 1, 1) + rightEnd), QColor(128, 128, 255)) << "the cursor row";
    EXPECT_EQ(pixel(shot, cellCentre(grid, 2, 1) + rightEnd), QColor(200, 200, 255));
    // Three cell heights below row 2 is where row 5 would be, and the set has only two rows.
    const QPoint below = cellCentre(grid, 2, 1) + QPoint(0, 3 * cell.height());
    EXPECT_EQ(pixel(shot, below), QColor(220, 220, 255)) << "the area without rows";
}

TEST_F(GuiDsBrowse, FooterCaptions)
{
    auto hs = articleHash({{"Kafa", 120}});
    TDsBrowse *grid = makeGrid(hs, {"naziv", "cena"}, {20, "999,999.99"});
    // A number is formatted with the column's picture and then trimmed, so the two leading blanks
    // that a data cell would show are gone.
    EXPECT_TRUE(grid->SetCaption("F", "cena", Value(dravlink::Decimal::parse("1234.5"))));
    EXPECT_EQ(grid->footerCaption(2), "1,234.50");
    // Neither the letter for the place nor the column name depends on case, and the text is
    // trimmed.
    EXPECT_TRUE(grid->SetCaption("f", "NAZIV", "  Ukupno "));
    EXPECT_EQ(grid->footerCaption(1), "Ukupno");
    // The grid has no column iznos and there is no place X. Both calls return false, and the
    // footer text set earlier must survive them.
    EXPECT_FALSE(grid->SetCaption("F", "iznos", 1));
    EXPECT_FALSE(grid->SetCaption("X", "cena", 1));
    EXPECT_EQ(grid->footerCaption(2), "1,234.50");

    // The heading as well ("H", also when no place is given).
    EXPECT_TRUE(grid->SetCaption("", "naziv", "Artikal"));
    EXPECT_EQ(grid->headingCaption(1), "Artikal");

    // The footer cell shows the text, right-aligned under a number column.
    const QImage shot = grid->footer()->grab().toImage();
    // Footer and heading share the columns' horizontal positions, so the heading's rectangle gives
    // the left and right limits here; only its x values are used.
    const QRect cell = grid->headingRect(2);
    // Stays at -1 when no blue pixel turns up, which makes the check below fail instead of passing
    // by accident.
    int rightmostText = -1;
    for (int x = cell.left(); x < cell.right(); ++x)
        for (int y = 0; y < shot.height(); ++y)
            if (pixel(shot, {x, y}) == QColor(0, 0, 255))
                rightmostText = x;
    EXPECT_GT(rightmostText, cell.right() - 12);
}

TEST_F(GuiDsBrowse, FrozenColumnsStayAtTheLeftWhileTheOthersScroll)
{
    auto hs = articleHash({{"Kafa", 120}, {"Caj", 150}});
    // Wider than the grid: two columns frozen, named out of order.
    TDsBrowse *grid = makeGrid(hs, {"sifra", "naziv", "cena", "sel"}, {6, 70, "999,999.99", ""});
    // Column 9 does not exist among the four and is dropped. The others keep the order they were
    // given in, so cena stands before sifra on screen.
    grid->SetLeftFrozen({3, 1, 9});
    EXPECT_EQ(grid->leftFrozen(), (std::vector<int>{3, 1}));
    const QRect cena = grid->headingRect(3);
    const QRect sifra = grid->headingRect(1);
    EXPECT_EQ(cena.left(), 0);
    // QRect::right() is the last pixel inside the rectangle, so the neighbouring column starts one
    // further on.
    EXPECT_EQ(sifra.left(), cena.right() + 1);

    QScrollBar *bar = grid->horizontalBar();
    // The bar counts columns, not pixels. Two of the four are free to scroll, naziv and sel, and
    // one of them has to remain, which leaves one step.
    ASSERT_EQ(bar->maximum(), 1); // the last column always stays in view
    bar->setValue(1);
    EXPECT_EQ(grid->headingRect(3), cena);
    EXPECT_EQ(grid->headingRect(1), sifra);
    auto *header = grid->view()->horizontalHeader();
    EXPECT_TRUE(header->isSectionHidden(1)); // naziv scrolled out
    EXPECT_EQ(grid->headingRect(4).left(), sifra.right() + 1);
    // Panning hides whole sections instead of moving the view, so the view's own horizontal bar
    // has to stay at 0; otherwise the frozen columns would slide away too.
    EXPECT_EQ(grid->view()->horizontalScrollBar()->value(), 0);

    // Left and Right move a column at a time; the footer still follows its column.
    QTest::keyClick(grid->view(), Qt::Key_Left);
    // The offset was 1, so the first Left brings it to 0 and this second one must have no effect.
    QTest::keyClick(grid->view(), Qt::Key_Left);
    EXPECT_EQ(grid->panOffset(), 0);
    QTest::keyClick(grid->view(), Qt::Key_Right);
    EXPECT_EQ(grid->panOffset(), 1);
    QTest::keyClick(grid->view(), Qt::Key_Left);
    EXPECT_FALSE(header->isSectionHidden(1));
    EXPECT_TRUE(grid->SetCaption("F", "cena", 5));
    EXPECT_EQ(grid->footerCaption(3), "5.00");

    // A grid whose columns fit has nothing to scroll.
    TDsBrowse *narrow = makeGrid(articleHash({{"Kafa", 120}}), {"sifra", "cena"}, {6, "999.99"});
    // Both columns are 6 characters or so wide and fit easily, so freezing one must not create a
    // step to scroll.
    narrow->SetLeftFrozen({1});
    EXPECT_EQ(narrow->horizontalBar()->maximum(), 0);
}

TEST_F(GuiDsBrowse, CursorFollowsAppendDeleteAndZap)
{
    auto hs = articleHash({{"Kafa", 120}, {"Caj", 90}, {"Sok", 150}});
    TDsBrowse *grid = makeGrid(hs, {"naziv", "cena"});
    QAbstractItemModel *model = grid->view()->model();

    // No RefreshAll follows: the notification alone brings the new row into the model and moves
    // the cursor of a visible grid onto it.
    hs->Append({"naziv", "cena"}, {"Pivo", Value(200)});
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(grid->cursorRow(), 4) << "the new last row";
    EXPECT_EQ(model->index(3, 0).data().toString().trimmed(), QStringLiteral("Pivo"));

    hs->GoTo(2);
    // The record was moved by code and not by a key, so the grid is told to take its cursor row
    // from the data set.
    grid->RefreshAll();
    EXPECT_EQ(grid->cursorRow(), 2);
    hs->Update({"naziv"}, {"Caj od nane"});
    EXPECT_EQ(model->index(1, 0).data().toString().trimmed(), QStringLiteral("Caj od nane"));

    hs->Delete(); // a middle row: the one after it is current
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(grid->cursorRow(), 2);
    EXPECT_EQ(model->index(1, 0).data().toString().trimmed(), QStringLiteral("Sok"));

    hs->GoBottom();
    grid->RefreshAll();
    // Four rows were left at three by the first Delete: Kafa, Sok, Pivo. Removing Pivo leaves Sok
    // as the last row, at position 2.
    hs->Delete(); // the last row: the new last row is current
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(grid->cursorRow(), 2);

    hs->Zap();
    EXPECT_EQ(model->rowCount(), 0);
    // Row 0 stands for an empty set, and the next Append has to lead out of that state to row 1.
    EXPECT_EQ(grid->cursorRow(), 0);
    hs->Append({"naziv"}, {"Novo"});
    EXPECT_EQ(grid->cursorRow(), 1);
}

TEST_F(GuiDsBrowse, HiddenGridKeepsItsCursorButStaysInStep)
{
    auto hs = articleHash({{"Kafa", 120}, {"Caj", 90}});
    TDsBrowse *grid = makeGrid(hs, {"naziv"});
    grid->hide();
    hs->Append({"naziv"}, {"Sok"});
    // A visible grid would have gone to row 3 here.
    EXPECT_EQ(grid->cursorRow(), 1) << "the notification changed nothing visible";
    EXPECT_EQ(grid->view()->model()->rowCount(), 3) << "but the rows are in step";
    hs->GoTop();
    // Kafa goes first, which makes Caj the current row, so the second Delete removes Caj and only
    // Sok is left.
    hs->Delete();
    hs->Delete();
    EXPECT_EQ(grid->view()->model()->rowCount(), 1);
    grid->show();
    // Showing the grid is followed by a refresh, so that the cursor is taken from the data set
    // again after the changes made while it was hidden.
    grid->RefreshAll();
    EXPECT_EQ(grid->cursorRow(), 1);
    EXPECT_EQ(grid->view()->model()->index(0, 0).data().toString().trimmed(), QStringLiteral("Sok"));
}

TEST_F(GuiDsBrowse, UnknownColumnNameIsSkipped)
{
    auto hs = articleHash({{"Kafa", 120}});
    TDsBrowse *grid = makeGrid(hs, {"naziv", "nema", "cena"}, {20, 5, "999.99"});
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->column(2).name, "cena");
    // The width 5 has to disappear together with the unknown name. If pictures were matched by
    // position after the drop, cena would be given 5.
    EXPECT_EQ(grid->column(2).picture, "999.99") << "settings stay with their names";
    EXPECT_FALSE(grid->SetCaption("F", "nema", 1));
    EXPECT_TRUE(grid->SetCaption("F", "cena", 1));
}

TEST_F(GuiDsBrowse, DestroyingTheGridDestroysItsDataSetOnce)
{
    auto hs = std::make_shared<CountingHash>();
    // Init only describes the structure and one row. Create is left to the grid, which the checks
    // on IsCreated before and after show.
    hs->Init(Value::array({Value::array({"naziv", "C", 10, 0})}), Value::array({Value::array({"Kafa"})}));
    {
        // On the stack, so that the end of the block runs the destructor while the test still
        // holds the data set and can read the count.
        TDsBrowse grid(&form, {0, 0}, {200, 100});
        grid.DataSet = hs;
        EXPECT_FALSE(hs->IsCreated());
        grid.Create();
        EXPECT_TRUE(hs->IsCreated()) << "created by the grid";
        // The grid signs up exactly one listener, the one through which it hears of changes.
        EXPECT_EQ(hs->RegisterEvent()->size(), 1u);
    }
    EXPECT_EQ(hs->destroyed, 1);
    EXPECT_FALSE(hs->IsCreated());

    // Destroy first, then the destructor: still once.
    auto second = std::make_shared<CountingHash>();
    second->Init(Value::array({Value::array({"naziv", "C", 10, 0})}));
    auto *grid = new TDsBrowse(&form, {0, 0}, {200, 100});
    grid->DataSet = second;
    grid->Create();
    grid->Destroy();
    delete grid;
    EXPECT_EQ(second->destroyed, 1);
    // There is no value to check: the call just has to return without reaching the deleted grid,
    // so Destroy or the destructor must have taken the listener off.
    second->SendEvent(1); // the grid is gone: nobody listens
}

TEST_F(GuiDsBrowse, WithoutDataSet)
{
    auto *grid = new TDsBrowse(&form, {0, 0}, {200, 100});
    grid->Create();
    form.show();
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->columnCount(), 0);
    EXPECT_EQ(grid->cursorRow(), 0);
    // With no data set there are no columns either, so the column number 1 is out of range in both
    // calls and they have to cope with it.
    grid->DoSort(1);
    EXPECT_EQ(grid->DoFilter(1), 2);
    delete grid;
}

TEST_F(GuiDsBrowse, CallbacksForKeysRowsAndChoice)
{
    auto hs = articleHash({{"Kafa", 120}, {"Caj", 90}, {"Sok", 150}});
    auto *grid = new TDsBrowse(&form, {10, 10}, {400, 300});
    grid->DataSet = hs;
    grid->ColNames = {"naziv"};
    grid->TabStop = true;
    std::vector<int> keys;
    int selected = 0, marked = 0, rightRow = 0;
    grid->KeyBoard = [&](int key, TDsBrowse &) { keys.push_back(key); };
    grid->ItemSelected = [&](TDsBrowse &g) { selected = g.DataSet->RecNo(); };
    grid->ItemMarked = [&](TDsBrowse &) { ++marked; };
    grid->ItemRbDown = [&](int row, TDsBrowse &) { rightRow = row; };
    grid->Create();
    form.show();
    // ItemMarked may already have run during Create or show, so later checks count from here and
    // not from zero.
    const int markedAtStart = marked;

    QTest::keyClick(grid->view(), Qt::Key_Down);
    QTest::keyClick(grid->view(), Qt::Key_Space);
    QTest::keyClick(grid->view(), Qt::Key_Return);
    EXPECT_EQ(keys, (std::vector<int>{kelvora::gui::key::Down, kelvora::gui::key::Space, kelvora::gui::key::Enter}));
    // Down moved the cursor from row 1 to row 2 before Return chose it. Space is reported to
    // KeyBoard but moves nothing, which is why only one more row is marked.
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(marked, markedAtStart + 1);

    QTest::mouseClick(grid->view()->viewport(), Qt::RightButton, Qt::NoModifier,
                      grid->view()->visualRect(grid->view()->model()->index(2, 0)).center());
    // Model row 2 is grid row 3: the callback receives the row under the mouse, not the cursor
    // row.
    EXPECT_EQ(rightRow, 3);
    EXPECT_EQ(grid->cursorRow(), 2) << "the right button does not move the cursor";

    // Cleared so that the value checked at the end can only come from the double click.
    selected = 0;
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->view()->visualRect(grid->view()->model()->index(0, 0)).center());
    EXPECT_EQ(grid->cursorRow(), 1);
    QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       grid->view()->visualRect(grid->view()->model()->index(0, 0)).center());
    EXPECT_EQ(selected, 1);
}

TEST_F(GuiDsBrowse, FocusRectangleOnTheParent)
{
    auto hs = articleHash({{"Kafa", 120}});
    auto *grid = new TDsBrowse(&form, {10, 10}, {400, 300});
    grid->DataSet = hs;
    grid->TabStop = true;
    grid->Create();
    auto *other = new QLineEdit(&form);
    // The grid ends at x = 409, so the line edit covers neither the grid nor the rectangle's left
    // side, where the pixels are read.
    other->move(420, 10);
    other->show();
    form.show();
    form.activateWindow();
    // Activation is up to the window system and happens later, and a widget gets keyboard focus
    // only in an active window, hence the wait here and after each setFocus.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isActiveWindow(); }, 15000));

    // A pixel of the rectangle: one to the left of the grid, on a dotted line.
    const QRect g = grid->geometry();
    // The form is grabbed, not the grid, because the rectangle lies outside the grid's area. The
    // line is dotted, so only part of the roughly 300 pixels along the side is dark; more than 10
    // counts as drawn.
    auto ringDrawn = [&] {
        const QImage shot = form.grab().toImage();
        int dark = 0;
        for (int y = g.top(); y < g.bottom(); ++y)
            dark += pixel(shot, {g.left() - 1, y}).lightness() < 100;
        return dark > 10;
    };
    other->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }, 15000));
    EXPECT_FALSE(ringDrawn());
    grid->view()->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->view()->hasFocus(); }, 15000));
    EXPECT_TRUE(ringDrawn());
    other->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }, 15000));
    EXPECT_FALSE(ringDrawn());
}

TEST(GuiDsBrowseDb, PgTableColumnsWithoutRowIdentifiers)
{
    KELVORA_REQUIRE_DB();
    kelvora::test::TestDatabase db("kelvora_demo");
    ASSERT_TRUE(db.created());
    dravlink::TDravlinkPtr pg = dravlink::TDravlink::New();
    ASSERT_TRUE(pg->connect(db.conninfo()));
    ASSERT_TRUE(pg->exec("set datestyle to sql, dmy;"));
    ASSERT_TRUE(dravlink::PGTYPES(pg));
    // The insert leaves out oid, which the identity fills in. The codes run in the opposite order
    // to the names, so sorting by sifra and by naziv gives different first rows.
    ASSERT_TRUE(db.exec("create table probe (sifra char(6), naziv char(30), cena numeric(12,2), id int4,"
                        " oid bigint generated by default as identity unique);"
                        "insert into probe (sifra, naziv, cena, id) values ('000001', 'Kafa', 120, 1),"
                        " ('000002', 'Caj', 90, 2);"));
    QWidget form;
    form.resize(500, 400);
    {
        // The inner block ends the grid's life, and with it the data set that reads through pg,
        // before the connection is closed.
        TDsBrowse grid(&form, {0, 0}, {400, 300});
        grid.DataSet = dravlink::TPgTable::New(pg, Value("select oid, sifra, naziv, cena, id from probe order by sifra;"));
        grid.Create();
        EXPECT_EQ(grid.ColNames, (std::vector<std::string>{"sifra", "naziv", "cena"}));
        EXPECT_EQ(grid.headingCaption(1), "Sifra");
        EXPECT_EQ(grid.headingCaption(3), "Cena");
        EXPECT_EQ(grid.view()->model()->rowCount(), 2);
        // Model row 1, column 2 is cena of the second record; the stored 90 shows two decimals, as
        // numeric(12,2) asks for.
        EXPECT_EQ(grid.view()->model()->index(1, 2).data().toString(), QStringLiteral("90.00"));

        // Sorting by a heading and back to the order the rows were read in.
        grid.DoSort(2);
        // Only the first letters are compared, since char(30) pads the value with blanks.
        EXPECT_EQ(grid.DataSet->cell(1, grid.DataSet->ColPos("naziv")).toText().substr(0, 3), "Caj");
        // With Control held, the heading drops the sort and the rows return to record order, where
        // Kafa is first.
        grid.DoSort(2, Qt::ControlModifier);
        EXPECT_EQ(grid.GetSort(), "RecId asc");
        EXPECT_EQ(grid.DataSet->cell(1, grid.DataSet->ColPos("naziv")).toText().substr(0, 4), "Kafa");
    }
    pg->disconnect();
}

// A set larger than the view is given: the view shows a window of it that follows the
// cursor and the scroll bar, and every way of moving reaches every row with its data.
TEST_F(GuiDsBrowse, LargeSetIsReachedWholeThroughTheWindow)
{
    // Not a multiple of the window, so the last window position does not fall on an even boundary.
    const int count = 3 * DataSetModel::WindowRows + 7;
    std::vector<std::pair<std::string, int>> rows;
    // The number in the name equals the record number, so the text of a cell proves which record
    // it was read from.
    for (int i = 1; i <= count; ++i)
        rows.emplace_back("Artikal " + std::to_string(i), i);
    auto hs = articleHash(rows);
    int marked = 0;
    auto *grid = new TDsBrowse(&form, {10, 10}, {400, 300});
    grid->DataSet = hs;
    grid->ColNames = {"naziv"};
    grid->ItemMarked = [&](TDsBrowse &) { ++marked; };
    grid->Create();
    form.show();
    QTableView *view = grid->view();
    // Reads what the view shows at its current index, as a check independent of RecNo and
    // cursorRow: all three have to agree.
    const auto cursorText = [&] { return view->currentIndex().data().toString().trimmed(); };
    const auto name = [](int row) { return QStringLiteral("Artikal %1").arg(row); };
    EXPECT_LE(view->model()->rowCount(), DataSetModel::WindowRows);

    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(hs->RecNo(), count);
    EXPECT_EQ(grid->cursorRow(), count);
    EXPECT_EQ(cursorText(), name(count));
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid->cursorRow(), 1);
    EXPECT_EQ(cursorText(), name(1));

    // Row by row and page by page across the window's edges, each row in step.
    int lastSeen = 1;
    bool inStep = true;
    // Runs until 50 rows past the first window. A page that does not advance the record clears
    // inStep, so the loop cannot run forever.
    while (hs->RecNo() < DataSetModel::WindowRows + 50 && inStep) {
        QTest::keyClick(view, Qt::Key_PageDown);
        inStep = hs->RecNo() > lastSeen && grid->cursorRow() == hs->RecNo() && cursorText() == name(hs->RecNo());
        lastSeen = hs->RecNo();
    }
    EXPECT_TRUE(inStep) << "at row " << hs->RecNo();
    const int beforeDown = hs->RecNo();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(hs->RecNo(), beforeDown + 3);
    EXPECT_EQ(cursorText(), name(beforeDown + 3));
    const int markedBefore = marked;
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(marked, markedBefore + 1) << "each move is told once";

    // The scroll bar stands for the whole set: at its end the last rows show, the
    // cursor staying where it was; the next key goes on from the cursor.
    QScrollBar *bar = nullptr;
    // The view has a vertical bar of its own that reaches only over the window. Asking for a
    // visible one picks the bar that stands for the whole set.
    for (QScrollBar *b : grid->findChildren<QScrollBar *>())
        if (b->orientation() == Qt::Vertical && b->isVisible())
            bar = b;
    ASSERT_NE(bar, nullptr);
    const int cursor = hs->RecNo();
    bar->setValue(bar->maximum());
    EXPECT_EQ(hs->RecNo(), cursor);
    // A point 3 pixels above the lower edge falls in the last row on screen; rowOfIndex then turns
    // its place in the window into a row of the data set.
    const QModelIndex bottom = view->indexAt(QPoint(5, view->viewport()->height() - 3));
    ASSERT_TRUE(bottom.isValid());
    EXPECT_EQ(grid->rowOfIndex(bottom), count);
    EXPECT_EQ(bottom.data().toString().trimmed(), name(count));
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(hs->RecNo(), cursor + 1);
    EXPECT_EQ(cursorText(), name(cursor + 1));

    // Scrolled by the view itself (the wheel) near the window's end: the window moves
    // on, the same rows staying on screen.
    QScrollBar *inner = view->verticalScrollBar();
    bar->setValue(DataSetModel::WindowRows);
    // One step short of the end is close enough to make the window move on.
    const int near = inner->maximum() - 1;
    inner->setValue(near);
    // Read at once, before the event loop runs, because the window moves only later, during the
    // wait below.
    const int shown = grid->rowOfIndex(view->indexAt(QPoint(5, 3)));
    // When the window moves on, the same rows sit nearer its start, so the inner bar's value falls
    // although the picture on screen stays the same.
    EXPECT_TRUE(QTest::qWaitFor([&] { return inner->value() < near; }, 5000));
    const QModelIndex first = view->indexAt(QPoint(5, 3));
    EXPECT_EQ(grid->rowOfIndex(first), shown);
    EXPECT_EQ(first.data().toString().trimmed(), name(shown));
    // The outer bar counts the rows above the first one shown, so it is one less than that row's
    // number.
    EXPECT_EQ(bar->value(), shown - 1);

    // A click picks the data set's row under the mouse.
    bar->setValue(2 * DataSetModel::WindowRows);
    const QModelIndex top = view->indexAt(QPoint(5, 3));
    ASSERT_TRUE(top.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(top).center());
    // The bar's value is the number of rows skipped, so the row at the top, and so the one
    // clicked, is one more.
    EXPECT_EQ(hs->RecNo(), 2 * DataSetModel::WindowRows + 1);
    EXPECT_EQ(cursorText(), name(hs->RecNo()));

    // Rows added at the end come with the cursor on the last.
    hs->Append({"naziv"}, {"Novi"});
    // The view was far from the end when the row came in, so the window has to jump there for the
    // cursor's text to be readable.
    EXPECT_EQ(grid->cursorRow(), count + 1);
    EXPECT_EQ(cursorText(), QStringLiteral("Novi"));
}
