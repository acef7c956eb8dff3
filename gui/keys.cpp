/*
 * Translates Qt key events into the program's integer key codes and back. keyCode reads an event;
 * keyStroke takes a code apart into key, modifiers and text, from which makeKeyEvent and
 * postKeyCode build events. Both directions share the two tables, so an entry added there serves
 * both. Plain codes are control characters and code page 852 characters, while named keys and
 * modifier combinations carry flags above the low 16 bits. The tests in both functions depend on
 * their order.
 */
#include "gui/keys.h"

#include "core/codepage.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace kelvora::gui {

namespace {

struct NamedKey
{
    Qt::Key qtKey;
    int virtualKey;
};

constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},   {Qt::Key_Left, 0x25},     {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},  {Qt::Key_Down, 0x28},     {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E}, {Qt::Key_F1, 0x70},       {Qt::Key_F2, 0x71},
    {Qt::Key_F3, 0x72},     {Qt::Key_F4, 0x73},       {Qt::Key_F5, 0x74},
    {Qt::Key_F6, 0x75},     {Qt::Key_F7, 0x76},       {Qt::Key_F8, 0x77},
    {Qt::Key_F9, 0x78},     {Qt::Key_F10, 0x79},      {Qt::Key_F11, 0x7A},
    {Qt::Key_F12, 0x7B},
};

// Keys that arrive as control characters.
struct ControlKey
{
    Qt::Key qtKey;
    int code;
    char text;
};

constexpr ControlKey kControlKeys[] = {
    {Qt::Key_Backspace, key::Backspace, '\b'},
    {Qt::Key_Tab, key::Tab, '\t'},
    {Qt::Key_Return, key::Enter, '\r'},
    {Qt::Key_Escape, key::Esc, '\x1b'},
};

int modifierBase(Qt::KeyboardModifiers modifiers)
{
    int base = 0;
    if (modifiers & Qt::ShiftModifier)
        base += key::ShiftBase;
    if (modifiers & Qt::ControlModifier)
        base += key::CtrlBase;
    if (modifiers & Qt::AltModifier)
        base += key::AltBase;
    // The bases are separate bits, so the sum can be taken apart again by keyStroke.
    return base;
}

bool isModifierKey(int k)
{
    switch (k) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

bool isAsciiLetter(int k)
{
    // Qt numbers its letter and digit keys by their ASCII codes, A being 0x41, so such a key can
    // be added to a modifier base as it is.
    return k >= Qt::Key_A && k <= Qt::Key_Z;
}

bool isAsciiDigit(int k)
{
    return k >= Qt::Key_0 && k <= Qt::Key_9;
}

int characterCode(char32_t ch)
{
    if (ch < 32)
        return static_cast<int>(ch);
    // A character that code page 852 lacks gives 0, the same as an event without a code.
    const int code = unicodeToCp852(ch);
    return code < 0 ? 0 : code;
}

} // namespace

int keyCode(const QKeyEvent &event)
{
    const int k = event.key();
    // The keypad flag must be dropped here, or an arrow key on the keypad would count as modified
    // below.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);

    if (isModifierKey(k))
        return 0;
    if (k == Qt::Key_Backtab)
        return key::ShiftTab;

    for (const NamedKey &named : kNamedKeys) {
        if (named.qtKey == k)
            return (modifiers ? modifierBase(modifiers) : key::NamedBase) + named.virtualKey;
    }

    // The keypad's Enter is handled apart from the table, so that the way back from a code yields
    // the main Return key.
    const int control = (k == Qt::Key_Enter) ? key::Enter : [k] {
        for (const ControlKey &c : kControlKeys) {
            if (c.qtKey == k)
                return c.code;
        }
        return 0;
    }();
    if (control) {
        // Shift counts here just together with Ctrl or Alt; Shift+Enter gives the plain Enter
        // code, and Tab has its own case below.
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
            return modifierBase(modifiers) + control;
        if (control == key::Tab && (modifiers & Qt::ShiftModifier))
            return key::ShiftTab;
        return control;
    }

    // Alt is tested before Ctrl so that Ctrl+Alt+A keeps both bases instead of shrinking to 1.
    if ((modifiers & Qt::AltModifier) && (isAsciiLetter(k) || isAsciiDigit(k)))
        return modifierBase(modifiers) + k;
    // Ctrl+A to Ctrl+Z become 1 to 26: for C, 0x43 - 0x41 + 1 = 3.
    if ((modifiers & Qt::ControlModifier) && isAsciiLetter(k))
        return k - Qt::Key_A + 1;

    const QString text = event.text();
    if (!text.isEmpty()) {
        // UCS-4 joins surrogate pairs into one character; of a longer text, the first character
        // alone counts.
        const QList<uint> ucs4 = text.toUcs4();
        return ucs4.isEmpty() ? 0 : characterCode(ucs4.first());
    }

    // No text (some synthetic events): take the character from the key.
    if (k >= 0x20 && k < 0x110000) {
        char32_t ch = static_cast<char32_t>(k);
        // Qt names letter keys by their capitals, so without Shift Key_A has to become a
        // lower-case a.
        if (!(modifiers & Qt::ShiftModifier))
            ch = QChar::toLower(ch);
        return characterCode(ch);
    }
    return 0;
}

std::optional<KeyStroke> keyStroke(int code)
{
    KeyStroke stroke;
    if (code <= 0)
        return std::nullopt;

    if (code < key::NamedBase) {
        if (code > 255)
            return std::nullopt;
        // The table goes first because the range below would turn any of its codes up to 26 into
        // Ctrl and a letter.
        for (const ControlKey &c : kControlKeys) {
            if (c.code == code) {
                stroke.key = c.qtKey;
                stroke.text = QString(QChar(c.text));
                return stroke;
            }
        }
        if (code <= 26) {
            stroke.key = static_cast<Qt::Key>(Qt::Key_A + code - 1);
            stroke.modifiers = Qt::ControlModifier;
            stroke.text = QString(QChar(code));
            return stroke;
        }
        if (code < 32)
            return std::nullopt;
        const char32_t ch = cp852ToUnicode(static_cast<unsigned char>(code));
        const char32_t upper = QChar::toUpper(ch);
        stroke.key = static_cast<Qt::Key>(upper);
        // Shift is added just for capitals that have a small form: A gets it, while a and 1 do
        // not.
        if (upper == ch && QChar::toLower(ch) != ch)
            stroke.modifiers = Qt::ShiftModifier;
        stroke.text = QString::fromUcs4(&ch, 1);
        return stroke;
    }

    const int low = code & 0xFFFF;
    const int high = code - low;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (high != key::NamedBase) {
        // Apart from NamedBase alone, the upper part may hold nothing but modifier bits; any other
        // bit makes the code unknown.
        if (high & ~(key::ShiftBase | key::CtrlBase | key::AltBase))
            return std::nullopt;
        if (high & key::ShiftBase)
            modifiers |= Qt::ShiftModifier;
        if (high & key::CtrlBase)
            modifiers |= Qt::ControlModifier;
        if (high & key::AltBase)
            modifiers |= Qt::AltModifier;
    }
    stroke.modifiers = modifiers;
    if (code == key::ShiftTab) {
        // Backtab is what Qt itself reports for Shift+Tab, so the event looks like a typed one.
        stroke.key = Qt::Key_Backtab;
        return stroke;
    }

    for (const NamedKey &named : kNamedKeys) {
        if (named.virtualKey == low) {
            stroke.key = named.qtKey;
            return stroke;
        }
    }
    // The searches below are meant for modifier combinations, so a named code that the table lacks
    // ends here.
    if (high == key::NamedBase)
        return std::nullopt;
    for (const ControlKey &c : kControlKeys) {
        if (c.code == low) {
            stroke.key = c.qtKey;
            if (modifiers == Qt::ShiftModifier)
                stroke.text = QString(QChar(c.text));
            return stroke;
        }
    }
    if ((modifiers & Qt::AltModifier) && (isAsciiLetter(low) || isAsciiDigit(low))) {
        stroke.key = static_cast<Qt::Key>(low);
        return stroke;
    }
    return std::nullopt;
}

std::unique_ptr<QKeyEvent> makeKeyEvent(QEvent::Type type, int code)
{
    const std::optional<KeyStroke> stroke = keyStroke(code);
    if (!stroke)
        return nullptr;
    return std::make_unique<QKeyEvent>(type, stroke->key, stroke->modifiers, stroke->text);
}

bool postKeyCode(QObject *target, int code)
{
    std::unique_ptr<QKeyEvent> press = makeKeyEvent(QEvent::KeyPress, code);
    std::unique_ptr<QKeyEvent> release = makeKeyEvent(QEvent::KeyRelease, code);
    // Both events are built before either is posted, so a press is not queued without its release.
    if (!press || !release)
        return false;
    // postEvent takes ownership of the event, hence release(). True means queued: the target
    // handles the events later, from the event loop.
    QCoreApplication::postEvent(target, press.release());
    QCoreApplication::postEvent(target, release.release());
    return true;
}

} // namespace kelvora::gui
