/*
 * Edits a number as text while Buffer holds it as an exact decimal. On gaining the focus the edit
 * shows the plain number; on losing it the text is read back into Buffer, validated, and shown
 * through Picture. Each key is first judged by numSelectKey against the text and the selection,
 * and passKey then gives it to the edit. Picture governs both Dec and the length limit, so
 * SetPicture changes the three together.
 */
#include "grid/numselect.h"

#include "gui/colors.h"
#include "gui/keys.h"
#include "core/number_picture.h"
#include "gui/text.h"

#include "core/number_utils.h"

#include <QFocusEvent>
#include <QPointer>

#include <algorithm>

namespace kelvora::grid {

namespace {

constexpr int ValidForeground = 9;

} // namespace

int pictureDecimals(std::string_view picture)
{
    const std::size_t point = picture.find('.');
    if (point == std::string_view::npos)
        return 0;
    // "999,999,999.99" gives 2; characters after the point that are not digits are skipped.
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
        // With "-12" fully selected, 3 - 0 equals the length 3 and the minus passes. In an empty
        // field 0 equals 0, so it passes there too.
        if (selectionEnd - selectionStart == static_cast<int>(trimmed.size()))
            return key; // replaces the whole text, or the field is empty
        if (selectionStart != selectionEnd)
            return 0;
        if (selectionStart == 0 && !hasMinus)
            return key;
        // "5" with the caret behind it still takes a minus, "12" with the caret at 2 does not.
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

bool fitsPicture(const dravlink::Decimal &number, std::string_view picture)
{
    if (picture.find('9') == std::string_view::npos)
        return true;
    const std::string_view whole = picture.substr(0, picture.find('.'));
    const auto places = std::count(whole.begin(), whole.end(), '9');
    // The sign and the decimals do not count: -1234.56 becomes "1234", 4 digits, which "999.99"
    // with 3 places refuses. Zero passes even for a picture with no "9" before its point.
    const std::string digits = number.abs().trunc().toString();
    return digits == "0" || static_cast<std::ptrdiff_t>(digits.size()) <= places;
}

TNumSelect::TNumSelect(QWidget *parent, QPoint pos, QSize size)
    : FieldLineEdit(parent), gui::Control(this, pos, size), m_focus(this)
{
}

void TNumSelect::Create()
{
    paint(this, ValidForeground, gui::color::EntryBackground);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaxLength(std::max<int>(static_cast<int>(Picture.size()), 1));
    gui::Control::Create();
    // Goes through SetPicture, so a Picture assigned directly before Create gets its matching Dec
    // here.
    SetData(0, Picture);
    findParent();
}

void TNumSelect::SetPicture(const std::string &picture)
{
    Picture = picture;
    Dec = pictureDecimals(Picture);
    // At least 1, since a limit of 0 would let nothing be typed.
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
    // Reading also stores: each call replaces Buffer with what the edit shows at that moment.
    Buffer = readNumber(gui::qStringToCp852(text())).round(Dec);
    return Buffer;
}

void TNumSelect::show(bool plain)
{
    const std::string shown = plain ? plainNumber(Buffer, Dec) : formatNumber(Buffer, Picture);
    setText(gui::cp852ToQString(shown));
}

void TNumSelect::SetInputFocus()
{
    paintFocused(this);
    // Before selectAll, because setText drops the selection. With the whole text selected, the
    // first digit typed replaces the old number.
    show(true);
    selectAll();
    evalFocusIn();
}

void TNumSelect::KillInputFocus()
{
    // DoValid is the owner's code and may delete this editor, so after paintValidity no member is
    // touched until the pointer has been checked. The text is read first so that the rule finds
    // the typed number in Buffer.
    QPointer<TNumSelect> self(this);
    number();
    paintValidity(this, ValidForeground);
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
    focusLeft(
        m_focus.leaving(*event), [this] { KillInputFocus(); },
        [this] {
            // The typed number is kept although neither DoValid nor OnFocusOut runs.
            number();
            paint(this, ValidForeground, gui::color::EntryBackground);
            show(false);
        });
}

bool TNumSelect::KeyBoard(int key)
{
    // Without a selection selectionStart() is -1, so the caret serves as both ends.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionStart() + static_cast<int>(selectedText().size()) : cursorPosition();
    const int code = numSelectKey(key, gui::qStringToCp852(text()), start, end);
    if (code == 0)
        return false;
    return passKey(code);
}

} // namespace kelvora::grid
