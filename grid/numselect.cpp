#include "grid/numselect.h"

#include "gui/colors.h"
#include "gui/keys.h"
#include "gui/number_picture.h"
#include "gui/text.h"

#include "core/number_utils.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace kelvora::grid {

namespace {

constexpr int ValidForeground = 9;

} // namespace

int pictureDecimals(std::string_view picture)
{
    const std::size_t point = picture.find('.');
    if (point == std::string_view::npos)
        return 0;
    int decimals = 0;
    for (std::size_t i = point + 1; i < picture.size(); ++i) {
        if (picture[i] >= '0' && picture[i] <= '9')
            ++decimals;
    }
    return decimals;
}

int numSelectKey(int key, std::string_view text, int selectionStart, int selectionEnd)
{
    if (selectionStart > selectionEnd)
        std::swap(selectionStart, selectionEnd);
    const std::string trimmed = trimBlanks(text);
    const bool hasMinus = trimmed.find('-') != std::string::npos;

    if (key >= 0 && key <= 31)
        return key;
    if (key == gui::key::Delete)
        return key;
    if (key >= '0' && key <= '9')
        return key;
    if (key == '-') {
        if (selectionEnd - selectionStart == static_cast<int>(trimmed.size()))
            return key; // replaces the whole text, or the field is empty
        if (selectionStart != selectionEnd)
            return 0;
        if (selectionStart == 0 && !hasMinus)
            return key;
        if (hasMinus || trimmed.size() > 1)
            return 0;
        return key;
    }
    if (key == '.' || key == ',')
        return trimmed.find('.') != std::string::npos ? 0 : '.';
    if (key <= 255)
        return 0;
    return key;
}

TNumSelect::TNumSelect(QWidget *parent, QPoint pos, QSize size)
    : QLineEdit(parent), gui::Control(this, pos, size), m_focus(this)
{
}

void TNumSelect::Create()
{
    paint(this, ValidForeground, gui::color::EntryBackground);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaxLength(std::max<int>(static_cast<int>(Picture.size()), 1));
    gui::Control::Create();
    SetData(0, Picture);
    findParent();
}

void TNumSelect::SetPicture(const std::string &picture)
{
    Picture = picture;
    Dec = pictureDecimals(Picture);
    setMaxLength(std::max<int>(static_cast<int>(Picture.size()), 1));
}

void TNumSelect::SetData(const dravlink::Value &value)
{
    SetData(value, std::string());
}

void TNumSelect::SetData(const dravlink::Value &value, const std::string &picture)
{
    if (!picture.empty())
        SetPicture(picture);
    dravlink::Decimal number;
    if (value.isText())
        number = STRTONUM(value.toText());
    else
        number = value.toNumber();
    Buffer = number.round(Dec);
    show(hasFocus());
}

dravlink::Value TNumSelect::GetData()
{
    return number();
}

dravlink::Decimal TNumSelect::number()
{
    Buffer = gui::readNumber(gui::qStringToCp852(text())).round(Dec);
    return Buffer;
}

void TNumSelect::show(bool plain)
{
    const std::string shown = plain ? gui::plainNumber(Buffer, Dec) : gui::formatNumber(Buffer, Picture);
    setText(gui::cp852ToQString(shown));
}

void TNumSelect::SetInputFocus()
{
    paint(this, gui::color::Blue, gui::color::Focused);
    show(true);
    selectAll();
    evalFocusIn();
}

void TNumSelect::KillInputFocus()
{
    QPointer<TNumSelect> self(this);
    number();
    if (IsValid())
        paint(this, ValidForeground, gui::color::EntryBackground);
    else
        paint(this, gui::color::Background, gui::color::Pink);
    if (!self)
        return;
    show(false);
    evalFocusOut();
}

void TNumSelect::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (m_focus.entering(*event))
        SetInputFocus();
}

void TNumSelect::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    switch (m_focus.leaving(*event)) {
    case gui::EntryFocus::Leaving::Leave:
        KillInputFocus();
        break;
    case gui::EntryFocus::Leaving::Reset:
        number();
        paint(this, ValidForeground, gui::color::EntryBackground);
        show(false);
        break;
    case gui::EntryFocus::Leaving::Ignore:
        break;
    }
}

bool TNumSelect::KeyBoard(int key)
{
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionStart() + static_cast<int>(selectedText().size()) : cursorPosition();
    int code = numSelectKey(key, gui::qStringToCp852(text()), start, end);
    if (code == 0)
        return false;
    if (code == gui::key::Enter)
        code = gui::key::Tab;
    if (code == gui::key::Tab || code == gui::key::ShiftTab) {
        focusNextPrevChild(code == gui::key::Tab);
        return true;
    }
    if (m_keyEvent && code == gui::keyCode(*m_keyEvent)) {
        QLineEdit::event(m_keyEvent);
        return true;
    }
    std::unique_ptr<QKeyEvent> converted = gui::makeKeyEvent(QEvent::KeyPress, code);
    if (!converted)
        return false;
    QLineEdit::event(converted.get());
    return true;
}

bool TNumSelect::event(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QLineEdit::event(event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int code = gui::keyCode(*keyEvent);
    if (code == 0) {
        if (keyEvent->text().isEmpty() || !keyEvent->text().at(0).isPrint())
            return QLineEdit::event(event);
        keyEvent->accept();
        return true;
    }
    if (code == gui::key::Esc)
        return QLineEdit::event(event);
    m_keyEvent = keyEvent;
    KeyBoard(code);
    m_keyEvent = nullptr;
    keyEvent->accept();
    return true;
}

} // namespace kelvora::grid
