/*
 * Checks how Qt widgets look to placement routines that measure from the lower-left corner of the
 * parent, where Qt measures from the upper-left. placedWindow wraps a widget and placedDrawingArea
 * the inside of a form, and the routines work on those wrappers. PlacedForm gives two of the tests
 * the same form, panel, field and label. Anchoring takes two calls in order: ANCHORING at the
 * starting size, then ONRESIZE after a resize.
 */
#include "gui_harness.h"

#include "gui/edit_string.h"
#include "gui/frames.h"
#include "gui/geometry.h"
#include "gui/modal_form.h"
#include "gui/placement_qt.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::gui;

namespace {

// A form of 300 x 200 with a panel at {5, 5} and a field at {10, 20} in it.
struct PlacedForm
{
    // The form owns the controls as Qt children, the field by way of the panel, so the raw
    // pointers last as long as the struct and are not deleted here.
    ModalForm form;
    TBoxRaised *panel;
    TEditString *field;
    QLabel *label;

    PlacedForm()
    {
        form.resize(300, 200);
        panel = new TBoxRaised(&form, QPoint(5, 5), QSize(200, 100));
        field = new TEditString(panel, QPoint(10, 20), QSize(100, 22));
        label = new QLabel(QStringLiteral("Konobar"), &form);
        setBottomLeftGeometry(label, QPoint(240, 170), QSize(50, 20));
        form.Create();
    }
};

PixelPoint pos(QWidget *w)
{
    return placedWindow(w)->CurrentPos();
}

PixelSize size(QWidget *w)
{
    return placedWindow(w)->CurrentSize();
}

} // namespace

TEST(GuiPlacementQt, WindowsAsPlacementSeesThem)
{
    PlacedForm f;
    PlacedWindow *area = placedDrawingArea(&f.form);
    EXPECT_EQ(area->ClassName(), "XbpIWindow");
    EXPECT_EQ(area->Parent(), placedWindow(&f.form));
    EXPECT_EQ(placedWindow(&f.form)->Parent(), placedDesktop());
    EXPECT_EQ(placedWindow(f.panel)->Parent(), area);
    EXPECT_EQ(placedWindow(f.field)->ClassName(), "TEditString");
    EXPECT_EQ(placedWindow(f.label)->ClassName(), "XbpStatic");
    EXPECT_EQ(placedWindow(&f.form)->ClassName(), "ModalForm");
    EXPECT_EQ(placedWidget(placedWindow(f.field)), f.field);
    EXPECT_EQ(area->CurrentSize(), (PixelSize{300, 200}));

    EXPECT_EQ(ABSPOS(placedWindow(f.field), area), (PixelPoint{15, 25}));
    EXPECT_EQ(ABSPOS(placedWindow(f.field), placedWindow(f.panel)), (PixelPoint{10, 20}));

    // The class name is matched without regard to case, and a class that no child has gives
    // nullptr.
    EXPECT_EQ(APIFINDCHILD(area, "xbpstatic"), placedWindow(f.label));
    EXPECT_EQ(APIFINDCHILD(area, "tbox"), placedWindow(f.panel));
    EXPECT_EQ(APIFINDCHILD(placedWindow(f.panel), "tEditString"), placedWindow(f.field));
    EXPECT_EQ(APIFINDCHILD(area, "XbpBrowse"), nullptr);
}

TEST(GuiPlacementQt, AnchoredControlsFollowTheForm)
{
    PlacedForm f;
    AnchorTable anchor;
    // The first pair governs the position and the second the size; R follows the parent's growth
    // and F stays fixed. The label therefore moves, the panel stretches, and the field moves up
    // and widens.
    anchor.entries = {
        {placedWindow(f.label), {"XR", "YR"}, {"XF", "YF"}},
        {placedWindow(f.panel), {"XF", "YF"}, {"XR", "YR"}},
        {placedWindow(f.field), {"XF", "YR"}, {"XR", "YF"}},
    };
    ANCHORING(anchor);
    // The label and the panel share the drawing area as parent and the field has the panel, hence
    // two groups.
    ASSERT_EQ(anchor.groups.size(), 2u);

    f.form.resize(400, 250);
    ONRESIZE(anchor);
    // The form grew by 100 x 50, so the label goes from {240, 170} to {340, 220}.
    EXPECT_EQ(pos(f.label), (PixelPoint{340, 220}));
    EXPECT_EQ(size(f.label), (PixelSize{50, 20}));
    EXPECT_EQ(pos(f.panel), (PixelPoint{5, 5}));
    EXPECT_EQ(size(f.panel), (PixelSize{300, 150}));
    // Inside the panel, from the panel's new size.
    EXPECT_EQ(pos(f.field), (PixelPoint{10, 70}));
    EXPECT_EQ(size(f.field), (PixelSize{200, 22}));

    f.form.resize(300, 200);
    ONRESIZE(anchor);
    EXPECT_EQ(pos(f.label), (PixelPoint{240, 170}));
    EXPECT_EQ(size(f.panel), (PixelSize{200, 100}));
    EXPECT_EQ(pos(f.field), (PixelPoint{10, 20}));
    EXPECT_EQ(f.field->geometry(), QRect(10, 100 - 20 - 22, 100, 22));
}

TEST(GuiPlacementQt, CentringOverTheOwner)
{
    QWidget owner;
    owner.setGeometry(100, 100, 400, 300);
    ModalForm form(&owner);
    form.resize(200, 100);
    CENTERTOOWNER(placedWindow(&form));
    EXPECT_EQ(form.frameGeometry().center(), owner.frameGeometry().center());

    QWidget parent;
    parent.resize(300, 151);
    auto *child = new QLabel(&parent);
    child->resize(100, 50);
    CENTERTOPARENT(placedWindow(child));
    // (300 - 100) / 2 is 100, and (151 - 50) / 2 is 50.5, which is cut to 50.
    EXPECT_EQ(pos(child), (PixelPoint{100, 50}));
}
