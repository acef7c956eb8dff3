/*
 * Edits one text, kept in Buffer as code page 852 bytes and shown as Unicode. Entering the field
 * shows Buffer without its trailing blanks; leaving it reads the text back through GetData and
 * then shows it through Picture. Keyboard first puts each key through strSelectKey, which may drop
 * or change it. Create empties the field, so data is to be set after it.
 */
#include "grid/strselect.h"

#include "gui/colors.h"
#include "gui/text.h"
#include "core/text_picture.h"

#include <QFocusEvent>
#include <QPointer>

#include <algorithm>

namespace kelvora::grid {

namespace {

constexpr int ValidForeground = 12;

std::string trimRight(const std::string &text)
{
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

bool isDigitKey(int key)
{
    return key >= '0' && key <= '9';
}

} // namespace

int strSelectKey(std::string_view picture, int key)
{
    // Without "@" the picture does not touch keys. With it the first of N, A and ! found, in this
    // order, decides alone: "@N!" works like "@N".
    if (picture.find('@') == std::string_view::npos)
        return key;
    // Codes outside 31 to 255 are not characters and pass N and A unchanged. Under "@N" the key
    // '5' stays 53 and 'x' gives 0, which means dropped.
    const bool character = key >= 31 && key <= 255;
    if (picture.find('N') != std::string_view::npos)
        return character && !isDigitKey(key) ? 0 : key;
    if (picture.find('A') != std::string_view::npos)
        return character && isDigitKey(key) ? 0 : key;
    if (picture.find('!') != std::string_view::npos)
        return cp852Upper(key);
    return key;
}

TStrSelect::TStrSelect(QWidget *parent, QPoint pos, QSize size)
    : FieldLineEdit(parent), gui::Control(this, pos, size), m_focus(this)
{
}

void TStrSelect::Create()
{
    paint(this, ValidForeground, gui::color::EntryBackground);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // At least 1, because a greatest length of 0 would let nothing be typed.
    setMaxLength(std::max(Length, 1));
    gui::Control::Create();
    SetData();
    findParent();
}

void TStrSelect::SetPicture(const std::string &picture)
{
    Picture = picture;
}

void TStrSelect::SetData(const dravlink::Value &value)
{
    SetData(value, Length);
}

void TStrSelect::SetData(const dravlink::Value &value, int length)
{
    if (length != Length) {
        Length = length;
        setMaxLength(std::max(Length, 1));
    }
    Buffer = value.isNil() ? std::string() : valueText(value);
    setText(gui::cp852ToQString(Buffer));
}

dravlink::Value TStrSelect::GetData()
{
    std::string value = trimBlanks(gui::qStringToCp852(text()));
    // Cuts as well as pads: with Length 5, "ab" becomes "ab" and three blanks, and "abcdefg"
    // becomes "abcde".
    value.resize(Length > 0 ? static_cast<std::size_t>(Length) : 0, ' ');
    Buffer = value;
    return Buffer;
}

void TStrSelect::SetInputFocus()
{
    paintFocused(this);
    // The unformatted text replaces the one shown through the picture, so the picture's additions
    // are not read back as data.
    setText(gui::cp852ToQString(trimRight(Buffer)));
    selectAll();
    evalFocusIn();
}

void TStrSelect::KillInputFocus()
{
    QPointer<TStrSelect> self(this);
    // Reads the typed text into Buffer before the formatted text below takes its place in the
    // field.
    GetData();
    paintValidity(this, ValidForeground);
    // The field may have been destroyed during paintValidity; nothing of it is touched then.
    if (!self)
        return;
    setText(gui::cp852ToQString(formatTextPicture(Buffer, Picture)));
    evalFocusOut();
}

void TStrSelect::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (m_focus.entering(*event))
        SetInputFocus();
}

void TStrSelect::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    focusLeft(
        m_focus.leaving(*event), [this] { KillInputFocus(); },
        [this] {
            // The form was closed: back to the unfocused look, nothing evaluated.
            GetData();
            paint(this, ValidForeground, gui::color::EntryBackground);
            setText(gui::cp852ToQString(formatTextPicture(Buffer, Picture)));
        });
}

bool TStrSelect::Keyboard(int key)
{
    const int code = strSelectKey(Picture, key);
    if (code == 0)
        return false;
    return passKey(code);
}

} // namespace kelvora::grid
