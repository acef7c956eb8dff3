/*
 * Checks the conversion between positions counted from the lower-left corner and Qt's, which count
 * from the top. Plain rectangles and pixels come first, then child widgets, whose reference is the
 * parent's height, and windows, whose reference is the screen's. The last tests cover keeping
 * windows on the screen: placing moves a window, fitting may also shrink it, and a rule object
 * does this for windows as they are shown.
 */
#include "gui/geometry.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include <gtest/gtest.h>

using namespace kelvora::gui;

TEST(GuiGeometry, BottomLeftBoxesInQtCoordinates)
{
    struct Case
    {
        QPoint pos;
        QSize size;
        int areaHeight;
        QRect qt;
    };
    // The top is the area's height less the position and the height of the box: 600 - 520 - 20 =
    // 60. Nothing is clamped, so a box at -10 lands at 100, just under an area 100 high.
    const Case cases[] = {
        {{0, 0}, {100, 20}, 600, {0, 580, 100, 20}},   // lower-left corner
        {{4, 520}, {212, 20}, 600, {4, 60, 212, 20}},  // near the top
        {{0, 580}, {800, 20}, 600, {0, 0, 800, 20}},   // touching the top
        {{10, 95}, {30, 30}, 140, {10, 15, 30, 30}},
        {{5, -10}, {10, 10}, 100, {5, 100, 10, 10}},   // below the area
    };
    for (const Case &c : cases) {
        EXPECT_EQ(qtRect(c.pos, c.size, c.areaHeight), c.qt) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(bottomLeftPos(c.qt, c.areaHeight), c.pos);
    }
}

TEST(GuiGeometry, RectanglesByCornersAndPixels)
{
    // The busy box's frame square, {12, 34} to {82, 104} in a 140 high area.
    EXPECT_EQ(cornersRect({12, 34}, {82, 104}, 140), QRect(12, 36, 70, 70));
    // The top is the height less the upper corner's y, 20 - 20 = 0 here and 140 - 104 = 36 above.
    // The size is the plain difference of the corners, with no pixel added.
    EXPECT_EQ(cornersRect({0, 0}, {50, 20}, 20), QRect(0, 0, 50, 20));

    // A pixel has a height of its own, so one more is taken off than for an edge: 100 - 1 - 0 =
    // 99.
    EXPECT_EQ(qtPixel({3, 0}, 100), QPoint(3, 99)); // the bottom row
    EXPECT_EQ(qtPixel({3, 99}, 100), QPoint(3, 0)); // the top row
    EXPECT_EQ(bottomLeftPixel(qtPixel({7, 42}, 100), 100), QPoint(7, 42));
}

TEST(GuiGeometry, ChildWidgetsArePlacedInTheirParentsClientArea)
{
    QWidget parent;
    parent.resize(800, 600);
    auto *child = new QWidget(&parent);

    setBottomLeftGeometry(child, {528, 152}, {100, 24});
    // 600 - 152 - 24 = 424. The move below keeps the size, so its top is 600 - 4 - 24 = 572.
    EXPECT_EQ(child->geometry(), QRect(528, 424, 100, 24));
    EXPECT_EQ(bottomLeftPos(child), QPoint(528, 152));
    EXPECT_EQ(referenceHeight(child), 600);

    moveBottomLeft(child, {4, 4});
    EXPECT_EQ(child->geometry(), QRect(4, 572, 100, 24));
}

TEST(GuiGeometry, TopLevelWindowsCountFromTheScreensLowerLeftCorner)
{
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    // The window reaches up to 50 + 140 = 190, so a lower screen would push it from its place and
    // spoil the check.
    ASSERT_GT(screenHeight, 200);

    QWidget window;
    EXPECT_EQ(referenceHeight(&window), screenHeight);
    setBottomLeftGeometry(&window, {100, 50}, {340, 140});
    // The given size is that of the whole frame, which a window not yet shown does not have.
    EXPECT_EQ(window.frameGeometry().size(), QSize(340, 140));
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(100, screenHeight - 50 - 140));
    EXPECT_EQ(bottomLeftPos(&window), QPoint(100, 50));
}

// A window placed partly off the screen comes back whole, its frame included;
// one larger than the screen keeps its size and its upper-left corner on it, and
// shrinks to the screen when it is fitted.
TEST(GuiGeometry, TopLevelWindowsStayOnTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(area.width(), 400);
    struct Case
    {
        const char *what;
        QPoint pos;
        QSize size;
    };
    // The cases are built from the real screen size, so that they run over its edges on whatever
    // display the tests use.
    const int w = area.width();
    const int h = area.height();
    const Case cases[] = {
        {"inside", {10, 20}, {300, 200}},
        {"past the right edge", {w - 100, 20}, {300, 200}},
        {"above the top", {10, h - 50}, {300, 200}},
        {"below the bottom and left", {-40, -30}, {300, 200}},
        {"the 800 x 600 panel at its place", {314, 66}, {800, 600}},
        {"wider and higher than the screen", {50, 50}, {w + 100, h + 100}},
        {"higher than the screen", {50, 50}, {300, h + 1}},
    };
    for (const Case &c : cases) {
        QWidget window;
        setBottomLeftGeometry(&window, c.pos, c.size);
        // Until the window is decorated its frame is the one last seen elsewhere.
        const QMargins frame = expectedFrameMargins(&window);
        // The room for the contents is the screen less the frame. A window exactly as large as the
        // screen would therefore still be too big once it is decorated.
        const QSize room = area.size().shrunkBy(frame);
        const bool fits = QRect(QPoint(0, 0), room).contains(QRect(QPoint(0, 0), c.size));
        EXPECT_EQ(window.size(), c.size) << c.what;
        // Before fitting, a window that is too large keeps its size, so no more than its
        // upper-left corner can be asked for.
        EXPECT_TRUE(area.contains(window.pos())) << c.what;
        fitOnScreen(&window);
        EXPECT_EQ(window.size(), c.size.boundedTo(room)) << c.what << ", fitted";
        const QRect placed(window.pos(), window.size().grownBy(frame));
        EXPECT_TRUE(area.contains(placed)) << c.what;
        // The exact position is expected only where the window with its frame lies inside the
        // screen at that place; otherwise it has been moved.
        if (fits && c.pos.x() >= 0 && c.pos.y() >= 0
            && c.pos.x() + c.size.width() + frame.left() + frame.right() <= w
            && c.pos.y() + c.size.height() + frame.top() + frame.bottom() <= h) {
            EXPECT_EQ(bottomLeftPos(&window), c.pos) << c.what << ": it fits where it was put";
        }
        // Asks for the original position again, which may be off the screen, so moving has to
        // correct it as placing does.
        moveBottomLeft(&window, c.pos);
        EXPECT_TRUE(area.contains(QRect(window.pos(), window.size().grownBy(frame)))) << c.what << ", moved";
    }
}

TEST(GuiGeometry, AMaximisedWindowFillsTheScreenWithoutAWindowManager)
{
    QWidget window;
    setBottomLeftGeometry(&window, {314, 66}, {800, 600});
    window.show();
    // Without a window manager the maximised state alone resizes nothing, so the geometry is
    // checked as well as the state.
    fillScreen(&window);
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window.geometry(), QGuiApplication::primaryScreen()->availableGeometry());
}

// Any window shown while the rule is in force fits the screen, Qt's own dialogs
// and fixed-size screens included; one that fits keeps its size.
TEST(GuiGeometry, WindowsShownAreFittedToTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // In force as long as this object lives, so it stands before the dialogs that it has to catch.
    WindowsOnScreen rule;

    QDialog preview;
    preview.resize(area.width() + 100, area.height() + 232);
    preview.show();
    EXPECT_TRUE(area.contains(preview.frameGeometry())) << preview.width() << "x" << preview.height();

    QDialog fixed;
    // A fixed size sets both the minimum and the maximum, so fitting has to get past these limits.
    // Only the width is 2 too large, and the height must stay 300.
    fixed.setFixedSize(area.width() + 2, 300);
    fixed.move(10, 10);
    fixed.show();
    EXPECT_EQ(fixed.frameGeometry().width(), area.width());
    EXPECT_EQ(fixed.height(), 300);
    EXPECT_TRUE(area.contains(fixed.frameGeometry()));

    QDialog small;
    small.resize(253, 239);
    // Placed so that 152 of its 253 pixels of width lie past the right edge: it has to be moved
    // but not shrunk.
    small.move(area.right() - 100, area.top() + 10);
    small.show();
    EXPECT_EQ(small.size(), QSize(253, 239));
    EXPECT_TRUE(area.contains(small.frameGeometry()));
}
