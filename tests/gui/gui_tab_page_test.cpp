/*
 * Tests how two tab pages of the same size share one form: the mask of each leaves the other's tab
 * free, and a click on the tab or a key activates a page. TwoPages lays the pages over each other,
 * the left one open and the right one minimised. CountingPage counts activations, so the tests
 * open and close pages themselves with Maximize and Minimize.
 */
#include "gui/tab_page.h"

#include "gui/keys.h"
#include "gui_harness.h"

#include <QRegion>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::gui;

namespace {

class CountingPage : public TTabPage
{
public:
    CountingPage(QWidget *parent, bool minimized) : TTabPage(parent, {0, 0}, {200, 100}, minimized) {}

    int activated = 0;

protected:
    // The base version is not called: an activation leaves its mark in the counter alone.
    void activate() override { ++activated; }
};

struct TwoPages
{
    TwoPages() : left(&form, false), right(&form, true)
    {
        form.resize(200, 100);
        // The offsets are percentages of the width: with 200 the left tab takes x 0 to 99 and the
        // right one 100 to 199.
        left.PostOffset = 50;
        right.PreOffset = 50;
        left.Create();
        right.Create();
        form.show();
    }

    // Declared before the pages, so it is destroyed after them; the other way round it would
    // delete its children, which are members here and not on the heap.
    QWidget form;
    CountingPage left;
    CountingPage right;
};

} // namespace

TEST(GuiTabPage, AnOpenPageLeavesTheOtherTabsFree)
{
    TwoPages pages;
    EXPECT_EQ(pages.left.tabRect(), QRect(0, 0, 100, TTabPage::TabHeight));
    EXPECT_EQ(pages.right.tabRect(), QRect(100, 0, 100, TTabPage::TabHeight));

    // The minimised page takes its tab only, the open one its tab and its body.
    EXPECT_EQ(pages.right.mask(), QRegion(pages.right.tabRect()));
    const QRect body(0, TTabPage::TabHeight, 200, 100 - TTabPage::TabHeight);
    EXPECT_EQ(pages.left.mask(), QRegion(pages.left.tabRect()) + QRegion(body));

    pages.right.Maximize();
    pages.left.Minimize();
    EXPECT_EQ(pages.left.mask(), QRegion(pages.left.tabRect()));
    // If the open right page covered this tab, the left page could no longer be reached with the
    // mouse.
    EXPECT_FALSE(pages.right.mask().intersects(pages.left.tabRect()));

    // A new size moves the tab and the shape with it.
    pages.right.resize(300, 100);
    EXPECT_EQ(pages.right.tabRect(), QRect(150, 0, 150, TTabPage::TabHeight));
    EXPECT_EQ(pages.right.mask(),
              QRegion(pages.right.tabRect()) + QRegion(0, TTabPage::TabHeight, 300, 100 - TTabPage::TabHeight));
}

TEST(GuiTabPage, OnlyALeftClickOnTheTabOrSpaceAndEnterActivate)
{
    TwoPages pages;
    CountingPage &page = pages.left;
    const QPoint tab = page.tabRect().center();
    const QPoint body(50, 60);

    QTest::mouseClick(&page, Qt::RightButton, {}, tab);
    QTest::mouseClick(&page, Qt::LeftButton, {}, body);
    EXPECT_EQ(page.activated, 0);
    QTest::mouseClick(&page, Qt::LeftButton, {}, tab);
    EXPECT_EQ(page.activated, 1);

    test::pressKey(&page, key::Esc);
    EXPECT_EQ(page.activated, 1);
    test::pressKey(&page, key::Space);
    test::pressKey(&page, key::Enter);
    EXPECT_EQ(page.activated, 3);
}
