#include "core/placement.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kelvora;

namespace {

// A window of a fake GUI: a parent, an owner, a position, a size and children.
class FakeWindow : public PlacedWindow
{
public:
    FakeWindow(std::string className, FakeWindow *parent, PixelPoint pos, PixelSize size)
        : m_className(std::move(className)), m_parent(parent), m_pos(pos), m_size(size)
    {
        if (parent)
            parent->m_children.push_back(this);
    }

    std::vector<PlacedWindow *> ChildList() const override { return m_children; }
    std::string ClassName() const override { return m_className; }
    PlacedWindow *Parent() const override { return m_parent; }
    PlacedWindow *Owner() const override { return m_owner; }
    PixelPoint CurrentPos() const override { return m_pos; }
    PixelSize CurrentSize() const override { return m_size; }
    void SetPos(PixelPoint pos) override
    {
        m_pos = pos;
        ++setPosCalls;
    }
    void SetSize(PixelSize size) override { m_size = size; }
    void InvalidateRect(PixelRect rect) override { invalidated.push_back(rect); }
    void CenterInParent() override { ++centred; }

    void setOwner(FakeWindow *owner) { m_owner = owner; }

    std::vector<PixelRect> invalidated;
    int centred = 0;
    int setPosCalls = 0;

private:
    std::string m_className;
    FakeWindow *m_parent;
    FakeWindow *m_owner = nullptr;
    PixelPoint m_pos;
    PixelSize m_size;
    std::vector<PlacedWindow *> m_children;
};

// A form: its frame and the drawing area inside it.
struct Form
{
    FakeWindow frame{"XbpDialog", nullptr, {0, 0}, {820, 640}};
    FakeWindow area{"XbpIWindow", &frame, {0, 0}, {800, 600}};

    void resize(int width, int height) { area.SetSize({width, height}); }
};

AnchorEntry anchored(FakeWindow &control, const char *x, const char *y, const char *w, const char *h)
{
    return AnchorEntry{&control, {x, y}, {w, h}};
}

} // namespace

TEST(Centring, CenterPosToOwnerAndToParent)
{
    EXPECT_EQ(CENTERPOS({100, 50}, {300, 151}), (PixelPoint{100, 50}));
    EXPECT_EQ(CENTERPOS({301, 52}, {100, 50}), (PixelPoint{-100, -1}));

    FakeWindow desktop("XbpIWindow", nullptr, {0, 0}, {1024, 768});
    FakeWindow owner("XbpDialog", &desktop, {100, 200}, {400, 301});
    FakeWindow box("XbpDialog", &desktop, {0, 0}, {201, 100});
    box.setOwner(&owner);
    CENTERTOOWNER(&box);
    EXPECT_EQ(box.CurrentPos(), (PixelPoint{199, 300}));
    EXPECT_EQ(box.setPosCalls, 1);
    // A window larger than its owner stands out on both sides; the half is dropped toward zero.
    box.SetSize({500, 400});
    CENTERTOOWNER(&box);
    EXPECT_EQ(box.CurrentPos(), (PixelPoint{50, 151})); // -49.5 drops to -49

    FakeWindow lonely("XbpDialog", &desktop, {5, 5}, {10, 10});
    CENTERTOOWNER(&lonely);
    EXPECT_EQ(lonely.CurrentPos(), (PixelPoint{5, 5}));
    CENTERTOPARENT(&lonely);
    EXPECT_EQ(lonely.centred, 1);
}

TEST(Placement, AbsPosAndFindChild)
{
    Form form;
    FakeWindow panel("XbpStatic", &form.area, {5, 5}, {200, 100});
    FakeWindow button("XbpPushButton", &panel, {10, 20}, {50, 20});
    EXPECT_EQ(ABSPOS(&button, &form.area), (PixelPoint{15, 25}));
    EXPECT_EQ(ABSPOS(&button, &panel), (PixelPoint{10, 20}));
    // The desktop (here: no window) as stop sums up to the top.
    EXPECT_EQ(ABSPOS(&button, nullptr), (PixelPoint{15, 25}));

    FakeWindow heading("XbpCellGroup", &form.area, {0, 0}, {10, 10});
    FakeWindow mark("XbpStatic", &heading, {0, 0}, {5, 5});
    FakeWindow other("XbpStaticEx", &heading, {0, 0}, {5, 5});
    EXPECT_EQ(APIFINDCHILD(&heading, "XbpStatic"), &mark);
    EXPECT_EQ(APIFINDCHILD(&heading, "xbpstatic"), &mark);
    EXPECT_EQ(APIFINDCHILD(&heading, "XbpStaticE"), &other);
    EXPECT_EQ(APIFINDCHILD(&heading, ""), &mark);
    EXPECT_EQ(APIFINDCHILD(&heading, "XbpPushButton"), nullptr);
    EXPECT_EQ(APIFINDCHILD(&heading, "XbpStaticExtra"), nullptr);
    EXPECT_EQ(APIFINDCHILD(&button, "XbpStatic"), nullptr);
}

TEST(Anchoring, ModesFollowTheDrawingArea)
{
    Form form;
    FakeWindow name("XbpStatic", &form.area, {700, 560}, {90, 30});
    FakeWindow list("XbpListBox", &form.area, {10, 10}, {300, 500});
    FakeWindow logo("XbpStatic", &form.area, {10, 550}, {80, 40});
    FakeWindow scaled("XbpStatic", &form.area, {200, 300}, {100, 60});

    AnchorTable anchor;
    anchor.entries = {
        anchored(name, "XR", "YR", "XF", "YF"),
        anchored(list, "XF", "YF", "XR", "YR"),
        anchored(logo, "XF", "YF", "XF", "YF"),
        anchored(scaled, "XC", "YC", "XC", "YC"),
    };
    ANCHORING(anchor);
    EXPECT_TRUE(anchor.entries.empty());
    ASSERT_EQ(anchor.groups.size(), 1u);
    EXPECT_EQ(anchor.groups[0].parent, &form.area);
    ASSERT_EQ(anchor.groups[0].children.size(), 4u);

    form.resize(900, 650);
    ONRESIZE(anchor);
    EXPECT_EQ(name.CurrentPos(), (PixelPoint{800, 610}));
    EXPECT_EQ(name.CurrentSize(), (PixelSize{90, 30}));
    EXPECT_EQ(list.CurrentPos(), (PixelPoint{10, 10}));
    EXPECT_EQ(list.CurrentSize(), (PixelSize{400, 550}));
    EXPECT_EQ(logo.CurrentPos(), (PixelPoint{10, 550}));
    EXPECT_EQ(logo.CurrentSize(), (PixelSize{80, 40}));
    EXPECT_EQ(scaled.CurrentPos(), (PixelPoint{225, 325}));
    EXPECT_EQ(scaled.CurrentSize(), (PixelSize{113, 65}));
    ASSERT_EQ(form.area.invalidated.size(), 1u);
    EXPECT_EQ(form.area.invalidated[0], (PixelRect{1, 1, 900, 650}));

    // Every resize works from the prepared layout, so going back restores it exactly.
    form.resize(333, 517);
    ONRESIZE(anchor);
    form.resize(800, 600);
    ONRESIZE(anchor);
    EXPECT_EQ(name.CurrentPos(), (PixelPoint{700, 560}));
    EXPECT_EQ(list.CurrentSize(), (PixelSize{300, 500}));
    EXPECT_EQ(scaled.CurrentPos(), (PixelPoint{200, 300}));
    EXPECT_EQ(scaled.CurrentSize(), (PixelSize{100, 60}));

    // A prepared table is not prepared again.
    ANCHORING(anchor);
    EXPECT_EQ(anchor.groups.size(), 1u);
}

TEST(Anchoring, ContainersRunBeforeTheirChildren)
{
    Form form;
    FakeWindow panel("XbpStatic", &form.area, {10, 10}, {400, 300});
    FakeWindow inner("XbpPushButton", &panel, {300, 250}, {80, 40});
    FakeWindow tab("XbpTabPage", &panel, {0, 0}, {400, 240});

    AnchorTable anchor;
    // Listed inner first: the order of the groups comes from the depth, not the list.
    anchor.entries = {
        anchored(inner, "XR", "YR", "XF", "YF"),
        anchored(tab, "XF", "YF", "XR", "YR"),
        anchored(panel, "XF", "YF", "XR", "YR"),
    };
    ANCHORING(anchor);
    ASSERT_EQ(anchor.groups.size(), 2u);
    EXPECT_EQ(anchor.groups[0].parent, &form.area);
    EXPECT_EQ(anchor.groups[1].parent, &panel);
    ASSERT_EQ(anchor.groups[1].children.size(), 2u);
    EXPECT_EQ(anchor.groups[1].children[0].control, &inner);
    EXPECT_EQ(anchor.groups[1].children[0].parentSize, (PixelSize{400, 300}));

    form.resize(900, 700);
    ONRESIZE(anchor);
    EXPECT_EQ(panel.CurrentSize(), (PixelSize{500, 400}));
    // The inner button follows the panel's new size, not its old one.
    EXPECT_EQ(inner.CurrentPos(), (PixelPoint{400, 350}));
    EXPECT_EQ(tab.CurrentSize(), (PixelSize{500, 340}));
    EXPECT_EQ(panel.invalidated.size(), 1u);
    EXPECT_EQ(panel.invalidated[0], (PixelRect{1, 1, 500, 400}));
}

TEST(Anchoring, ParentWithoutSizeKeepsProportionalControls)
{
    Form form;
    FakeWindow panel("XbpStatic", &form.area, {0, 0}, {0, 0});
    FakeWindow inner("XbpStatic", &panel, {10, 10}, {20, 20});
    AnchorTable anchor;
    anchor.entries = {anchored(inner, "XC", "YC", "XC", "YC")};
    ANCHORING(anchor);
    panel.SetSize({100, 100});
    ONRESIZE(anchor);
    EXPECT_EQ(inner.CurrentPos(), (PixelPoint{10, 10}));
    EXPECT_EQ(inner.CurrentSize(), (PixelSize{20, 20}));
}
