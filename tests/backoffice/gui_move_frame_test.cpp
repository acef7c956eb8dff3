// The move-and-resize frame as a widget: its handles, the control it wraps and
// the mouse as the handles receive it (y growing upwards).

#include "backoffice/move_frame.h"
#include "gui/geometry.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace kelvora;

namespace {

// A parent with a button wrapped as the floor plan editor wraps a table.
struct Wrapped
{
    QWidget parent;
    QPointer<QPushButton> button;
    TTracker *frame = nullptr;

    Wrapped()
    {
        parent.resize(512, 384);
        parent.show();
        button = new QPushButton(&parent);
        gui::setBottomLeftGeometry(button, {100, 100}, {80, 24});
        frame = new TTracker(&parent, {92, 92}, {96, 40});
        frame->Create();
        button->setParent(frame);
        gui::moveBottomLeft(button, {8, 8});
        button->show();
    }
};

void send(QWidget *target, QEvent::Type type, QPoint qtPos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(qtPos), target->mapToGlobal(QPointF(qtPos)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST(GuiMoveFrame, HandlesFollowTheFrameAndLieInFront)
{
    Wrapped w;
    EXPECT_EQ(w.frame->control(), w.button.data());
    for (std::string_view code : TrackerHandleCodes) {
        QWidget *h = w.frame->handle(code);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->parentWidget(), &w.parent);
        EXPECT_EQ(gui::bottomLeftPos(h), trackerHandlePos(code, w.frame->box())) << code;
        EXPECT_EQ(h->size(), QSize(8, 8));
    }
    auto *other = new QWidget(&w.parent);
    other->show();
    gui::moveBottomLeft(w.frame, {200, 50});
    EXPECT_EQ(gui::bottomLeftPos(w.frame->handle("TR")), QPoint(288, 82));
    // The frame before the other control, the handles before the frame.
    const auto order = w.parent.children();
    EXPECT_GT(order.indexOf(w.frame), order.indexOf(other));
    EXPECT_GT(order.indexOf(w.frame->handle("BR")), order.indexOf(w.frame));
}

TEST(GuiMoveFrame, MouseDragOnAHandleResizesFrameAndControl)
{
    Wrapped w;
    QWidget *tm = w.frame->handle("TM");
    // Qt's y grows downwards: 9 pixels up on screen is 9 up for the frame.
    send(tm, QEvent::MouseButtonPress, {4, 6}, Qt::LeftButton);
    ASSERT_TRUE(w.frame->RefPos.has_value());
    EXPECT_EQ(*w.frame->RefPos, QPoint(4, 1));
    send(tm, QEvent::MouseMove, {4, -3}, Qt::LeftButton);
    EXPECT_EQ(w.frame->box(), (FrameBox{{92, 92}, {96, 48}}));
    EXPECT_EQ(gui::bottomLeftPos(w.button), QPoint(8, 8));
    EXPECT_EQ(w.button->size(), QSize(80, 32));
    EXPECT_EQ(gui::bottomLeftPos(tm), QPoint(136, 132));
    send(tm, QEvent::MouseButtonRelease, {4, -3}, Qt::NoButton);
    EXPECT_FALSE(w.frame->RefPos.has_value());

    // Motion without a drag does nothing.
    send(tm, QEvent::MouseMove, {4, -40}, Qt::NoButton);
    EXPECT_EQ(w.frame->box().size, QSize(96, 48));
}

TEST(GuiMoveFrame, DestroyTakesTheControlStillInside)
{
    Wrapped kept;
    QPointer<QWidget> handle = kept.frame->handle("BL");
    kept.button->setParent(&kept.parent);
    kept.frame->Destroy();
    EXPECT_FALSE(kept.button.isNull());
    EXPECT_TRUE(handle.isNull());

    Wrapped gone;
    gone.frame->Destroy();
    EXPECT_TRUE(gone.button.isNull());
}
