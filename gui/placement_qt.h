#pragma once

// The placement functions of core (core/placement.h) on Qt widgets. A window
// is seen as the platform saw it: the window with its frame, and inside it
// the drawing area ("XbpIWindow") that holds its controls; a top-level
// window's parent is the desktop. Positions are bottom-left.
//
//     ANCHORING(Anchor) with entries {placedWindow(label), {"XR", "YR"}, {"XF", "YF"}}
//     ... in the form's resizeEvent: ONRESIZE(Anchor);
//
// Class names: the program's own classes answer with their name
// ("TEditString"), Qt's with the platform's ("XbpStatic" for a label or a
// frame, "XbpPushButton", "XbpSLE", "XbpDialog" ...).

#include "core/placement.h"

class QWidget;

namespace kelvora::gui {

// The widget as placement sees it; a top-level widget gives its window.
// The object lives as long as the widget. nullptr for nullptr.
PlacedWindow *placedWindow(QWidget *widget);

// The drawing area of a widget's window.
PlacedWindow *placedDrawingArea(QWidget *widget);

// The desktop: the primary screen.
PlacedWindow *placedDesktop();

// The widget behind a placed window; nullptr for the desktop.
QWidget *placedWidget(const PlacedWindow *window);

} // namespace kelvora::gui
