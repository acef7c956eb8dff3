/*
 * Checks the images handed out by number: sort arrows, busy frames, icons and bitmaps. The tests
 * judge size, painted area and a few pixels instead of comparing with stored pictures, so a
 * drawing may change as long as these hold. Pictures with different meanings must differ from each
 * other, and the unknown numbers tried here must give a null image or pixmap.
 */
#include "gui/resources.h"

#include <QColor>

#include <gtest/gtest.h>

using namespace kelvora::gui;

namespace {

// Rows (from the top) that hold a pixel that is not transparent.
std::pair<int, int> paintedRows(const QImage &image)
{
    // -1 in both means that nothing is painted; the test of the blank marker relies on it.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                // Rows come in rising order, so the first hit fixes first, while last keeps moving
                // down.
                if (first < 0)
                    first = y;
                last = y;
            }
        }
    }
    return {first, last};
}

} // namespace

TEST(GuiResources, SortMarkers)
{
    for (int id : {png::SortAscending, png::SortDescending, png::SortBlank})
        EXPECT_EQ(pngResource(id).size(), QSize(12, 12)) << id;

    EXPECT_EQ(paintedRows(pngResource(png::SortBlank)), std::make_pair(-1, -1));
    const auto up = paintedRows(pngResource(png::SortAscending));
    // Without this bound an arrow with no painted pixel, which gives -1 twice, would pass the
    // check below.
    EXPECT_GE(up.first, 0);
    EXPECT_LE(up.second, 6); // the upper half
    const auto down = paintedRows(pngResource(png::SortDescending));
    EXPECT_GE(down.first, 5); // the lower half
    EXPECT_EQ(QColor(pngResource(png::SortAscending).pixel(6, 4)).red(), 220);
}

TEST(GuiResources, BusyFramesTurnABallOnBlack)
{
    // Starts null, so the first frame is compared with a null image and each later one with the
    // frame before it.
    QImage previous;
    for (int id = png::BusyFirst; id <= png::BusyLast; ++id) {
        const QImage frame = pngResource(id);
        // A wrong size ends the test here, because pixel 69, 69 would lie outside a smaller frame.
        ASSERT_EQ(frame.size(), QSize(70, 70)) << id;
        EXPECT_FALSE(frame.hasAlphaChannel());
        EXPECT_EQ(frame.pixel(0, 0), qRgb(0, 0, 0));
        EXPECT_EQ(frame.pixel(69, 69), qRgb(0, 0, 0));
        EXPECT_NE(frame, previous) << id;
        previous = frame;
    }
    EXPECT_TRUE(pngResource(png::BusyLast + 1).isNull());
    EXPECT_TRUE(pngResource(54).isNull());
}

TEST(GuiResources, IconsAndBitmapsByNumber)
{
    for (int number : {icon::Add, icon::Change, icon::Delete, icon::Search, icon::Pay, icon::CancelLine,
                       icon::CancelOrder, icon::Barcodes, icon::Photo, icon::Print}) {
        for (int size : {24, 32, 48}) {
            const QPixmap pixmap = resourceIcon(number, size);
            ASSERT_FALSE(pixmap.isNull()) << number;
            EXPECT_EQ(pixmap.size(), QSize(size, size));
        }
    }
    // The image forms are compared, since QPixmap has no operator that compares pixels.
    EXPECT_NE(resourceIconImage(icon::Add, 32), resourceIconImage(icon::Delete, 32));
    EXPECT_TRUE(resourceIcon(999).isNull());

    for (int number : {sysicon::Warning, sysicon::Question, sysicon::Information, sysicon::Error})
        EXPECT_FALSE(systemIcon(number, 30).isNull()) << number;
    EXPECT_NE(systemIconImage(sysicon::Question, 30), systemIconImage(sysicon::Information, 30));
    EXPECT_TRUE(systemIcon(99).isNull());

    const QImage off = resourceBitmapImage(bitmap::CheckOff, 16);
    const QImage on = resourceBitmapImage(bitmap::CheckOn, 16);
    const QImage none = resourceBitmapImage(bitmap::CheckNone, 16);
    EXPECT_NE(off, on);
    EXPECT_NE(off, none);
    EXPECT_NE(on, none);
    EXPECT_TRUE(resourceBitmap(23).isNull());
}
