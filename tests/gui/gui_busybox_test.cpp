/*
 * Checks that TBusyBox keeps animating from its own thread while the GUI thread is blocked. Show
 * disables the owner and starts the thread, Hide ends the thread and enables the owner again, and
 * framesDrawn is the counter by which the tests see the thread working or stopped. The waiting
 * helpers only sleep and never run the event loop, so a frame counted during them cannot come from
 * a Qt timer. Create comes before Show in each test, as it loads the frames into Bmp.
 */
#include "gui/busybox.h"

#include "gui/geometry.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace kelvora::gui;

namespace {

// Blocks the GUI thread, as the caller's long work does.
void busyFor(std::chrono::milliseconds time)
{
    std::this_thread::sleep_for(time);
}

// Blocks the GUI thread until the condition holds; false when it still does not after
// a generous time (a loaded machine may run the box's thread late).
bool busyUntil(const std::function<bool()> &condition)
{
    // The steady clock is used because a change of the system time must not shorten or stretch the
    // limit.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        busyFor(std::chrono::milliseconds(5));
    }
    return true;
}

class GuiBusyBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The owner gets a known place and size before each test, since the centring test computes
        // the box's position from 800 by 600.
        owner.show();
        setBottomLeftGeometry(&owner, {100, 100}, {800, 600});
        QApplication::processEvents();
    }

    QWidget owner;
};

} // namespace

TEST_F(GuiBusyBox, TurnsWhileTheGuiThreadIsBusyAndDisablesTheOwner)
{
    TBusyBox box(&owner);
    box.Create();
    ASSERT_EQ(box.Bmp.size(), 10u);
    EXPECT_EQ(box.Bmp[0].size(), QSize(70, 70));
    EXPECT_FALSE(box.Busy());

    box.Show("Ucitavanje postavki ...");
    EXPECT_TRUE(box.Busy());
    EXPECT_TRUE(box.isVisible());
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_EQ(box.Info->text(), QStringLiteral("Ucitavanje postavki ..."));

    // The count is compared with its value at this moment and not with zero, because the thread
    // has been running since Show and may already have drawn.
    const int before = box.framesDrawn();
    EXPECT_TRUE(busyUntil([&] { return box.framesDrawn() - before >= 3; }))
        << "the thread steps the frames without the event loop";

    const int beforeHide = box.framesDrawn();
    box.Hide();
    // One more frame is allowed, as the thread may be in the middle of drawing when Hide asks it
    // to stop.
    EXPECT_LE(box.framesDrawn() - beforeHide, 1) << "Hide waits only for the current frame";
    EXPECT_FALSE(box.Busy());
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(owner.isEnabled());

    // Read after Hide has returned. A thread still alive would raise the count during the sleep
    // that follows.
    const int stopped = box.framesDrawn();
    busyFor(std::chrono::milliseconds(250));
    EXPECT_EQ(box.framesDrawn(), stopped) << "the thread has ended";
    box.Hide(); // hidden: nothing happens
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(GuiBusyBox, IsCentredOverItsOwner)
{
    TBusyBox box(&owner);
    box.Create();
    box.Show("x");
    EXPECT_EQ(box.frameGeometry().size(), QSize(340, 140));
    // (800 - 340) / 2 and (600 - 140) / 2 from the owner's corner.
    EXPECT_EQ(bottomLeftPos(&box), bottomLeftPos(&owner) + QPoint(230, 230));
    EXPECT_EQ(bottomLeftPos(box.Info), QPoint(96, 34));
    box.Destroy();
}

TEST_F(GuiBusyBox, SecondShowOnlyChangesTheText)
{
    TBusyBox box(&owner);
    box.Create();
    box.Show("Ucitavanje postavki ...");
    const QPoint pos = box.pos();
    // Moves the owner by 40 pixels each way, so that a second placement would give the box another
    // position and be noticed.
    owner.move(owner.pos() + QPoint(40, 40));

    box.Show("Ucitavanje reona ...");
    EXPECT_EQ(box.Info->text(), QStringLiteral("Ucitavanje reona ..."));
    EXPECT_EQ(box.pos(), pos) << "not placed again";
    box.Show(); // no text: the text stays
    EXPECT_EQ(box.Info->text(), QStringLiteral("Ucitavanje reona ..."));
    box.Hide();
}

TEST_F(GuiBusyBox, ShowAndHideAgainStartANewThreadEachTime)
{
    TBusyBox box(&owner);
    box.Create();
    for (int round = 0; round < 2; ++round) {
        // Taken anew in each round, so the frames of the first round cannot satisfy the check of
        // the second. The second round passes only if Show starts drawing again after a Hide.
        const int before = box.framesDrawn();
        box.Show("x");
        EXPECT_TRUE(busyUntil([&] { return box.framesDrawn() > before; })) << "round " << round;
        box.Hide();
        EXPECT_GT(box.framesDrawn(), before) << "round " << round;
    }
}

TEST_F(GuiBusyBox, HideWakesTheThreadFromItsPause)
{
    TBusyBox box(&owner);
    box.Create();
    // Set before Show, so the thread's first pause already lasts an hour. A Hide that merely set a
    // flag and waited for the thread would hang the test here.
    box.FramePause = std::chrono::hours(1);
    box.Show("x");
    // Waits for the first frame, so that the thread has got past its start and is at or near the
    // long pause when Hide is called.
    ASSERT_TRUE(busyUntil([&] { return box.framesDrawn() > 0; }));
    box.Hide(); // would wait an hour for the next frame
    EXPECT_FALSE(box.Busy());
}

TEST_F(GuiBusyBox, DestroyOfAShownBoxHidesItAndEnablesTheOwner)
{
    TBusyBox box(&owner);
    box.Create();
    box.Show("x");
    // Called without Hide before it: Destroy has to end the thread and enable the owner itself,
    // and it also empties Bmp.
    box.Destroy();
    EXPECT_FALSE(box.Busy());
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_TRUE(box.Bmp.empty());
}

TEST_F(GuiBusyBox, OwnerDisabledBeforeShowIsEnabledAfterHide)
{
    // Hide enables the owner whatever its state was before Show. A caller that wants the owner to
    // stay disabled must disable it again after Hide.
    owner.setEnabled(false);
    TBusyBox box(&owner);
    box.Create();
    box.Show("x");
    box.Hide();
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(GuiBusyBox, WithoutOwnerNothingIsDisabled)
{
    TBusyBox box;
    box.Create();
    box.Show("x");
    EXPECT_TRUE(box.Busy());
    // The fixture's window was not given to this box, so its state must not change either during
    // Show or after Hide.
    EXPECT_TRUE(owner.isEnabled());
    busyFor(std::chrono::milliseconds(150));
    box.Hide();
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(GuiBusyBox, OwnerGoneWhileShown)
{
    auto *gone = new QWidget;
    gone->show();
    // The box lives on the stack and outlives its owner here, so it must not be a Qt child of the
    // owner: deleting the owner would then delete the box as well.
    TBusyBox box(gone);
    box.Create();
    box.Show("x");
    delete gone;
    box.Hide(); // passes over the missing owner
    EXPECT_FALSE(box.Busy());
}
