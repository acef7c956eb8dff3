#pragma once

// Placing windows and controls: centring, positions in an ancestor's coordinates,
// finding a child by class name, and anchoring the controls of a resizable form to its
// edges. Positions are bottom-left, y growing upward, in pixels, as the screens give
// them. The functions work on PlacedWindow, so that the GUI layer adapts its widgets
// and tests use fakes.

#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

struct PixelPoint
{
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPoint &, const PixelPoint &) = default;
};

struct PixelSize
{
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize &, const PixelSize &) = default;
};

// A rectangle by its corners {x1, y1, x2, y2}.
struct PixelRect
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    friend bool operator==(const PixelRect &, const PixelRect &) = default;
};

// A window or control as placement sees it.
class PlacedWindow
{
public:
    virtual ~PlacedWindow();

    // The child windows, in the platform's order.
    virtual std::vector<PlacedWindow *> ChildList() const = 0;
    // The platform's class name; a form's drawing area is "XbpIWindow".
    virtual std::string ClassName() const = 0;
    // nullptr for a window without one.
    virtual PlacedWindow *Parent() const = 0;
    virtual PlacedWindow *Owner() const = 0;
    // Relative to the parent.
    virtual PixelPoint CurrentPos() const = 0;
    virtual PixelSize CurrentSize() const = 0;
    virtual void SetPos(PixelPoint pos) = 0;
    virtual void SetSize(PixelSize size) = 0;
    // Repaints that rectangle of the window.
    virtual void InvalidateRect(PixelRect rect) = 0;
    // The platform's centring of a window within its parent.
    virtual void CenterInParent() = 0;
};

// The class name of every form's drawing area.
inline constexpr std::string_view DrawingAreaClass = "XbpIWindow";

// Centres the window within its parent by the platform's centring.
void CENTERTOPARENT(PlacedWindow *window);

// Moves the window (one SetPos) so that it stands centred over its owner:
// owner's position + (owner's size - window's size) / 2, the fraction dropped toward zero.
void CENTERTOOWNER(PlacedWindow *window);

// The position that centres a box of `size` in one of `reference` (negative when the
// box is larger), the fraction dropped toward zero.
PixelPoint CENTERPOS(PixelSize size, PixelSize reference);

// The sum of the positions of the control and of its ancestors, up to but not including
// `stop`: with the desktop as stop, the control's position on the screen. A stop that is
// no ancestor sums up to the topmost window.
PixelPoint ABSPOS(const PlacedWindow *control, const PlacedWindow *stop);

// The first child whose class name begins with `className`, without regard to ASCII case
// (so "" matches the first child); nullptr when none does.
PlacedWindow *APIFINDCHILD(const PlacedWindow *parent, std::string_view className);

// How a control follows its parent's size, per axis: "XF"/"YF" keep position (or size),
// "XR"/"YR" move (or grow) by the parent's change, any other text scales by the parent's
// new size over its size when the table was prepared.
struct AnchorModes
{
    std::string horizontal;
    std::string vertical;
};

// One anchored control as the form lists it.
struct AnchorEntry
{
    PlacedWindow *control = nullptr;
    AnchorModes positionModes;
    AnchorModes sizeModes;
};

// A control and the layout it had when the table was prepared.
struct AnchoredControl
{
    PlacedWindow *control = nullptr;
    PixelSize parentSize;
    PixelPoint pos;
    PixelSize size;
    AnchorModes positionModes;
    AnchorModes sizeModes;
};

// The anchored children of one parent.
struct AnchorGroup
{
    PlacedWindow *parent = nullptr;
    std::vector<AnchoredControl> children;
};

// A form's member Anchor: the form fills `entries`; ANCHORING turns them into `groups`,
// parents nearer the drawing area first, and ONRESIZE works from `groups`.
struct AnchorTable
{
    std::vector<AnchorEntry> entries;
    std::vector<AnchorGroup> groups;
};

// Records every listed control's layout, once, after the form and its controls exist.
// The entries are consumed; a table without entries is left as it is. A control without
// a parent is left out.
void ANCHORING(AnchorTable &anchor);

// Moves and sizes every anchored control for its parent's current size, then repaints
// each parent. Resizing back to the prepared size restores the prepared layout exactly.
void ONRESIZE(const AnchorTable &anchor);

} // namespace kelvora
