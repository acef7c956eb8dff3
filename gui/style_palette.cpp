#include "gui/style_palette.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace kelvora::gui {

void shareStylePalette(QWidget *widget)
{
    // Every colour of every group set: the widget then takes the palette as it is,
    // instead of a copy resolved against its parent's.
    QPalette wanted = widget->palette();
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = static_cast<QPalette::ColorGroup>(g);
            const auto role = static_cast<QPalette::ColorRole>(r);
            wanted.setBrush(group, role, wanted.brush(group, role));
        }
    }
    // A program has a few colour schemes; an unexpected many are not kept.
    static std::vector<QPalette> shared;
    constexpr size_t MostShared = 32;
    const auto same = std::find(shared.begin(), shared.end(), wanted);
    if (same != shared.end())
        widget->setPalette(*same);
    else if (shared.size() < MostShared)
        widget->setPalette(shared.emplace_back(wanted));
    else
        widget->setPalette(wanted);
}

} // namespace kelvora::gui
