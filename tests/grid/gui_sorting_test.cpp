/*
 * Tests sorting and the value list of TDsBrowse's column headings over a small in-memory data set.
 * Clicks at the top of a heading change its sort state, which reorders the rows of hs itself,
 * draws a marker and shows up in GetSort and aSort; the strip along the bottom opens a modal list
 * of the column's values instead. Grid and fixture share hs, so a test reads the new order
 * straight from it. Columns and data rows count from 1 in the grid's own calls and from 0 in the
 * Qt model.
 */
#include "grid/dsbrowse.h"

#include "grid_test_support.h"
#include "gui/geometry.h"
#include "gui/gui_harness.h"

#include <QHeaderView>
#include <QListWidget>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelvora::grid;
using dravlink::Value;
using kelvora::test::articleHash;
using kelvora::test::columnValues;
using kelvora::test::pixel;

namespace {

class GuiGridSorting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.resize(600, 400);
        hs = articleHash({{"Sok", 150}, {"Kafa", 120}, {"Voda", 80}, {"Caj", 120}});
        grid = new TDsBrowse(&form, {10, 10}, {500, 300});
        grid->DataSet = hs;
        grid->ColNames = {"sifra", "naziv", "cena"};
        grid->ColPictures = {6, 20, "999,999.99"};
        grid->Create();
        form.show();
    }

    // A click on the middle of a heading, above its strip.
    void clickHeading(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QRect cell = grid->headingRect(column);
        // A header view is a scroll area that receives its mouse events through the viewport, so
        // the click is sent there.
        QWidget *target = static_cast<QHeaderView *>(grid->heading())->viewport();
        QTest::mouseClick(target, Qt::LeftButton, modifiers, QPoint(cell.center().x(), cell.top() + 4));
    }

    // Red pixels in the top or the bottom band of the marker's box (the
    // triangles fill the upper or the lower half).
    int redPixelsInMarker(int column, bool upperHalf)
    {
        const QImage shot = grid->heading()->grab().toImage();
        const QRect cell = grid->headingRect(column);
        // QRect::right() is the last column inside the rectangle, hence the +1 that makes the box
        // end flush with the heading.
        const QRect box(cell.right() - TDsBrowse::MarkerSize + 1, cell.top(), TDsBrowse::MarkerSize,
                        TDsBrowse::MarkerSize);
        // Each band is six rows high: 0 to 5 or 10 to 15 from the box's top. Rows 6 to 9 belong to
        // neither, so pixels where the halves meet are not counted.
        const int first = upperHalf ? box.top() : box.top() + 10;
        int red = 0;
        for (int y = first; y < first + 6; ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = pixel(shot, {x, y});
                red += c.red() > 180 && c.green() < 100 && c.blue() < 100;
            }
        }
        return red;
    }

    std::vector<std::string> names() { return columnValues(*hs, "naziv"); }

    QWidget form;
    std::shared_ptr<kelvora::THash> hs;
    TDsBrowse *grid = nullptr;
};

} // namespace

TEST_F(GuiGridSorting, ClicksToggleTheDirectionWithMarkers)
{
    EXPECT_EQ(redPixelsInMarker(2, true) + redPixelsInMarker(2, false), 0);
    // Moves off the first row, so that RecNo 1 after the click is the sort's doing.
    hs->GoTo(3);
    clickHeading(2);
    EXPECT_EQ(names(), std::vector<std::string>({"Caj", "Kafa", "Sok", "Voda"}));
    EXPECT_EQ(hs->RecNo(), 1) << "after sorting the first row is current";
    EXPECT_EQ(grid->cursorRow(), 1);
    EXPECT_EQ(grid->GetSort(), "Naziv asc");
    EXPECT_GT(redPixelsInMarker(2, true), 3) << "an up-pointing marker";
    EXPECT_EQ(redPixelsInMarker(2, false), 0);

    clickHeading(2);
    EXPECT_EQ(names(), std::vector<std::string>({"Voda", "Sok", "Kafa", "Caj"}));
    EXPECT_EQ(grid->GetSort(), "Naziv des");
    EXPECT_GT(redPixelsInMarker(2, false), 3) << "a down-pointing marker";
    EXPECT_EQ(redPixelsInMarker(2, true), 0);

    clickHeading(2);
    EXPECT_EQ(names(), std::vector<std::string>({"Caj", "Kafa", "Sok", "Voda"}));
    EXPECT_EQ(grid->GetSort(), "Naziv asc");

    // The rows still alternate by their row number in the new order.
    QAbstractItemModel *model = grid->view()->model();
    EXPECT_EQ(model->index(0, 1).data().toString().trimmed(), QStringLiteral("Caj"));
    EXPECT_EQ(model->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(220, 220, 220));
    EXPECT_EQ(model->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(200, 200, 200));
}

TEST_F(GuiGridSorting, PlainShiftAndCtrlClicks)
{
    clickHeading(2);
    clickHeading(3);
    EXPECT_EQ(grid->sortState(2), 0) << "a plain click on another heading takes the first out";
    EXPECT_EQ(redPixelsInMarker(2, true), 0);
    EXPECT_EQ(columnValues(*hs, "cena"), (std::vector<std::string>{"80", "120", "120", "150"}));

    clickHeading(2);
    // Shift keeps naziv's marker and adds cena behind it. The names are all different, so the
    // second key has no ties to settle and the order stays.
    clickHeading(3, Qt::ShiftModifier);
    EXPECT_EQ(grid->sortState(2), 1);
    EXPECT_EQ(grid->sortState(3), 1);
    EXPECT_GT(redPixelsInMarker(2, true), 3);
    EXPECT_GT(redPixelsInMarker(3, true), 3);
    EXPECT_EQ(names(), std::vector<std::string>({"Caj", "Kafa", "Sok", "Voda"})) << "still by naziv";
    EXPECT_EQ(grid->aSort(), (std::vector<SortEntry>{{"Naziv", 1}, {"Cena", 1}}));

    // Ctrl takes naziv out, and cena, until now the second key, decides alone.
    clickHeading(2, Qt::ControlModifier);
    EXPECT_EQ(grid->GetSort(), "Cena asc");
    EXPECT_EQ(columnValues(*hs, "cena"), (std::vector<std::string>{"80", "120", "120", "150"}));
    EXPECT_EQ(redPixelsInMarker(2, true), 0);

    // With the last marker gone, the sort falls back on RecId, which holds the order of entry.
    clickHeading(3, Qt::ControlModifier);
    EXPECT_EQ(grid->GetSort(), "RecId asc");
    EXPECT_EQ(names(), std::vector<std::string>({"Sok", "Kafa", "Voda", "Caj"})) << "the order the rows were given in";
    EXPECT_EQ(redPixelsInMarker(3, true), 0);

    // Ctrl on a heading without a marker re-applies the order and changes no marker.
    clickHeading(2);
    clickHeading(1, Qt::ControlModifier);
    EXPECT_EQ(grid->GetSort(), "Naziv asc");
    EXPECT_EQ(grid->sortState(1), 0);
    EXPECT_EQ(grid->sortState(2), 1);
}

TEST_F(GuiGridSorting, DataSetWithoutTheColumnKeepsItsRows)
{
    auto plain = articleHash({{"Sok", 150}, {"Kafa", 120}}, false); // no RecId
    auto *other = new TDsBrowse(&form, {10, 10}, {500, 300});
    other->DataSet = plain;
    other->Create();
    other->DoSort(2);
    EXPECT_EQ(columnValues(*plain, "naziv"), std::vector<std::string>({"Kafa", "Sok"}));
    // The row is moved on the data set directly, so RefreshAll follows for the grid to take up the
    // new current row.
    plain->GoTo(2);
    other->RefreshAll();
    other->DoSort(2, Qt::ControlModifier); // "RecId asc": no such column
    EXPECT_EQ(columnValues(*plain, "naziv"), std::vector<std::string>({"Kafa", "Sok"}));
    EXPECT_EQ(plain->RecNo(), 2) << "rows and current row as they were";

    // A heading renamed to a text that names no column sorts nothing.
    other->SetCaption("H", "naziv", "Artikal");
    // GetSort is built from heading texts, so the new caption reaches the sort as a column name,
    // and no column is called Artikal.
    other->DoSort(2);
    EXPECT_EQ(other->GetSort(), "Artikal asc");
    EXPECT_EQ(columnValues(*plain, "naziv"), std::vector<std::string>({"Kafa", "Sok"}));
}

TEST_F(GuiGridSorting, ValueListUnderTheHeading)
{
    // A second Kafa shows that the list names each value once: five rows, but four values after
    // the *.
    hs->Append({"naziv", "cena"}, {"Kafa", Value(120)});
    hs->GoTo(2);
    grid->RefreshAll();

    kelvora::test::ModalWatchdog watchdog(15);
    QStringList shown;
    QRect popupGeometry;
    QString selected;
    kelvora::test::whenModal([&](QWidget *popup) {
        auto *list = popup->findChild<QListWidget *>();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        selected = list->currentItem() ? list->currentItem()->text() : QString();
        popupGeometry = popup->frameGeometry();
        kelvora::test::pressKey(list, kelvora::gui::key::Esc);
    });
    // A press on the strip along the bottom of the heading.
    const QRect strip = grid->stripRect(2);
    QTest::mouseClick(static_cast<QHeaderView *>(grid->heading())->viewport(), Qt::LeftButton, Qt::NoModifier,
                      strip.center());
    // Waits for both: the list has been read and the popup is gone. The checks below need the
    // state after it closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() && !QApplication::activeModalWidget(); }, 15000));

    EXPECT_EQ(shown, (QStringList{"*", "Caj", "Kafa", "Sok", "Voda"}));
    EXPECT_EQ(selected, QStringLiteral("*"));
    EXPECT_EQ(grid->sortState(2), 0) << "the strip does not sort";
    EXPECT_EQ(hs->RecNo(), 2) << "the cursor row is the same";
    EXPECT_EQ(grid->cursorRow(), 2);

    // Hanging under the strip: width strip + 20, its top 4 pixels above the strip's bottom.
    EXPECT_EQ(popupGeometry.size(), QSize(strip.width() + 20, 200));
    const QPoint stripBottomLeft =
        static_cast<QHeaderView *>(grid->heading())->viewport()->mapToGlobal(strip.bottomLeft());
    EXPECT_EQ(popupGeometry.left(), stripBottomLeft.x() + 6);
    // QRect::bottom() is the last row inside, so the strip's lower edge is at y + 1, and 4 pixels
    // above that is y - 3.
    EXPECT_EQ(popupGeometry.top(), stripBottomLeft.y() - 3);
}

TEST_F(GuiGridSorting, ChoosingAValueEndsTheListWithOne)
{
    kelvora::test::ModalWatchdog watchdog(15);
    kelvora::test::whenModal([&](QWidget *popup) {
        auto *list = popup->findChild<QListWidget *>();
        ASSERT_NE(list, nullptr);
        // Down steps from * to the first value, so Enter picks a real one and DoFilter returns 1;
        // closing the popup without a pick gives 2 below.
        kelvora::test::pressKey(list, kelvora::gui::key::Down);
        kelvora::test::pressKey(list, kelvora::gui::key::Enter);
    });
    EXPECT_EQ(grid->DoFilter(3), 1);
    kelvora::test::whenModal([&](QWidget *popup) {
        QStringList shown;
        auto *list = popup->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        // Values appear through the picture 999,999.99, right-aligned to its ten characters: 80.00
        // takes five and gets five blanks. 120 is in two rows but listed once.
        EXPECT_EQ(shown, (QStringList{"*", "     80.00", "    120.00", "    150.00"}));
        popup->close();
    });
    EXPECT_EQ(grid->DoFilter(3), 2);
}
