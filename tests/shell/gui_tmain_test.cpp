// The main window: its layout, its buttons and the ways it ends.

#include "core/codepage.h"
#include "shell/tmain.h"

#include "gui/geometry.h"
#include "gui/scripted_prompt.h"
#include "gui/gui_harness.h"

#include <QCloseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelvora;
using kelvora::test::ModalWatchdog;
using kelvora::test::whenModal;

namespace {

class MainWindowTest : public ::testing::Test
{
protected:
    // The actions outlive a test, and their lambdas can capture its locals by reference. Clearing
    // them here keeps a later test from calling into a dead stack frame.
    void TearDown() override { setMainWindowActions({}); }

    gui::ScriptedPrompt prompts;
    gui::ScopedPrompt use{prompts};
};

} // namespace

TEST_F(MainWindowTest, PictureLeftAndThreeButtonsInAColumnRight)
{
    TMain window;
    window.Create();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zentaro (Ver:1.5 2012)"));
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(window.size(), QSize(640, 480));

    // Positions are what gui::bottomLeftPos returns. The picture spans 4 to 444 vertically (4 +
    // 440); Izlaz starts at 4 and Admin ends at 344 + 100 = 444, so the column and the picture
    // share both edges.
    const struct
    {
        QWidget *control;
        QPoint pos;
        QSize size;
        const char *caption;
    } layout[] = {
        {window.ImgPanel, {4, 4}, {492, 440}, nullptr},
        {window.BtnAdmin, {516, 344}, {100, 100}, "Admin"},
        {window.BtnProd, {516, 168}, {100, 100}, "Prodaja"},
        {window.BtnIzlaz, {516, 4}, {100, 100}, "Izlaz"},
    };
    for (const auto &c : layout) {
        EXPECT_EQ(gui::bottomLeftPos(c.control), c.pos) << c.caption;
        EXPECT_EQ(c.control->size(), c.size) << c.caption;
        // The picture has no caption and is not a button, so the cast below must be skipped for
        // it.
        if (c.caption) {
            EXPECT_EQ(static_cast<QPushButton *>(c.control)->text(), QString::fromLatin1(c.caption));
        }
    }
    EXPECT_FALSE(window.ImgPanel->pixmap().isNull());
    EXPECT_FALSE(window.BtnAdmin->autoDefault());
    window.Destroy();
}

TEST_F(MainWindowTest, IzlazEndsTheWindow)
{
    ModalWatchdog watchdog(10);
    // Queued before MAINDISP(), which does not return until the window ends; the steps have to run
    // from inside its modal loop.
    whenModal([](QWidget *modal) {
        auto *window = dynamic_cast<TMain *>(modal);
        ASSERT_NE(window, nullptr);
        // Esc is no way out of the main window.
        test::pressKey(window->BtnAdmin, gui::key::Esc);
        // Gives the event loop time to carry out a close that Esc might have caused, so the
        // visibility check means something.
        QTest::qWait(50);
        EXPECT_TRUE(window->isVisible());
        QTest::mouseClick(window->BtnIzlaz, Qt::LeftButton);
    });
    MAINDISP();
    EXPECT_FALSE(watchdog.fired());
    EXPECT_TRUE(prompts.empty());
}

TEST_F(MainWindowTest, TheCloseBoxActsAsIzlaz)
{
    ModalWatchdog watchdog(10);
    TMain window;
    window.Create();
    whenModal([&](QWidget *) { window.close(); });
    // The same result that a click on Izlaz gives in the test of the two actions.
    EXPECT_EQ(window.ShowModal(), 2);
    window.Destroy();
}

TEST_F(MainWindowTest, AdminAndProdajaRunTheirActionsWithTheMainWindow)
{
    QWidget *adminWith = nullptr;
    QWidget *konobarWith = nullptr;
    MainWindowActions actions;
    // Each action records the widget it was given, so the test can tell both that it ran and that
    // it received the main window itself.
    actions.admin = [&](QWidget *w) { adminWith = w; };
    actions.konobar = [&](QWidget *w) { konobarWith = w; };
    setMainWindowActions(actions);

    ModalWatchdog watchdog(10);
    TMain window;
    window.Create();
    whenModal([&](QWidget *) {
        QTest::mouseClick(window.BtnAdmin, Qt::LeftButton);
        QTest::mouseClick(window.BtnProd, Qt::LeftButton);
        EXPECT_TRUE(window.isVisible()) << "both return to the main window";
        // Ends the modal loop; without this click ShowModal() would go on waiting after both
        // actions had returned.
        QTest::mouseClick(window.BtnIzlaz, Qt::LeftButton);
    });
    EXPECT_EQ(window.ShowModal(), 2);
    EXPECT_EQ(adminWith, &window);
    EXPECT_EQ(konobarWith, &window);
    window.Destroy();
}

TEST_F(MainWindowTest, WithoutTheBackOfficeAdminSaysSo)
{
    TMain window;
    window.Create();
    // Called directly, with no modal loop, while no actions are set; the message comes from the
    // window's own fallback.
    window.Admin();
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.last().title, "Paznja");
    EXPECT_EQ(prompts.last().text, cp852("Administracija još nije dostupna."));
    window.Konobar(); // nothing to run, nothing shown
    EXPECT_EQ(prompts.calls().size(), 1u);
    window.Destroy();
}
