#pragma once

// Key codes as the screens compare them. A typed character is its CP852 code
// (0 to 255; Ctrl with a letter gives the control character 1 to 26); a named
// key (cursor keys, Insert, Delete, Home, End, function keys) is 65536 plus
// its virtual-key number; a modifier replaces the 65536 by the sum of
// Shift 131072, Ctrl 262144 and Alt 524288. So Shift+Tab is 131081 and
// Alt+F is 524288 + 'F'.

#include <QEvent>
#include <Qt>
#include <QString>

#include <memory>
#include <optional>

class QKeyEvent;
class QObject;

namespace kelvora::gui {

namespace key {
inline constexpr int CtrlA = 1;
inline constexpr int CtrlD = 4;
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int Esc = 27;
inline constexpr int Space = 32;

inline constexpr int NamedBase = 65536;
inline constexpr int ShiftBase = 131072;
inline constexpr int CtrlBase = 262144;
inline constexpr int AltBase = 524288;

inline constexpr int PgUp = NamedBase + 0x21;
inline constexpr int PgDn = NamedBase + 0x22;
inline constexpr int End = NamedBase + 0x23;
inline constexpr int Home = NamedBase + 0x24;
inline constexpr int Left = NamedBase + 0x25;
inline constexpr int Up = NamedBase + 0x26;
inline constexpr int Right = NamedBase + 0x27;
inline constexpr int Down = NamedBase + 0x28;
inline constexpr int Insert = NamedBase + 0x2D;
inline constexpr int Delete = NamedBase + 0x2E;
inline constexpr int F1 = NamedBase + 0x70;
inline constexpr int F2 = F1 + 1;
inline constexpr int F3 = F1 + 2;
inline constexpr int F4 = F1 + 3;
inline constexpr int F5 = F1 + 4;
inline constexpr int F6 = F1 + 5;
inline constexpr int F7 = F1 + 6;
inline constexpr int F8 = F1 + 7;
inline constexpr int F9 = F1 + 8;
inline constexpr int F10 = F1 + 9;
inline constexpr int F11 = F1 + 10;
inline constexpr int F12 = F1 + 11;

inline constexpr int ShiftTab = ShiftBase + Tab;
inline constexpr int ShiftF10 = ShiftBase + 0x79;
inline constexpr int CtrlPgDn = CtrlBase + 0x22;
inline constexpr int CtrlPgUp = CtrlBase + 0x21;

// Alt with a letter or a digit.
constexpr int alt(char letterOrDigit)
{
    return AltBase + ((letterOrDigit >= 'a' && letterOrDigit <= 'z') ? letterOrDigit - 32 : letterOrDigit);
}
inline constexpr int AltF = alt('F');
inline constexpr int AltN = alt('N');
inline constexpr int AltS = alt('S');
} // namespace key

// The key code of a key press; 0 for a key the program has no code for
// (a modifier pressed alone, a character CP852 lacks).
int keyCode(const QKeyEvent &event);

// What to send Qt so that a widget receives the given key code.
struct KeyStroke
{
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
};
std::optional<KeyStroke> keyStroke(int code);

// A key event carrying the given code; nullptr for a code no key gives.
std::unique_ptr<QKeyEvent> makeKeyEvent(QEvent::Type type, int code);

// Posts a press and a release of the key to the target, to be handled after
// the current event. Returns false for a code no key gives.
bool postKeyCode(QObject *target, int code);

} // namespace kelvora::gui
