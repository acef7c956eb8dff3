/*
 * Edits a text of limited length and hands it out padded with blanks to a fixed width. Buffer
 * holds the value: SetData stores the text as given, GetData replaces it with what the edit shows,
 * trimmed and padded. Entering shows Buffer without its padding, leaving shows it through Picture.
 * Create empties the field, so Length is set before it and the text after it.
 */
#include "gui/edit_string.h"

#include "gui/keys.h"
#include "gui/text.h"
#include "core/text_picture.h"

#include <QKeyEvent>
#include <QPointer>

namespace kelvora::gui {

namespace {

std::string trimBlanks(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Keeps leading blanks, unlike trimBlanks.
std::string trimRight(const std::string &text)
{
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

} // namespace

TEditString::TEditString(QWidget *parent) : EntryEdit(parent), Control(this)
{
    init();
}

TEditString::TEditString(QWidget *parent, QPoint pos, QSize size)
    : EntryEdit(parent), Control(this, pos, size)
{
    init();
}

void TEditString::init()
{
    OnFocusIn = [](TEditString &) {};
    OnFocusOut = [](TEditString &) {};
    When = [](const std::string &, TEditString &) { return true; };
    Valid = [](const std::string &, TEditString &) { return true; };
    KeyBoard = [](int, TEditString &) {};
}

void TEditString::Create()
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMaxLength(Length);
    setBackgroundColor(this, ClrUnSelected);
    SetData();
    Control::Create();
}

void TEditString::SetPicture(const std::string &picture)
{
    Picture = picture;
}

void TEditString::SetData(const std::string &text)
{
    SetData(text, Length);
}

void TEditString::SetData(const std::string &text, int length)
{
    if (length != Length) {
        Length = length;
        // The maximum changes before the text is shown, because setText cuts at the one in force.
        setMaxLength(Length);
    }
    Buffer = text;
    showFromStart(Buffer);
}

std::string TEditString::GetData()
{
    std::string value = trimBlanks(qStringToCp852(text()));
    // With Length 5, " ab " becomes "ab" and three blanks. A negative Length counts as 0, as its
    // conversion to size_t would be a huge width.
    const std::size_t width = Length > 0 ? static_cast<std::size_t>(Length) : 0;
    value.resize(width, ' ');
    Buffer = value;
    return Buffer;
}

void TEditString::FocusIn()
{
    if (!runEntryTest(*this))
        return;
    setBackgroundColor(this, ClrSelected);
    // Left in, the padding would fill the field up to its maximum and leave no room to type at the
    // end.
    setText(cp852ToQString(trimRight(Buffer)));
    selectAll();
}

void TEditString::FocusOut()
{
    showUnfocused();
    runLeaveTest(*this);
}

void TEditString::showUnfocused()
{
    // Reads the typed text into Buffer before the formatted text overwrites it.
    GetData();
    setBackgroundColor(this, ClrUnSelected);
    showFromStart(formatTextPicture(Buffer, Picture));
}

void TEditString::showFromStart(const std::string &text)
{
    // A fixed-width column's padding is no part of what is shown: with it the
    // cursor at its end would scroll the start of a short text out of view, and
    // an empty password would show a dot for each blank.
    setText(cp852ToQString(trimRight(text)));
    setCursorPosition(0);
}

void TEditString::HandleKey(QKeyEvent *event)
{
    const int typed = programKey(event);
    if (typed == 0)
        return;
    const int code = filterPictureKey(Picture, typed);
    if (code == 0) {
        event->accept();
        return;
    }
    // KeyBoard may delete the field, and so may handlers run by the focus change below; self is
    // tested after each before the field is used again.
    QPointer<TEditString> self(this);
    // KeyBoard is looked up at each key, so one assigned after Create takes effect, unlike in
    // TEditNumber.
    if (KeyBoard)
        KeyBoard(code, *this);
    if (!self)
        return;
    if (code == key::Enter) {
        focusNextPrevChild(true);
        // The edit still gets Enter after the focus has moved, so its own handling, such as
        // returnPressed, comes after the leave handling.
        if (self)
            QLineEdit::keyPressEvent(event);
        // Enter never goes on to the dialog, where it could press a button.
        event->accept();
        return;
    }
    passKey(event, code);
}

} // namespace kelvora::gui
