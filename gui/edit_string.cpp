#include "gui/edit_string.h"

#include "gui/keys.h"
#include "gui/text.h"
#include "gui/text_picture.h"

#include <QFocusEvent>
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

std::string trimRight(const std::string &text)
{
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

} // namespace

TEditString::TEditString(QWidget *parent) : QLineEdit(parent), Control(this), m_focus(this)
{
    init();
}

TEditString::TEditString(QWidget *parent, QPoint pos, QSize size)
    : QLineEdit(parent), Control(this, pos, size), m_focus(this)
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
        setMaxLength(Length);
    }
    Buffer = text;
    setText(cp852ToQString(Buffer));
}

std::string TEditString::GetData()
{
    std::string value = trimBlanks(qStringToCp852(text()));
    const std::size_t width = Length > 0 ? static_cast<std::size_t>(Length) : 0;
    value.resize(width, ' ');
    Buffer = value;
    return Buffer;
}

void TEditString::FocusIn()
{
    QPointer<TEditString> self(this);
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
    setText(cp852ToQString(trimRight(Buffer)));
    selectAll();
}

void TEditString::FocusOut()
{
    QPointer<TEditString> self(this);
    GetData();
    setBackgroundColor(this, ClrUnSelected);
    setText(cp852ToQString(formatTextPicture(Buffer, Picture)));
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

void TEditString::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (m_focus.entering(*event))
        FocusIn();
}

void TEditString::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    switch (m_focus.leaving(*event)) {
    case EntryFocus::Leaving::Leave:
        FocusOut();
        break;
    case EntryFocus::Leaving::Reset:
        GetData();
        setBackgroundColor(this, ClrUnSelected);
        setText(cp852ToQString(formatTextPicture(Buffer, Picture)));
        break;
    case EntryFocus::Leaving::Ignore:
        break;
    }
}

bool TEditString::event(QEvent *event)
{
    // Before QWidget::event, which would move the focus on Tab unseen.
    if (event->type() == QEvent::KeyPress) {
        HandleKey(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void TEditString::HandleKey(QKeyEvent *event)
{
    const int typed = keyCode(*event);
    if (typed == 0) {
        // A character that program text cannot hold is refused; a modifier
        // pressed alone goes to the edit.
        if (!event->text().isEmpty() && event->text().at(0).isPrint())
            event->accept();
        else
            QLineEdit::event(event);
        return;
    }
    const int code = filterPictureKey(Picture, typed);
    if (code == 0) {
        event->accept();
        return;
    }
    QPointer<TEditString> self(this);
    if (KeyBoard)
        KeyBoard(code, *this);
    if (!self)
        return;
    if (code == key::Enter) {
        focusNextPrevChild(true);
        if (self)
            QLineEdit::keyPressEvent(event);
        // Enter never goes on to the dialog, where it could press a button.
        event->accept();
        return;
    }
    passKey(event, code);
}

void TEditString::passKey(QKeyEvent *event, int code)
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
