#pragma once

// Where the waiter station's screens put the controls a sale in the built program
// clicks, on the small till's screen the end-to-end sales run on.

#include "gui/geometry.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kelvora::test::waiter_places {

using kelvora::gui::qtRect;

// The screen of a small till: the panel fills it, the other screens are moved onto it.
constexpr QSize Screen{800, 600};
constexpr int WorkScreenHeight = 600;

inline QPoint centre(QPoint pos, QSize size, int parentHeight)
{
    return qtRect(pos, size, parentHeight).center();
}

// The places the screens give their controls (see the waiter station's own test).
inline const QPoint MainProdaja = centre({516, 168}, {100, 100}, 480);
inline const QPoint MainIzlaz = centre({516, 4}, {100, 100}, 480);
inline const QPoint PanelAdd = centre({528, 480}, {48, 48}, WorkScreenHeight);
inline const QPoint PanelPay = centre({740, 480}, {48, 48}, WorkScreenHeight);
inline const QPoint PanelZavrsi = centre({132, 8}, {104, 32}, WorkScreenHeight);

inline QPoint table1Button()
{
    const QRect page = qtRect({4, 152}, {520, 412}, WorkScreenHeight);
    const QRect picture = qtRect({4, 4}, {512, 384}, 412);
    return page.topLeft() + picture.topLeft() + qtRect({40, 280}, {80, 48}, 384).center();
}

inline QPoint quickPanelButton(QRect page, QPoint pos)
{
    const QRect panel = qtRect({252, 4}, {536, 512}, WorkScreenHeight);
    return panel.topLeft() + page.topLeft() + centre(pos, {80, 40}, page.height());
}

} // namespace kelvora::test::waiter_places
