/*
 * Checks the progress window through its life: PROGBARINIT opens it, PROGBARINCR moves the bar and
 * rewrites the description and the percentage, and PROGBARCLOSE destroys it and empties the
 * caller's unique_ptr. The bar gets nMax as its maximum, and the percentage is made from the step
 * and that same maximum. One test builds TProgress directly and calls Create itself.
 */
#include "gui/progress.h"

#include "core/codepage.h"
#include "gui/geometry.h"
#include "gui/progbar.h"
#include "gui/text.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelvora::gui;
using kelvora::cp852;

TEST(GuiProgress, PercentText)
{
    struct Case
    {
        int step;
        int max;
        const char *text;
    };
    // The number takes six characters with two decimals, padded on the left: 3 / 12 gives 25.00
    // after one space. 20 / 1 gives 2000.00, which is seven characters, so asterisks stand in its
    // place.
    const Case cases[] = {
        {1, 4, " 25.00 %"},
        {1, 3, " 33.33 %"},
        {2, 3, " 66.67 %"},
        {4, 4, "100.00 %"},
        {3, 12, " 25.00 %"},
        {0, 10, "  0.00 %"},
        {13, 12, "108.33 %"}, // a step past the maximum is passed on
        {1, 0, "100.00 %"},   // a maximum of 0 counts as 1
        {20, 1, "****** %"},  // more than the picture holds
    };
    for (const Case &c : cases)
        EXPECT_EQ(progressPercentText(c.step, c.max), c.text) << c.step << "/" << c.max;
}

TEST(GuiProgress, OpensCentredAndFocusedWithDefaults)
{
    std::unique_ptr<TProgress> win = PROGBARINIT();
    ASSERT_TRUE(win);
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(win->Title(), "");
    EXPECT_EQ(win->nMax, 1);
    EXPECT_EQ(win->Bar->GetMin(), 1);
    // Minimum and maximum are both 1 by default, so a single step fills the bar.
    EXPECT_EQ(win->Bar->GetMax(), 1);
    EXPECT_EQ(win->Bar->GetScrolling(), 1);
    EXPECT_EQ(win->Bar->GetAppearance(), 1);
    EXPECT_EQ(win->Bar->GetOrientation(), 0);
    EXPECT_EQ(win->size(), TProgress::DefaultSize);
    EXPECT_EQ(win->font().family(), QStringLiteral("Liberation Sans"));

    const QRect screen = win->screen()->geometry();
    // One pixel of slack allows for the half lost when an odd size is centred in an even one or
    // the reverse.
    EXPECT_LE(std::abs(win->frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(win->frameGeometry().center().y() - screen.center().y()), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return win->isActiveWindow(); }, 15000));

    // The layout of the drawing area, bottom-left.
    EXPECT_EQ(bottomLeftPos(win->Opis), QPoint(12, 64));
    EXPECT_EQ(bottomLeftPos(win->Bar), QPoint(12, 36));
    EXPECT_EQ(bottomLeftPos(win->Procenat), QPoint(12, 12));
    PROGBARCLOSE(win);
}

TEST(GuiProgress, StepsShowDescriptionBarAndPercentage)
{
    QWidget owner;
    owner.show();
    std::unique_ptr<TProgress> win = PROGBARINIT(&owner, "Ucitavanje artikala", 12);
    EXPECT_EQ(win->Title(), "Ucitavanje artikala");
    EXPECT_EQ(win->owner(), &owner);
    EXPECT_TRUE(owner.isEnabled()) << "the window is not modal";

    const std::string name = cp852("Čaj od nane");
    PROGBARINCR(*win, 3, name);
    EXPECT_EQ(qStringToCp852(win->Opis->text()), name);
    EXPECT_EQ(win->Bar->EditBuffer(), 3);
    EXPECT_EQ(win->Procenat->text(), QStringLiteral(" 25.00 %"));

    // A step without a description shows cText, which a step never changes.
    win->cText = "Artikli";
    PROGBARINCR(*win, 6);
    EXPECT_EQ(win->Opis->text(), QStringLiteral("Artikli"));
    EXPECT_EQ(win->Procenat->text(), QStringLiteral(" 50.00 %"));
    EXPECT_EQ(win->cText, "Artikli");

    // QPointer turns null when the widget is destroyed, which shows that the window itself is gone
    // and not only the caller's pointer.
    QPointer<TProgress> watch(win.get());
    PROGBARCLOSE(win);
    EXPECT_FALSE(win);
    EXPECT_TRUE(watch.isNull()) << "no window remains";
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner.isActiveWindow(); }, 15000));
}

TEST(GuiProgress, MaximumZeroCountsAsOne)
{
    std::unique_ptr<TProgress> win = PROGBARINIT(nullptr, "x", 0);
    EXPECT_EQ(win->nMax, 1);
    PROGBARINCR(*win, 1);
    EXPECT_EQ(win->Procenat->text(), QStringLiteral("100.00 %"));
    // Step 1 of 1 fills the whole width inside the frame, 2 pixels less on each side.
    EXPECT_EQ(win->Bar->filledLength(), win->Bar->width() - 4);
    PROGBARCLOSE(win);
}

TEST(GuiProgress, CreateShowsCTextBeforeAnyStep)
{
    TProgress win;
    // Both fields are set before Create, which passes them on to the bar and the description
    // label. The percentage stays empty until a step is made.
    win.nMax = 5;
    win.cText = "Priprema";
    win.Create();
    EXPECT_EQ(win.Opis->text(), QStringLiteral("Priprema"));
    EXPECT_EQ(win.Bar->GetMax(), 5);
    EXPECT_TRUE(win.Procenat->text().isEmpty());
}
