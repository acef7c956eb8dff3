#include "gui/style_palette.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPushButton>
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

SharedButtonPalettes::SharedButtonPalettes()
{
    qApp->installEventFilter(this);
}

SharedButtonPalettes::~SharedButtonPalettes()
{
    qApp->removeEventFilter(this);
}

bool SharedButtonPalettes::eventFilter(QObject *watched, QEvent *event)
{
    // Before the first paint: the colours the screen gave are all set by then.
    if (event->type() == QEvent::Show) {
        if (auto *button = qobject_cast<QPushButton *>(watched))
            shareStylePalette(button);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvora::gui
