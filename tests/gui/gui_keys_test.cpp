/*
 * Checks the mapping between Qt key events and the program's integer key codes in both directions.
 * keyCode() turns an event into a code, while keyStroke() and makeKeyEvent() turn a code back into
 * a key, and postKeyCode() queues one for a widget. Characters have their code page 852 value, and
 * other keys lie above that range. The round trip test ties the two directions together, so a
 * change to one needs the matching change in the other.
 */
#include "core/codepage.h"
#include "gui/keys.h"
#include "gui/text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::gui;

namespace {

int codeOf(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString &text = QString())
{
    return keyCode(QKeyEvent(QEvent::KeyPress, k, m, text));
}

} // namespace

TEST(GuiKeys, QtKeysGiveTheProgramsCodes)
{
    struct Case
    {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int code;
    };
    // Codes above the characters are a base plus the key's number: 65536 for a named key, 131072
    // with Shift, 262144 with Ctrl, 524288 with Alt. The modifier's base replaces the first one:
    // F10 is 65536 + 121 = 65657, Shift+F10 131072 + 121 = 131193. Alt counts from the capital
    // letter, 70 for F, and Ctrl with a letter gives its place in the alphabet, 4 for D.
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", 13},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", 13},
        {"Esc", Qt::Key_Escape, Qt::NoModifier, "\x1b", 27},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", 9},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "", 131081},
        {"Shift+Tab as Tab", Qt::Key_Tab, Qt::ShiftModifier, "\t", 131081},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", 8},
        {"Space", Qt::Key_Space, Qt::NoModifier, " ", 32},
        {"End", Qt::Key_End, Qt::NoModifier, "", 65571},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", 65582},
        {"keypad Delete", Qt::Key_Delete, Qt::KeypadModifier, "", 65582},
        {"Insert", Qt::Key_Insert, Qt::NoModifier, "", 65581},
        {"Home", Qt::Key_Home, Qt::NoModifier, "", 65572},
        {"F5", Qt::Key_F5, Qt::NoModifier, "", 65652},
        {"F12", Qt::Key_F12, Qt::NoModifier, "", 65659},
        {"F10", Qt::Key_F10, Qt::NoModifier, "", 65657},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, "", 131193},
        {"Ctrl+PgDn", Qt::Key_PageDown, Qt::ControlModifier, "", 262178},
        {"Alt+F", Qt::Key_F, Qt::AltModifier, "f", 524358},
        {"Alt+N", Qt::Key_N, Qt::AltModifier, "n", key::AltN},
        {"Alt+S", Qt::Key_S, Qt::AltModifier, "", key::AltS},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, "\x01", 1},
        {"Ctrl+A without text", Qt::Key_A, Qt::ControlModifier, "", 1},
        {"Ctrl+D", Qt::Key_D, Qt::ControlModifier, "d", 4},
        {"plus", Qt::Key_Plus, Qt::ShiftModifier, "+", 43},
        {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, "+", 43},
        {"minus", Qt::Key_Minus, Qt::NoModifier, "-", 45},
        {"a", Qt::Key_A, Qt::NoModifier, "a", 97},
        {"A", Qt::Key_A, Qt::ShiftModifier, "A", 65},
        {"a without text", Qt::Key_A, Qt::NoModifier, "", 97},
        {"7 without text", Qt::Key_7, Qt::NoModifier, "", 55},
        {"č", static_cast<Qt::Key>(0x10C), Qt::NoModifier, QStringLiteral("č"), 0x9F},
        {"Č", static_cast<Qt::Key>(0x10C), Qt::ShiftModifier, QStringLiteral("Č"), 0xAC},
        {"đ", static_cast<Qt::Key>(0x110), Qt::NoModifier, QStringLiteral("đ"), 0xD0},
        {"euro sign", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("€"), 0},
        {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, "", 0},
        {"Alt alone", Qt::Key_Alt, Qt::AltModifier, "", 0},
    };
    // Small and capital č share one Qt key, so the text decides between 0x9F and 0xAC. The euro
    // sign is not in code page 852 and gives 0, as does a modifier pressed alone.
    for (const Case &c : cases)
        EXPECT_EQ(codeOf(c.key, c.modifiers, c.text), c.code) << c.what;

    EXPECT_EQ(key::End, 65571);
    EXPECT_EQ(key::Delete, 65582);
    EXPECT_EQ(key::F12, 65659);
    EXPECT_EQ(key::ShiftTab, 131081);
}

TEST(GuiKeys, EveryCodeAKeyGivesComesBackFromItsKeyEvent)
{
    std::vector<int> codes;
    for (int c = 1; c <= 255; ++c) {
        // 28 to 31 lie between Esc (27) and the blank (32), and no key gives them.
        if (c < 28 || c > 31)
            codes.push_back(c);
    }
    for (int named : {key::PgUp, key::PgDn, key::End, key::Home, key::Left, key::Up, key::Right,
                      key::Down, key::Insert, key::Delete, key::F1, key::F5, key::F6, key::F7,
                      key::F10, key::F12, key::ShiftTab, key::ShiftF10, key::CtrlPgDn, key::AltF,
                      key::AltN, key::AltS, key::alt('1')})
        codes.push_back(named);

    for (int code : codes) {
        const std::unique_ptr<QKeyEvent> event = makeKeyEvent(QEvent::KeyPress, code);
        // Stops at a code without an event, since the next check dereferences the pointer.
        ASSERT_NE(event, nullptr) << code;
        EXPECT_EQ(keyCode(*event), code) << code;
    }
}

TEST(GuiKeys, CodesNoKeyGives)
{
    // These sit at the edges of the valid ranges: both ends of the gap from 28 to 31, 256 just
    // past the characters, 65535 just below the named keys. A letter on the named base is refused
    // too, as letters are not named keys.
    for (int code : {0, -5, 28, 31, 256, 65535, key::NamedBase + 0x99, key::NamedBase + 'F',
                     key::AltBase + '+', 1 << 21})
        EXPECT_FALSE(keyStroke(code).has_value()) << code;
}

TEST(GuiKeys, PostedKeysReachTheEntryField)
{
    QLineEdit edit;
    edit.show();
    for (int code : {0xAC, int('a'), 0x86, int('+')})
        ASSERT_TRUE(postKeyCode(&edit, code));
    // Posted events wait in the queue, so the field is still empty until they are handled here, in
    // the order posted.
    QApplication::processEvents();
    EXPECT_EQ(qStringToCp852(edit.text()), cp852("Čać+"));

    ASSERT_TRUE(postKeyCode(&edit, key::Backspace));
    QApplication::processEvents();
    EXPECT_EQ(qStringToCp852(edit.text()), cp852("Čać"));
    EXPECT_FALSE(postKeyCode(&edit, 0));
}
