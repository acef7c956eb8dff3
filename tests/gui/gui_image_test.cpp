/*
 * Checks the picture box: how a picture is scaled and placed, what the canvas holds afterwards,
 * and the BMP bytes that go out through GetData() and come back through SetData(). The box tests
 * build a TImage on the fixture's form, set colours if they need to, call Create() and then load
 * or click. Pictures are written to a temporary directory during the test. Box positions count y
 * from the bottom, while QImage rows count from the top, so several expected values convert
 * between the two.
 */
#include "gui/image.h"

#include "gui/scripted_prompt.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelvora::gui;

namespace {

const QColor kBackground(227, 223, 224); // BackgroundClr {224, 223, 227} is blue, green, red

class GuiImage : public ::testing::Test
{
protected:
    // Writes a picture file of one colour and returns its path.
    std::string writePicture(const QString &name, QSize size, QColor colour, const char *format = "PNG")
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        return writeImage(name, picture, format);
    }

    // A failed save is recorded but does not stop the test, as ASSERT_TRUE cannot be used in a
    // function that returns a value. The path is returned either way.
    std::string writeImage(const QString &name, const QImage &picture, const char *format = "PNG")
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(picture.save(path, format));
        return QFile::encodeName(path).toStdString();
    }

    QTemporaryDir dir;
    // The boxes are locals of a test body with this as parent. They are gone before the fixture is
    // destroyed, so the form never deletes an object on the stack.
    QWidget form;
};

QColor pixelAt(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

} // namespace

TEST(GuiImageFit, ScaleSizeAndPosition)
{
    struct Case
    {
        QSize picture;
        QSize box;
        PictureFit fit;
    };
    // The scale is the smaller of box / picture over the two axes, and the room left is split
    // evenly. For 33 by 10 in 24 by 24, 24 / 33 = 0.727 gives a height of 7.27, drawn as 7, and
    // (24 - 7) / 2 = 8.5 is expected as 8. At 1000 by 10 the height is 1.2, still one row.
    const Case cases[] = {
        {{400, 300}, {512, 384}, {0, 0, 512, 384}},  // scale 1.28
        {{100, 50}, {120, 120}, {0, 30, 120, 60}},   // the smaller of 1.2 and 2.4
        {{16, 16}, {24, 24}, {0, 0, 24, 24}},        // enlarged
        {{33, 10}, {24, 24}, {0, 8, 24, 7}},         // 0.727273, drawn 24 by 7
        {{1000, 10}, {120, 60}, {0, 29, 120, 1}},
        {{0, 10}, {24, 24}, {0, 0, 0, 0}},           // no picture, nothing drawn
    };
    for (const Case &c : cases)
        EXPECT_EQ(fitPicture(c.picture, c.box), c.fit) << c.picture.width() << "x" << c.picture.height();
}

TEST_F(GuiImage, CreateMakesABlankCanvasThatHandsOutNothing)
{
    TImage box(&form, {0, 0}, {24, 24});
    box.Create();
    // Create() prepares the canvas but does not count as a picture: Empty stays true until a load
    // succeeds.
    EXPECT_TRUE(box.Empty);
    EXPECT_EQ(box.GetData(), "");
    EXPECT_EQ(box.canvas().size(), QSize(24, 24));
    EXPECT_EQ(pixelAt(box.canvas(), 5, 5), kBackground);
}

TEST_F(GuiImage, LoadFitsAndCentresThePicture)
{
    form.resize(100, 100);
    TImage box(&form, {10, 10}, {24, 24});
    box.Create();
    ASSERT_TRUE(box.Load(writePicture("wide.png", {33, 10}, Qt::red)));
    EXPECT_FALSE(box.Empty);

    // Drawn 24 by 7 at bottom-left (0, 8): rows 9 to 15 from the top.
    const QImage shot = box.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(24, 24));
    for (int y = 0; y < 24; ++y) {
        // The first red row from the top is 24 - 8 - 7 = 9 and the last 24 - 8 - 1 = 15. Columns 0
        // and 23 are both tested because the picture has to span the full width.
        const QColor expected = (y >= 9 && y <= 15) ? QColor(Qt::red) : kBackground;
        EXPECT_EQ(pixelAt(shot, 0, y), expected) << "row " << y;
        EXPECT_EQ(pixelAt(shot, 23, y), expected) << "row " << y;
    }
    // QImage equality also compares the pixel format, so the grab is converted to the canvas's
    // RGB888 first.
    EXPECT_EQ(box.canvas(), shot.convertToFormat(QImage::Format_RGB888)) << "the box shows its canvas";
}

TEST_F(GuiImage, TransparentColourTurnsExactlyBlackIntoBackground)
{
    QImage picture(24, 24, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(3, 3, qRgb(0, 0, 0));
    picture.setPixel(4, 3, qRgb(1, 0, 0)); // {0, 0, 1}: red 1
    // BMP keeps pixels without loss, and a 24 by 24 picture is drawn at scale 1, so each pixel
    // reaches the canvas unmixed.
    const std::string file = writeImage("dots.bmp", picture, "BMP");

    TImage box(&form, {0, 0}, {24, 24});
    box.TransparentClr = BgrColor{0, 0, 0};
    box.Create();
    ASSERT_TRUE(box.Load(file));
    EXPECT_EQ(pixelAt(box.canvas(), 3, 3), kBackground);
    // A difference of 1 in one channel is enough to keep a pixel: the match is exact, with no
    // tolerance.
    EXPECT_EQ(pixelAt(box.canvas(), 4, 3), QColor(1, 0, 0));
    EXPECT_EQ(pixelAt(box.canvas(), 5, 3), QColor(Qt::white));
}

TEST_F(GuiImage, BmpRoundTrip)
{
    QImage picture(100, 50, QImage::Format_RGB32);
    // The values stay within a byte (at most 198 and 245, at least 156) and change along both
    // axes, so swapped rows or channels would show.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            picture.setPixel(x, y, qRgb(x * 2, y * 5, 255 - x));
    TImage box(&form, {0, 0}, {120, 120});
    box.Create();
    // JPG is lossy, so the checks below compare with the box's canvas and not with the source
    // picture.
    ASSERT_TRUE(box.Load(writeImage("photo.jpg", picture, "JPG")));

    // BMP rows are padded to a multiple of 4 bytes; 120 * 3 = 360 is one already, so no padding
    // enters the size.
    const std::string bytes = box.GetData();
    // A whole 24-bit BMP of the box's size: 14 + 40 header bytes, rows of 360.
    ASSERT_EQ(bytes.size(), 54u + 360u * 120u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // Offset 28 is the low byte of the bits-per-pixel field in the BMP header.
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24);
    QImage other;
    ASSERT_TRUE(other.loadFromData(reinterpret_cast<const uchar *>(bytes.data()), int(bytes.size()), "BMP"));
    EXPECT_EQ(other.convertToFormat(QImage::Format_RGB888), box.canvas());
    // BMP rows go bottom-up: the first pixel stored is the lower left one.
    const QColor lowerLeft = pixelAt(box.canvas(), 0, 119);
    // A BMP pixel is stored blue, green, red. The picture covers rows 30 to 89, so this corner is
    // background, whose blue 224 and red 227 differ and would reveal a swapped order.
    EXPECT_EQ(static_cast<unsigned char>(bytes[54]), lowerLeft.blue());
    EXPECT_EQ(static_cast<unsigned char>(bytes[56]), lowerLeft.red());

    TImage shown(&form, {0, 0}, {120, 120});
    shown.Create();
    EXPECT_TRUE(shown.SetData(bytes));
    EXPECT_FALSE(shown.Empty);
    EXPECT_EQ(shown.canvas(), box.canvas());
    EXPECT_EQ(shown.GetData(), bytes);

    EXPECT_TRUE(shown.SetData(""));
    EXPECT_TRUE(shown.Empty);
    EXPECT_EQ(shown.GetData(), "");
}

// Unreadable stored data is not reported as a failure: SetData() still returns true and the box
// goes blank. Load() differs, returning false and keeping the old picture.
TEST_F(GuiImage, ShortOrCorruptStoredPictureBlanksTheBox)
{
    TImage box(&form, {0, 0}, {24, 24});
    box.Create();
    ASSERT_TRUE(box.Load(writePicture("red.png", {24, 24}, Qt::red)));
    const std::string good = box.GetData();

    // The good data has 54 + 72 * 24 = 1782 bytes, so the first case keeps a whole header and
    // lacks just the end of the last row.
    const std::string broken[] = {
        good.substr(0, good.size() - 10), // rows missing
        good.substr(0, 30),               // header cut
        "XX" + good.substr(2),            // no BMP signature
        std::string(200, '\x42'),
    };
    for (const std::string &bytes : broken) {
        // Refilled for each case, so that the blank box seen below comes from these bytes and not
        // from the case before.
        ASSERT_TRUE(box.SetData(good));
        ASSERT_FALSE(box.Empty);
        EXPECT_TRUE(box.SetData(bytes));
        EXPECT_TRUE(box.Empty);
        EXPECT_EQ(pixelAt(box.canvas(), 10, 10), kBackground);
    }
}

TEST_F(GuiImage, PictureThatCannotBeLoadedLeavesTheBoxAsItWas)
{
    TImage box(&form, {0, 0}, {24, 24});
    box.Create();
    ASSERT_TRUE(box.Load(writePicture("red.png", {24, 24}, Qt::red)));
    const QImage before = box.canvas();

    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    // Closed before loading, so that the buffered text is in the file when Load() reads it.
    text.close();
    EXPECT_FALSE(box.Load(QFile::encodeName(text.fileName()).toStdString()));
    EXPECT_FALSE(box.Load(QFile::encodeName(dir.filePath("missing.png")).toStdString()));
    EXPECT_FALSE(box.Empty);
    EXPECT_EQ(box.canvas(), before);
}

TEST_F(GuiImage, LoadWithoutNameAsksForTheFile)
{
    ScriptedPrompt answers;
    ScopedPrompt use(answers);
    TImage box(&form, {0, 0}, {24, 24});
    box.Create();

    // No file chosen, as when the user cancels: Load() returns false and the box stays empty.
    answers.chooseFile(std::nullopt);
    EXPECT_FALSE(box.Load());
    EXPECT_TRUE(box.Empty);
    ASSERT_EQ(answers.calls().size(), 1u);
    EXPECT_EQ(answers.last().title, "Ucitaj sliku");
    ASSERT_EQ(answers.last().filters.size(), 4u);
    EXPECT_EQ(answers.last().filters[0].description, "BMP - Bitmap image");
    EXPECT_EQ(answers.last().filters[0].pattern, "*.bmp");
    EXPECT_EQ(answers.last().filters[1].description, "JPG - Joined Photographic Experts Group");
    EXPECT_EQ(answers.last().filters[2].pattern, "*.gif");
    EXPECT_EQ(answers.last().filters[3].description, "PNG - Portable Network Graphics");
    EXPECT_EQ(answers.last().owner, &box);

    answers.chooseFile(writePicture("green.png", {12, 12}, Qt::green));
    EXPECT_TRUE(box.Load());
    EXPECT_EQ(pixelAt(box.canvas(), 0, 0), QColor(Qt::green)) << "12 by 12 enlarged to fill 24 by 24";
}

TEST_F(GuiImage, LeftClickActivatesWithBottomLeftPosition)
{
    form.resize(200, 200);
    TImage box(&form, {0, 0}, {120, 60});
    box.Create();
    QPoint clicked(-1, -1);
    TImage *who = nullptr;
    box.Activate = [&](QPoint pos, TImage *b) {
        clicked = pos;
        who = b;
    };
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(10, 9));
    // Row 9 from the top of a box 60 high is 60 - 1 - 9 = 50 from the bottom.
    EXPECT_EQ(clicked, QPoint(10, 50));
    EXPECT_EQ(who, &box);
    // Put back to a marker no click can give, so an unwanted call on the right click would show.
    clicked = {-1, -1};
    QTest::mouseClick(&box, Qt::RightButton, Qt::NoModifier, QPoint(10, 9));
    EXPECT_EQ(clicked, QPoint(-1, -1));
}

TEST_F(GuiImage, ReplaceColorOnTheCanvas)
{
    TImage box(&form, {0, 0}, {8, 8});
    // Set before Create(), which fills the blank canvas with it. The order is blue, green, red, so
    // {30, 20, 10} below reads back as QColor(10, 20, 30).
    box.BackgroundClr = {1, 2, 3};
    box.Create();
    box.ReplaceColor(BgrColor{1, 2, 3}, BgrColor{30, 20, 10});
    EXPECT_EQ(pixelAt(box.canvas(), 4, 4), QColor(10, 20, 30));
    box.ReplaceColor(BgrColor{30, 20, 10}); // no new colour: nothing changes
    EXPECT_EQ(pixelAt(box.canvas(), 4, 4), QColor(10, 20, 30));
}
