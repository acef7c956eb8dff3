/*
 * Keeps a decimal number in Buffer and shows it in two forms, plain while the field has the focus
 * and through Picture otherwise. SetData fills Buffer, and GetData reads the display back into it.
 * Typed keys are filtered against the picture, then offered to the callback that Create copied
 * from KeyBoard. Create also sets the value to 0, so a starting value is set after it.
 */
#include "gui/edit_number.h"

#include "core/number_utils.h"
#include "gui/keys.h"
#include "gui/number_picture.h"
#include "gui/prompt.h"
#include "gui/text.h"

#include <QKeyEvent>
#include <QPointer>

namespace kelvora::gui {

using dravlink::Decimal;

TEditNumber::TEditNumber(QWidget *parent) : EntryEdit(parent), Control(this)
{
    init();
}

TEditNumber::TEditNumber(QWidget *parent, QPoint pos, QSize size)
    : EntryEdit(parent), Control(this, pos, size)
{
    init();
}

void TEditNumber::init()
{
    OnFocusIn = [](TEditNumber &) {};
    OnFocusOut = [](TEditNumber &) {};
    When = [](const Decimal &, TEditNumber &) { return true; };
    Valid = [](const Decimal &, TEditNumber &) { return true; };
    KeyBoard = [](int, TEditNumber &) {};
}

// The default picture "999,999,999.99" gives 14.
int TEditNumber::pictureLength() const
{
    // Without a picture the edit keeps Qt's own limit.
    return Picture.empty() ? 32767 : static_cast<int>(Picture.size());
}

void TEditNumber::Create()
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_installedKeyBoard = KeyBoard;
    setMaxLength(pictureLength());
    setBackgroundColor(this, ClrUnSelected);
    SetData(Decimal(0), Picture);
    Control::Create();
}

void TEditNumber::SetPicture(const std::string &picture)
{
    Picture = picture;
    setMaxLength(pictureLength());
}

// A maximum raised here stays until SetPicture sets the picture's length again, which each SetData
// does before showing its value.
void TEditNumber::showText(const std::string &text)
{
    // The display may be wider than the picture (a value it cannot hold);
    // the edit must not cut it, or the value would read back as another.
    if (static_cast<int>(text.size()) > maxLength())
        setMaxLength(static_cast<int>(text.size()));
    setText(cp852ToQString(text));
}

void TEditNumber::SetData(const dravlink::Value &value)
{
    SetData(value, Picture);
}

void TEditNumber::SetData(const dravlink::Value &value, const std::string &picture)
{
    // Comes first because the formatting below reads Picture, and showText compares with the
    // maximum set here.
    SetPicture(picture);
    if (value.isNumber())
        Buffer = value.toNumber();
    else if (value.isText())
        Buffer = STRTONUM(value.toText());
    else
        Buffer = Decimal(0);
    if (hasFocus())
        showText(plainNumber(Buffer, numberPicture(Picture).decimals));
    else
        showText(formatNumber(Buffer, Picture));
}

// Reading also updates Buffer. If 12 was the last accepted value and the text is now refused,
// Buffer stays 12 and 12 is returned.
Decimal TEditNumber::GetData()
{
    // A text that is no number, or too big for the picture, never becomes the value.
    const std::string shown = qStringToCp852(text());
    if (numberEntryError(shown, Picture).empty())
        Buffer = readNumber(shown);
    return Buffer;
}

void TEditNumber::FocusIn()
{
    // A refused entry leaves the colour, the text and the selection as they were.
    if (!runEntryTest(*this))
        return;
    setBackgroundColor(this, ClrSelected);
    showText(plainNumber(Buffer, numberPicture(Picture).decimals));
    selectAll();
}

void TEditNumber::FocusOut()
{
    showUnfocused();
    // Valid reads again from the display: the value as it is shown, rounded.
    runLeaveTest(*this);
}

void TEditNumber::showUnfocused()
{
    // Taken before showText replaces the typed text, which the message is about.
    const std::string error = numberEntryError(qStringToCp852(text()), Picture);
    GetData();
    setBackgroundColor(this, ClrUnSelected);
    showText(formatNumber(Buffer, Picture));
    if (!error.empty())
        prompt().message(this, "Upozorenje", error);
}

void TEditNumber::HandleKey(QKeyEvent *event)
{
    const int typed = programKey(event);
    if (typed == 0)
        return;
    const std::string shown = qStringToCp852(text());
    // The range the key would replace: a cursor after two characters gives 2 to 2, a selection of
    // the first three gives 0 to 3.
    int start = cursorPosition();
    int end = start;
    if (hasSelectedText()) {
        start = selectionStart();
        end = start + static_cast<int>(selectedText().size());
    }
    int code = filterNumberKey(typed, shown, start, end, Picture);
    // A key the filter drops is accepted, so that Qt does not offer it to the parent widget.
    if (code == 0) {
        event->accept();
        return;
    }
    if (code == key::Enter)
        code = key::Tab;

    // The callback may delete the field. The pointer then turns null, and the method returns
    // without touching a member.
    QPointer<TEditNumber> self(this);
    if (m_installedKeyBoard)
        m_installedKeyBoard(code, *this);
    if (!self)
        return;
    if (code == key::Tab) {
        focusNextPrevChild(true);
        event->accept();
        return;
    }
    passKey(event, code);
}

} // namespace kelvora::gui
