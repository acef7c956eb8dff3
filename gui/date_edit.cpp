/*
 * Builds a recessed box of three digit-only spin fields and puts the rules for dates on top of it.
 * A key press goes from a SpinPart through its KeyHandler to partKey, together with the part's
 * index, and TDate decides there whether to move the focus or take the date. The spin fields hold
 * the value being edited, while Buffer holds the date last shown or read. Create shows the box,
 * looks up Parent and empties the fields through OnLoad, so a date has to be set after it.
 */
#include "gui/date_edit.h"

#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/keys.h"
#include "gui/text.h"

#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

namespace kelvora::gui {

namespace {

constexpr int BoxHeight = 20;
constexpr int PartY = 2;      // margin above and below every child
constexpr int PartHeight = 16;
constexpr int SeparatorWidth = 4;
constexpr int ArrowWidth = 12;

// The dialog window the control lies on: its nearest ancestor that is a
// window, when that window is a dialog.
QWidget *dialogWindowOf(const QWidget *control)
{
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        if (w->isWindow())
            return qobject_cast<QDialog *>(w) ? w : nullptr;
    }
    return nullptr;
}

// A child of the 20-pixel box at x with the given width, 2 pixels from the
// bottom (bottom-left coordinates, as the box's layout is given).
QRect childRect(int x, int width)
{
    return QRect(x, BoxHeight - PartY - PartHeight, width, PartHeight);
}

} // namespace

// --- SpinPart ---------------------------------------------------------------

SpinPart::SpinPart(QWidget *box, int digits) : QSpinBox(box), m_digits(digits)
{
    setFrame(false);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A field left empty is only intermediate input; Qt then puts the last valid value back when
    // editing ends.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setBackgroundColor(this, color::Background);
}

QString SpinPart::textFromValue(int value) const
{
    return QStringLiteral("%1").arg(value, m_digits, 10, QLatin1Char('0'));
}

int SpinPart::valueFromText(const QString &text) const
{
    return text.trimmed().toInt();
}

// Judges the whole text after each edit. With range 0 to 31 and two digits, "3" is acceptable,
// "32" exceeds the maximum and "031" has too many digits; an emptied field stays intermediate so
// that it can be retyped.
QValidator::State SpinPart::validate(QString &input, int &) const
{
    const QString digits = input.trimmed();
    if (digits.isEmpty())
        return QValidator::Intermediate;
    if (digits.size() > m_digits)
        return QValidator::Invalid;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QValidator::Invalid;
    }
    const int value = digits.toInt();
    if (value > maximum())
        return QValidator::Invalid;
    return value < minimum() ? QValidator::Intermediate : QValidator::Acceptable;
}

bool SpinPart::event(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QSpinBox::event(event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int code = keyCode(*keyEvent);
    // The field's own handling can run code that deletes this part; self then turns null and
    // KeyHandler is left alone.
    QPointer<SpinPart> self(this);
    if (code == key::Enter) {
        // Never on to the dialog, where it would press the default button.
        keyEvent->accept();
        if (KeyHandler)
            KeyHandler(code);
        return true;
    }
    const bool handled = QSpinBox::event(event);
    // A "." is refused by validate and changes nothing in the field, yet it still arrives here,
    // where partKey uses it to jump ahead.
    if (self && KeyHandler)
        KeyHandler(code);
    return handled;
}

void SpinPart::focusInEvent(QFocusEvent *event)
{
    QSpinBox::focusInEvent(event);
    setBackgroundColor(this, color::Focused);
    // With everything selected, the first digit typed replaces the old value.
    selectAll();
}

void SpinPart::focusOutEvent(QFocusEvent *event)
{
    QSpinBox::focusOutEvent(event);
    setBackgroundColor(this, color::Background);
}

// --- SpinEntry --------------------------------------------------------------

SpinEntry::SpinEntry(QWidget *parent, QPoint pos, QSize size, int minWidth,
                     const std::array<PartLayout, 3> &parts, const std::string &separator)
    : QFrame(parent),
      Control(this, pos, QSize(std::max(size.width(), minWidth), BoxHeight)),
      m_minWidth(minWidth)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setBackgroundColor(this, color::Background);
    setForegroundColor(this, color::Blue);
    setFont(fontFromName("8.MS Sans Serif"));
    // The box passes a focus on to its parts; it never keeps one.
    setFocusPolicy(Qt::NoFocus);
    resize(std::max(size.width(), minWidth), BoxHeight);

    // Made in tab order: the parts first, so Tab runs through them in order.
    for (int i = 0; i < 3; ++i) {
        m_parts[i] = new SpinPart(this, parts[i].digits);
        m_parts[i]->setRange(0, parts[i].maximum);
        m_parts[i]->setGeometry(childRect(parts[i].x, parts[i].width));
        m_parts[i]->KeyHandler = [this, i](int key) { partKey(i, key); };
    }
    for (int i = 0; i < 2; ++i) {
        // For the date box the separators start at 2 + 20 = 22 and 26 + 20 = 46, filling the 4
        // pixels before the next part.
        const int x = parts[i].x + parts[i].width;
        m_seps[i] = new QLabel(cp852ToQString(separator), this);
        m_seps[i]->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        m_seps[i]->setGeometry(childRect(x, SeparatorWidth));
        m_seps[i]->lower();
    }

    // The master part's arrows step the part that has the focus; they take
    // no focus of their own, so that the part keeps it.
    const PartLayout &master = parts[2];
    // On the date box this is 50 + 48 - 12 = 86, inside the year part, which is why the arrows are
    // raised above it.
    const int arrowX = master.x + master.width - ArrowWidth;
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    const int half = PartHeight / 2;
    m_up->setGeometry(arrowX, BoxHeight - PartY - PartHeight, ArrowWidth, half);
    m_down->setGeometry(arrowX, BoxHeight - PartY - half, ArrowWidth, half);
    for (QToolButton *arrow : {m_up, m_down}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
        arrow->setAutoRaise(false);
        arrow->raise();
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { stepFocusedPart(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepFocusedPart(-1); });
}

void SpinEntry::Create()
{
    Control::Create();
    Parent = dialogWindowOf(this);
    OnLoad();
}

void SpinEntry::OnResize(int width)
{
    const int wanted = std::max(width, m_minWidth);
    // setGeometry below can send a resize event that leads back here; the flag and the size test
    // end that round.
    if (m_resizing || size() == QSize(wanted, BoxHeight))
        return;
    m_resizing = true;
    // Sizes change with the lower-left corner in place.
    const QRect g = geometry();
    // QRect::bottom() is y + height - 1, hence the + 1. A box at y 40 stretched to height 30 has
    // bottom 69 and moves to y 50, so its lower edge stays at 70.
    setGeometry(g.x(), g.bottom() + 1 - BoxHeight, wanted, BoxHeight);
    m_resizing = false;
}

void SpinEntry::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    OnResize(event->size().width());
}

void SpinEntry::SetInputFocus()
{
    if (Focus) {
        m_parts[0]->setFocus(Qt::TabFocusReason);
        return;
    }
    // Set back first, so the next focus goes forward again.
    Focus = true;
    focusNextPrevChild(false);
}

void SpinEntry::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    SetInputFocus();
}

void SpinEntry::focusNextPart(int index)
{
    // From the last part the next one is the first again: (2 + 1) % 3 = 0.
    m_parts[(index + 1) % 3]->setFocus(Qt::TabFocusReason);
}

void SpinEntry::leaveByEnter()
{
    SpinPart *master = m_parts[2];
    // Of the three parts the master comes last in tab order, so a Tab from it leaves the box.
    master->setFocus(Qt::OtherFocusReason);
    postKeyCode(master, key::Tab);
}

void SpinEntry::stepFocusedPart(int steps)
{
    for (SpinPart *part : m_parts) {
        if (part->hasFocus()) {
            part->stepBy(steps);
            return;
        }
    }
    SpinPart *master = m_parts[2];
    master->setFocus(Qt::OtherFocusReason);
    master->stepBy(steps);
}

// --- TDate ------------------------------------------------------------------

TDate::TDate(QWidget *parent, QPoint pos, QSize size)
    : SpinEntry(parent, pos, size, 100,
                {{{2, 20, 2, 31}, {26, 20, 2, 12}, {50, 48, 4, 2100}}}, ".")
{
    DoValid = [](TDate &, QWidget *) { return true; };
    OnFocusIn = [](TDate &, QWidget *) {};
    OnFocusOut = [](TDate &, QWidget *) {};
}

void TDate::OnLoad()
{
    SetData();
}

void TDate::SetData(const dravlink::Date &date)
{
    Buffer = date;
    Day()->setValue(date.isEmpty() ? 0 : date.day());
    Month()->setValue(date.isEmpty() ? 0 : date.month());
    Year()->setValue(date.isEmpty() ? 0 : date.year());
}

dravlink::Date TDate::fieldsDate() const
{
    // fromYmd is the conversion of "dd.mm.yyyy": a field at 0 or a day the
    // month lacks gives the empty date.
    return dravlink::Date::fromYmd(Year()->value(), Month()->value(), Day()->value());
}

dravlink::Date TDate::GetData()
{
    const int day = Day()->value();
    const int month = Month()->value();
    const int year = Year()->value();
    if (day == 0 || month == 0 || year == 0) {
        // A date with a part missing is no date; only a wholly empty one is
        // a valid value.
        Valid = day == 0 && month == 0 && year == 0;
        // Clears Buffer along with the fields, so the return below gives the empty date. With
        // 05.00.2024 typed, Valid is already false and all three fields go to 0.
        SetData();
        return Buffer;
    }
    Buffer = fieldsDate();
    // 31.02.2024 gets past the test for zeros, but fieldsDate makes it empty, so Valid turns
    // false.
    Valid = !Buffer.isEmpty();
    return Buffer;
}

bool TDate::IsValid()
{
    const int day = Day()->value();
    const int month = Month()->value();
    const int year = Year()->value();
    // A blank entry still goes to DoValid, which lets the caller decide whether a date is
    // required. IsValid itself changes neither Buffer nor the fields.
    const bool blank = day == 0 && month == 0 && year == 0;
    if (!blank && fieldsDate().isEmpty()) {
        Valid = false;
        return Valid;
    }
    Valid = DoValid ? DoValid(*this, Parent) : true;
    return Valid;
}

void TDate::partKey(int index, int key)
{
    if (key == key::Enter) {
        const dravlink::Date date = fieldsDate();
        if (date.isEmpty()) {
            Day()->setFocus(Qt::OtherFocusReason);
            return;
        }
        // OnFocusOut may delete the entry, for example by closing its form; leaveByEnter must not
        // run then.
        QPointer<TDate> self(this);
        // Done before OnFocusOut, so the callback finds the confirmed date in Buffer.
        SetData(date);
        if (OnFocusOut)
            OnFocusOut(*this, Parent);
        if (self)
            leaveByEnter();
        return;
    }
    if (key == ',' || key == '.' || key == '/')
        focusNextPart(index);
}

void TDate::KeyDay(int key)
{
    partKey(0, key);
}

void TDate::KeyMonth(int key)
{
    partKey(1, key);
}

void TDate::KeyYear(int key)
{
    partKey(2, key);
}

} // namespace kelvora::gui
