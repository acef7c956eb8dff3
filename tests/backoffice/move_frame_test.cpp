#include "backoffice/move_frame.h"

#include <gtest/gtest.h>

namespace kelvora {
namespace {

TEST(MoveFrame, StepTruncatesTowardZero)
{
    const std::pair<int, int> cases[] = {{0, 0},   {7, 0},   {-7, 0},   {8, 8},  {15, 8},
                                         {-8, -8}, {-15, -8}, {16, 16}, {23, 16}, {-9, -8}};
    for (const auto &[offset, step] : cases)
        EXPECT_EQ(trackerStep(offset), step) << offset;
}

TEST(MoveFrame, HandlesLieInsideTheFrame)
{
    const FrameBox frame{{100, 50}, {96, 40}};
    EXPECT_EQ(trackerHandlePos("TL", frame), QPoint(100, 82));
    EXPECT_EQ(trackerHandlePos("TM", frame), QPoint(144, 82));
    EXPECT_EQ(trackerHandlePos("TR", frame), QPoint(188, 82));
    EXPECT_EQ(trackerHandlePos("ML", frame), QPoint(100, 66));
    EXPECT_EQ(trackerHandlePos("MR", frame), QPoint(188, 66));
    EXPECT_EQ(trackerHandlePos("BL", frame), QPoint(100, 50));
    EXPECT_EQ(trackerHandlePos("BM", frame), QPoint(144, 50));
    EXPECT_EQ(trackerHandlePos("BR", frame), QPoint(188, 50));
    // Odd (w - 8): the middle handle rounds down.
    EXPECT_EQ(trackerHandlePos("BM", FrameBox{{0, 0}, {41, 41}}), QPoint(16, 0));
}

TEST(MoveFrame, DragStepPerHandle)
{
    struct Case
    {
        const char *code;
        FrameBox frame;
        QPoint offset;
        FrameBox expected;
    };
    const FrameBox f{{100, 100}, {96, 40}};
    const Case cases[] = {
        // No motion, or motion below one step.
        {"TL", f, {0, 0}, f},
        {"BR", f, {7, -7}, f},
        // TR 20 right, 5 up: 16 wider, nothing else.
        {"TR", f, {20, 5}, {{100, 100}, {112, 40}}},
        // BL 9 left, 9 down: moved by {-8, -8}, 8 wider and higher; top right stays.
        {"BL", f, {-9, -9}, {{92, 92}, {104, 48}}},
        // TM sideways and ML up and down change nothing.
        {"TM", f, {40, 0}, f},
        {"ML", f, {0, 40}, f},
        {"TM", f, {0, 8}, {{100, 100}, {96, 48}}},
        {"ML", f, {8, 0}, {{108, 100}, {88, 40}}},
        {"BM", f, {0, 8}, {{100, 108}, {96, 32}}},
        {"BR", f, {8, -8}, {{100, 92}, {104, 48}}},
        {"MR", f, {-16, 0}, {{100, 100}, {80, 40}}},
        // 32 itself is allowed; one step further is dropped.
        {"MR", FrameBox{{0, 0}, {40, 40}}, {-8, 0}, {{0, 0}, {32, 40}}},
        {"MR", FrameBox{{0, 0}, {32, 40}}, {-8, 0}, {{0, 0}, {32, 40}}},
        // TL right and up: the width would fall under 32, so x and w stay; h grows.
        {"TL", FrameBox{{0, 0}, {40, 40}}, {16, 8}, {{0, 0}, {40, 48}}},
        // BL: only the height is dropped, the horizontal part stays.
        {"BL", FrameBox{{0, 0}, {40, 40}}, {-8, 16}, {{-8, 0}, {48, 40}}},
        // A frame narrower than 32 grows only by a step that reaches 32 at once.
        {"MR", FrameBox{{0, 0}, {20, 40}}, {8, 0}, {{0, 0}, {20, 40}}},
        {"MR", FrameBox{{0, 0}, {20, 40}}, {16, 0}, {{0, 0}, {36, 40}}},
        // Nothing keeps the frame inside its parent.
        {"BL", FrameBox{{0, 0}, {40, 40}}, {-16, -16}, {{-16, -16}, {56, 56}}},
    };
    for (const Case &c : cases) {
        const FrameBox got = trackerDrag(c.code, c.frame, c.offset);
        EXPECT_EQ(got.pos, c.expected.pos) << c.code << " " << c.offset.x() << "," << c.offset.y();
        EXPECT_EQ(got.size, c.expected.size) << c.code << " " << c.offset.x() << "," << c.offset.y();
    }
}

TEST(MoveFrame, ControlFillsFrameLessBorder)
{
    EXPECT_EQ(trackerInner({96, 40}), (FrameBox{{8, 8}, {80, 24}}));
    EXPECT_EQ(trackerInner({32, 32}), (FrameBox{{8, 8}, {16, 16}}));
}

} // namespace
} // namespace kelvora
