#include "core/placement.h"

#include "dravlink/value.h"

#include <algorithm>
#include <cmath>

namespace kelvora {

namespace {

// Parent walks stop here, so that a cycle made by mistake cannot hang the program.
constexpr int MaxDepth = 1000;

// Steps from the control up to the drawing area (or to the top, for a control outside
// a form's drawing area).
int depthOf(const PlacedWindow *control)
{
    int depth = 0;
    const PlacedWindow *window = control;
    while (window && window->ClassName() != DrawingAreaClass && depth < MaxDepth) {
        window = window->Parent();
        ++depth;
    }
    return depth;
}

// One coordinate or extent for the parent's new extent: the fixed mode keeps it, the
// relative mode follows the change, any other mode scales it (rounded to whole pixels).
// A parent that had no extent gives nothing to scale by, so the value is kept.
int follow(const std::string &mode, const char *fixed, const char *relative, int recorded,
           int oldParent, int newParent)
{
    if (mode == fixed)
        return recorded;
    if (mode == relative)
        return newParent - oldParent + recorded;
    if (oldParent == 0)
        return recorded;
    return static_cast<int>(std::lround(static_cast<double>(recorded) * newParent / oldParent));
}

} // namespace

PlacedWindow::~PlacedWindow() = default;

void CENTERTOPARENT(PlacedWindow *window)
{
    if (window)
        window->CenterInParent();
}

void CENTERTOOWNER(PlacedWindow *window)
{
    if (!window || !window->Owner())
        return;
    const PixelSize size = window->CurrentSize();
    const PlacedWindow *owner = window->Owner();
    const PixelPoint ownerPos = owner->CurrentPos();
    const PixelSize ownerSize = owner->CurrentSize();
    window->SetPos({ownerPos.x + (ownerSize.width - size.width) / 2,
                    ownerPos.y + (ownerSize.height - size.height) / 2});
}

PixelPoint CENTERPOS(PixelSize size, PixelSize reference)
{
    // Integer division drops the fraction toward zero, as asked.
    return {(reference.width - size.width) / 2, (reference.height - size.height) / 2};
}

PixelPoint ABSPOS(const PlacedWindow *control, const PlacedWindow *stop)
{
    PixelPoint sum;
    int steps = 0;
    for (const PlacedWindow *window = control; window && window != stop && steps < MaxDepth;
         window = window->Parent(), ++steps) {
        const PixelPoint pos = window->CurrentPos();
        sum.x += pos.x;
        sum.y += pos.y;
    }
    return sum;
}

PlacedWindow *APIFINDCHILD(const PlacedWindow *parent, std::string_view className)
{
    if (!parent)
        return nullptr;
    for (PlacedWindow *child : parent->ChildList()) {
        if (!child)
            continue;
        const std::string name = child->ClassName();
        if (name.size() >= className.size()
            && dravlink::sameName(std::string_view(name).substr(0, className.size()), className))
            return child;
    }
    return nullptr;
}

void ANCHORING(AnchorTable &anchor)
{
    if (anchor.entries.empty())
        return;
    std::vector<std::pair<int, const AnchorEntry *>> byDepth;
    byDepth.reserve(anchor.entries.size());
    for (const AnchorEntry &entry : anchor.entries)
        if (entry.control)
            byDepth.emplace_back(depthOf(entry.control), &entry);
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    std::vector<AnchorGroup> groups;
    for (const auto &[depth, entry] : byDepth) {
        PlacedWindow *parent = entry->control->Parent();
        if (!parent)
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [parent](const AnchorGroup &g) { return g.parent == parent; });
        if (group == groups.end()) {
            groups.push_back(AnchorGroup{parent, {}});
            group = groups.end() - 1;
        }
        group->children.push_back(AnchoredControl{entry->control, parent->CurrentSize(),
                                                  entry->control->CurrentPos(),
                                                  entry->control->CurrentSize(),
                                                  entry->positionModes, entry->sizeModes});
    }
    anchor.groups = std::move(groups);
    anchor.entries.clear();
}

void ONRESIZE(const AnchorTable &anchor)
{
    for (const AnchorGroup &group : anchor.groups) {
        const PixelSize now = group.parent->CurrentSize();
        for (const AnchoredControl &child : group.children) {
            const PixelSize was = child.parentSize;
            const PixelPoint pos{
                follow(child.positionModes.horizontal, "XF", "XR", child.pos.x, was.width, now.width),
                follow(child.positionModes.vertical, "YF", "YR", child.pos.y, was.height, now.height)};
            const PixelSize size{
                follow(child.sizeModes.horizontal, "XF", "XR", child.size.width, was.width, now.width),
                follow(child.sizeModes.vertical, "YF", "YR", child.size.height, was.height, now.height)};
            child.control->SetPos(pos);
            child.control->SetSize(size);
        }
        group.parent->InvalidateRect({1, 1, now.width, now.height});
    }
}

} // namespace kelvora
