#include "gui/edit_number.h"

#include "core/number_utils.h"
#include "gui/keys.h"
#include "gui/number_picture.h"
#include "gui/text.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

namespace kelvora::gui {

using dravlink::Decimal;

TEditNumber::TEditNumber(QWidget *parent) : QLineEdit(parent), Control(this), m_focus(this)
{
    init();
}

TEditNumber::TEditNumber(QWidget *parent, QPoint pos, QSize size)
    : QLineEdit(parent), Control(this, pos, size), m_focus(this)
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

Decimal TEditNumber::GetData()
{
    Buffer = readNumber(qStringToCp852(text()));
    return Buffer;
}

void TEditNumber::FocusIn()
{
    QPointer<TEditNumber> self(this);
    const bool enter = !When || When(GetData(), *this);
    if (!self)
        return;
    if (!enter) {
        deselect();
        return;
    }
    if (OnFocusIn)
        OnFocusIn(*this);
    if (!self)
        return;
    setBackgroundColor(this, ClrSelected);
    showText(plainNumber(Buffer, numberPicture(Picture).decimals));
    selectAll();
}

void TEditNumber::FocusOut()
{
    QPointer<TEditNumber> self(this);
    GetData();
    setBackgroundColor(this, ClrUnSelected);
    showText(formatNumber(Buffer, Picture));
    // Read again from the display: the value as it is shown, rounded.
    const bool valid = !Valid || Valid(GetData(), *this);
    if (!self)
        return;
    if (!valid) {
        m_focus.refuse();
        return;
    }
    if (OnFocusOut)
        OnFocusOut(*this);
}

void TEditNumber::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (m_focus.entering(*event))
        FocusIn();
}

void TEditNumber::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    switch (m_focus.leaving(*event)) {
    case EntryFocus::Leaving::Leave:
        FocusOut();
        break;
    case EntryFocus::Leaving::Reset:
        GetData();
        setBackgroundColor(this, ClrUnSelected);
        showText(formatNumber(Buffer, Picture));
        break;
    case EntryFocus::Leaving::Ignore:
        break;
    }
}

bool TEditNumber::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        HandleKey(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void TEditNumber::HandleKey(QKeyEvent *event)
{
    const int typed = keyCode(*event);
    if (typed == 0) {
        if (!event->text().isEmpty() && event->text().at(0).isPrint())
            event->accept();
        else
            QLineEdit::event(event);
        return;
    }
    const std::string shown = qStringToCp852(text());
    int start = cursorPosition();
    int end = start;
    if (hasSelectedText()) {
        start = selectionStart();
        end = start + static_cast<int>(selectedText().size());
    }
    int code = filterNumberKey(typed, shown, start, end, Picture);
    if (code == 0) {
        event->accept();
        return;
    }
    if (code == key::Enter)
        code = key::Tab;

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

void TEditNumber::passKey(QKeyEvent *event, int code)
{
    if (code == keyCode(*event)) {
        QLineEdit::event(event);
        return;
    }
    std::unique_ptr<QKeyEvent> converted = makeKeyEvent(QEvent::KeyPress, code);
    if (!converted) {
        event->accept();
        return;
    }
    QLineEdit::event(converted.get());
    event->setAccepted(converted->isAccepted());
}

} // namespace kelvora::gui
