#pragma once

// Colour numbers as the screens give them: 0 to 15 index the 16-colour
// palette, -2 and -1 are white and black, further negative numbers are system
// colours, and an RGB triple is one number made by rgbColor().

#include <QColor>

class QWidget;

namespace kelvora::gui {

namespace color {
inline constexpr int White = -2;
inline constexpr int Black = -1;
inline constexpr int Background = 0;
inline constexpr int Blue = 1;
inline constexpr int Red = 2;
inline constexpr int Pink = 3;
inline constexpr int Green = 4;
inline constexpr int Cyan = 5;
inline constexpr int Yellow = 6;
inline constexpr int Neutral = 7;
inline constexpr int DarkGray = 8;
inline constexpr int DarkBlue = 9;
inline constexpr int DarkRed = 10;
inline constexpr int DarkPink = 11;
inline constexpr int DarkGreen = 12;
inline constexpr int DarkCyan = 13;
inline constexpr int Brown = 14;
inline constexpr int PaleGray = 15;

// System colours.
inline constexpr int ButtonFace = -40;
inline constexpr int EntryBackground = -47;
inline constexpr int ButtonText = -58;

// The background of an entry control with the focus, and without it.
inline constexpr int Focused = Neutral;
inline constexpr int Unfocused = EntryBackground;
} // namespace color

// The colour number of an RGB triple (components 0 to 255).
int rgbColor(int red, int green, int blue);
bool isRgbColor(int colour);

// The colour a number stands for; an invalid QColor for a number that is
// neither a palette index, a known system colour nor an RGB colour.
QColor toQColor(int colour);

// The colour number of a QColor: an RGB colour, since a real colour does not
// tell which palette index it came from.
int fromQColor(const QColor &colour);

// Automation colours (0x00BBGGRR), as date pickers and progress bars take them.
int toAutomationColor(int colour);
int fromAutomationColor(int automationColour);

// Paints a widget's background or text in a colour number. A number that
// names no colour leaves the widget as it is and returns false.
bool setBackgroundColor(QWidget *widget, int colour);
bool setForegroundColor(QWidget *widget, int colour);

} // namespace kelvora::gui
