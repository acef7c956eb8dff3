/*
 * Checks the progress bar by its numbers and by its picture: the tests set a range, a position and
 * a style, then look at filledLength or at the colour of pixels in a grab of the widget. middleRow
 * takes one row across the bar and filledPixels counts the fill colour in it. The frame takes 2
 * pixels on each side, so the usable length is the bar's length less 4.
 */
#include "gui/progbar.h"

#include "gui/colors.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kelvora::gui;

namespace {

// qRgb sets the alpha byte as well, so comparisons mask it off with 0xFFFFFF.
const QRgb kFill = qRgb(0, 0, 128);

// Pixels of the middle row of a grab, left to right.
std::vector<QRgb> middleRow(TProgBar &bar)
{
    const QImage shot = bar.grab().toImage();
    std::vector<QRgb> row;
    for (int x = 0; x < shot.width(); ++x)
        row.push_back(shot.pixel(x, shot.height() / 2) & 0xFFFFFF);
    return row;
}

int filledPixels(const std::vector<QRgb> &row)
{
    int n = 0;
    for (QRgb px : row)
        n += (px == (kFill & 0xFFFFFF));
    return n;
}

} // namespace

TEST(GuiProgBar, HalfOfTheRangeFillsHalfOfTheBar)
{
    QWidget form;
    form.resize(320, 100);
    TProgBar bar(&form, {10, 10}, {304, 24});
    bar.Create();
    bar.SetMin(0);
    bar.SetMax(10);
    // 1 gives an unbroken fill; the default 0 draws blocks with gaps, and counted pixels would
    // then fall short of the filled length.
    bar.SetScrolling(1);

    EXPECT_EQ(bar.SetData(5), 5);
    EXPECT_EQ(bar.EditBuffer(), 5);
    // 300 pixels inside the three-dimensional frame.
    EXPECT_EQ(bar.filledLength(), 150);
    const std::vector<QRgb> row = middleRow(bar);
    EXPECT_EQ(filledPixels(row), 150);
    // The filled pixels run from 2 to 151, so 2 + 149 is the last of them and 2 + 150 the first
    // empty one.
    EXPECT_EQ(row[2 + 149], kFill & 0xFFFFFF);
    EXPECT_NE(row[2 + 150], kFill & 0xFFFFFF);

    EXPECT_EQ(bar.SetData(0), 0);
    EXPECT_EQ(filledPixels(middleRow(bar)), 0) << "the start of a job shows an empty bar";
    bar.SetData(10);
    EXPECT_EQ(filledPixels(middleRow(bar)), 300);
}

TEST(GuiProgBar, PropertiesAndRefusedPositions)
{
    TProgBar bar(nullptr, {0, 0}, {100, 20});
    // The control's own defaults until a user sets them.
    EXPECT_EQ(bar.GetMin(), 0);
    EXPECT_EQ(bar.GetMax(), 100);
    EXPECT_EQ(bar.GetAppearance(), 1);
    EXPECT_EQ(bar.GetOrientation(), 0);
    EXPECT_EQ(bar.GetScrolling(), 0);

    bar.SetMin(1);
    bar.SetMax(12);
    bar.SetData(3);
    // The return value does not tell whether the position was accepted; EditBuffer does.
    EXPECT_EQ(bar.SetData(13), 13) << "the number given comes back";
    EXPECT_EQ(bar.EditBuffer(), 3) << "a position outside the range is refused";
    EXPECT_EQ(bar.SetData(0), 0);
    EXPECT_EQ(bar.EditBuffer(), 3);

    bar.SetColor(color::Red);
    EXPECT_EQ(bar.GetColor(), rgbColor(255, 0, 0));
    bar.SetColor(rgbColor(10, 20, 30));
    EXPECT_EQ(bar.GetColor(), rgbColor(10, 20, 30));
}

TEST(GuiProgBar, BlocksAndVerticalFill)
{
    QWidget form;
    form.resize(200, 200);
    TProgBar bar(&form, {0, 0}, {24, 104});
    bar.Create();
    bar.SetOrientation(1);
    bar.SetScrolling(1);
    bar.SetData(50);
    const QImage shot = bar.grab().toImage();
    // Position 50 of 100 fills the lower half of the 100 rows inside the frame, rows 52 to 101, so
    // row 100 is filled and row 5 is not.
    EXPECT_EQ(shot.pixel(12, 100) & 0xFFFFFF, kFill & 0xFFFFFF) << "fills from the bottom";
    EXPECT_NE(shot.pixel(12, 5) & 0xFFFFFF, kFill & 0xFFFFFF);

    TProgBar blocks(&form, {0, 150}, {104, 24});
    blocks.Create();
    blocks.SetData(100);
    const std::vector<QRgb> row = middleRow(blocks);
    EXPECT_GT(filledPixels(row), 50);
    EXPECT_LT(filledPixels(row), 100) << "blocks leave gaps";
}

// A range of a single value is full once the value is reached.
TEST(GuiProgBar, SingleValueRange)
{
    TProgBar bar(nullptr, {0, 0}, {104, 24});
    bar.SetMin(1);
    bar.SetMax(1);
    // With both ends at 1 a share of the range would be 0 / 0, so the length is either nothing or
    // all 100 pixels.
    EXPECT_EQ(bar.filledLength(), 0);
    bar.SetData(1);
    EXPECT_EQ(bar.filledLength(), 100);
}
