/*
 * Turns Qt's date and time editor into a picker whose Type, "date", "time" or "datetime", decides
 * the format shown, how SetData reads a value and what GetData returns. Set Type before Create,
 * which picks the format from it, and assign DoValid, OnFocusIn and OnFocusOut after Create, which
 * replaces them with defaults. Key presses and the closing of the calendar both run through
 * COMDefaultHandler. Calendar colours are kept in m_calendarColors and painted again by
 * applyCalendarColors when the format, the button style or a colour changes.
 */
#include "gui/date_picker.h"

#include "core/number_utils.h"
#include "gui/colors.h"
#include "gui/keys.h"
#include "gui/time_edit.h"
#include "gui/widget_language.h"
#include "platform/clock.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextCharFormat>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kelvora::gui {

namespace {

QDate toQDate(const dravlink::Date &date)
{
    return date.isEmpty() ? QDate() : QDate(date.year(), date.month(), date.day());
}

dravlink::Date fromQDate(const QDate &date)
{
    return date.isValid() ? dravlink::Date::fromYmd(date.year(), date.month(), date.day()) : dravlink::Date();
}

// The number of characters `from` and `from` + 1 (0-based) of text; 0 when
// they hold none or lie beyond its end.
int piece(const std::string &text, std::size_t from)
{
    // Guards substr, which throws when from lies past the end. For "14:05" the seconds at 6 come
    // out as 0.
    if (from >= text.size())
        return 0;
    return static_cast<int>(STRTONUM(text.substr(from, 2)).toInt64());
}

std::string pad(int n, int width)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, n);
    return buffer;
}

bool isUserFocusChange(const QFocusEvent &event)
{
    // The calendar dropping down or another window coming in front is no
    // change of the field that has the focus.
    return event.reason() != Qt::PopupFocusReason && event.reason() != Qt::ActiveWindowFocusReason;
}

} // namespace

dravlink::Date todayDate()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::currentClock().wallNow());
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2.
    return dravlink::Date::fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

TDatePicker::TDatePicker(QWidget *parent, QPoint pos, QSize size)
    : QDateTimeEdit(parent), Control(this, pos, size)
{
    // Month and day names in Serbian; the display formats stay the program's.
    setLocale(widgetLocale());
    setCalendarPopup(true);
    setTimeSpec(Qt::LocalTime);
    setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    m_calendarColors.fill(0);
}

void TDatePicker::Create()
{
    Control::Create();
    SetCalendarFGColor(2);
    SetCalendarBGColor(0);
    SetCalendarTitleFGColor(7);
    SetCalendarTitleBGColor(8);
    SetCalendarTrailingFGColor(15);
    if (Type == "date") {
        SetCustomFormat("dd.MM.yyyy");
    } else if (Type == "time") {
        SetCustomFormat("HH.mm.ss");
        SetShowSpinButtons(true);
    } else if (Type == "datetime") {
        SetCustomFormat("dd.MM.yyyy HH.mm.ss");
    }
    // For a Type not named above with no custom format set, applyDisplayFormat falls back to
    // dd.MM.yyyy.
    SetFormat(FormatCustom);
    setFocusPolicy(Qt::StrongFocus);
    Valid = false;
    DoValid = [](TDatePicker &) { return true; };
    OnFocusIn = [](TDatePicker &) {};
    OnFocusOut = [](TDatePicker &) {};
}

dravlink::Value TDatePicker::SetData(const dravlink::Value &value)
{
    if (Type == "date") {
        const dravlink::Date date = value.isNil() ? todayDate() : value.toDate();
        if (!date.isEmpty())
            setDatePart(date.year(), date.month(), date.day());
        // An empty date leaves the shown date in place, but the time goes to midnight either way.
        setTimePart(0, 0, 0);
    } else if (Type == "time") {
        const std::string text = value.isNil() ? currentTimeText() : value.toText();
        const dravlink::Date today = todayDate();
        setDatePart(today.year(), today.month(), today.day());
        // Starts from midnight because the setters ignore a bad part: "25:10:00" then ends as
        // 00:10:00 instead of keeping the previous hour.
        setTimePart(0, 0, 0);
        SetHour(piece(text, 0));
        SetMinute(piece(text, 3));
        SetSecond(piece(text, 6));
    } else if (Type == "datetime") {
        const std::string text = value.isNil() ? todayDate().toString() + " " + currentTimeText()
                                               : value.toText();
        const dravlink::Date date = dravlink::Date::parse(text.substr(0, std::min<std::size_t>(text.size(), 10)));
        if (!date.isEmpty())
            setDatePart(date.year(), date.month(), date.day());
        // In "05.03.2024 14:05:09" the date fills positions 0 to 9 and the time parts start at 11,
        // 14 and 17. Text with a date alone yields three zeros, which is midnight.
        setTimePart(piece(text, 11), piece(text, 14), piece(text, 17));
    }
    // Read back from the widget, so this is the date it really holds, also when the given one was
    // empty or Type is "time".
    return dravlink::Value(fromQDate(dateTime().date()));
}

dravlink::Value TDatePicker::GetData()
{
    if (Type == "date")
        return dravlink::Value(dravlink::Date::fromYmd(GetYear(), GetMonth(), GetDay()));
    // Colons are used although the picker shows dots; the digits stand at 0, 3 and 6, where
    // SetData looks for them.
    if (Type == "time")
        return dravlink::Value(pad(GetHour(), 2) + ":" + pad(GetMinute(), 2) + ":" + pad(GetSecond(), 2));
    if (Type == "datetime")
        return dravlink::Value(pad(GetDay(), 2) + "." + pad(GetMonth(), 2) + "." + pad(GetYear(), 4) + " "
                               + pad(GetHour(), 2) + ":" + pad(GetMinute(), 2) + ":" + pad(GetSecond(), 2));
    return {};
}

void TDatePicker::COMDefaultHandler(int event, const std::vector<int> &args)
{
    // Called on QWidget by name to get past QDateTimeEdit's own override, which steps through the
    // sections before it leaves the field.
    if (event == KeyDownEvent && !args.empty() && args.front() == key::Enter)
        QWidget::focusNextPrevChild(true);
    else if (event == CloseUpEvent)
        setFocus(Qt::OtherFocusReason);
}

bool TDatePicker::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int code = keyCode(*keyEvent);
        COMDefaultHandler(KeyDownEvent, {code});
        if (code == key::Enter) {
            // Handled as Tab; never on to a dialog's default button.
            keyEvent->accept();
            return true;
        }
        // Tab leaves the picker, as on every field; the arrows move between
        // its sections.
        if (code == key::Tab || code == key::ShiftTab) {
            keyEvent->accept();
            QWidget::focusNextPrevChild(code == key::Tab);
            return true;
        }
    }
    return QDateTimeEdit::event(event);
}

bool TDatePicker::eventFilter(QObject *watched, QEvent *event)
{
    // Hiding the popup, by picking a day or dismissing it, counts as closing the calendar. The
    // event itself is passed on.
    if (watched == m_watchedPopup && event->type() == QEvent::Hide)
        COMDefaultHandler(CloseUpEvent);
    return QDateTimeEdit::eventFilter(watched, event);
}

void TDatePicker::SetInputFocus()
{
    if (OnFocusIn)
        OnFocusIn(*this);
}

void TDatePicker::KillInputFocus()
{
    if (OnFocusOut)
        OnFocusOut(*this);
}

void TDatePicker::focusInEvent(QFocusEvent *event)
{
    QDateTimeEdit::focusInEvent(event);
    if (isUserFocusChange(*event))
        SetInputFocus();
}

void TDatePicker::focusOutEvent(QFocusEvent *event)
{
    QDateTimeEdit::focusOutEvent(event);
    if (isUserFocusChange(*event))
        KillInputFocus();
}

bool TDatePicker::IsValid()
{
    // Without a test the picker is invalid, unlike TDate, which counts as valid then.
    Valid = DoValid ? DoValid(*this) : false;
    return Valid;
}

void TDatePicker::SetFormat(int format)
{
    m_format = format;
    applyDisplayFormat();
}

void TDatePicker::SetCustomFormat(const std::string &format)
{
    m_customFormat = format;
    // Has a visible effect only under FormatCustom; with another format the string waits until
    // SetFormat selects it.
    applyDisplayFormat();
}

void TDatePicker::applyDisplayFormat()
{
    switch (m_format) {
    case FormatLongDate:
        setDisplayFormat(QStringLiteral("dddd, d. MMMM yyyy"));
        break;
    case FormatTime:
        setDisplayFormat(QStringLiteral("HH:mm:ss"));
        break;
    case FormatCustom:
        if (!m_customFormat.empty()) {
            setDisplayFormat(QString::fromLatin1(m_customFormat.c_str()));
            break;
        }
        [[fallthrough]];
    default:
        setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        break;
    }
    // A new format can bring date sections in, and with them a calendar that has no colours yet.
    applyCalendarColors();
}

dravlink::Date TDatePicker::GetMinDate() const
{
    return fromQDate(minimumDate());
}

void TDatePicker::SetMinDate(const dravlink::Date &date)
{
    // An empty date keeps the present limit; it does not remove it.
    if (!date.isEmpty())
        setMinimumDate(toQDate(date));
}

dravlink::Date TDatePicker::GetMaxDate() const
{
    return fromQDate(maximumDate());
}

void TDatePicker::SetMaxDate(const dravlink::Date &date)
{
    if (!date.isEmpty())
        setMaximumDate(toQDate(date));
}

int TDatePicker::GetDay() const
{
    return dateTime().date().day();
}

int TDatePicker::GetMonth() const
{
    return dateTime().date().month();
}

int TDatePicker::GetYear() const
{
    return dateTime().date().year();
}

int TDatePicker::GetHour() const
{
    return dateTime().time().hour();
}

int TDatePicker::GetMinute() const
{
    return dateTime().time().minute();
}

int TDatePicker::GetSecond() const
{
    return dateTime().time().second();
}

void TDatePicker::setDatePart(int year, int month, int day)
{
    const QDate date(year, month, day);
    // A date that does not exist is dropped whole and the old one stays; a real one keeps the
    // time.
    if (date.isValid())
        setDateTime(QDateTime(date, dateTime().time()));
}

void TDatePicker::setTimePart(int hour, int minute, int second)
{
    const QTime time(hour, minute, second);
    if (time.isValid())
        setDateTime(QDateTime(dateTime().date(), time));
}

void TDatePicker::SetDay(int day)
{
    setDatePart(GetYear(), GetMonth(), day);
}

void TDatePicker::SetMonth(int month)
{
    // The other parts stay, so order matters: from 31.01., SetMonth(2) is ignored because 31.02.
    // does not exist, while SetDay(15) and then SetMonth(2) gives 15.02.
    setDatePart(GetYear(), month, GetDay());
}

void TDatePicker::SetYear(int year)
{
    setDatePart(year, GetMonth(), GetDay());
}

void TDatePicker::SetHour(int hour)
{
    setTimePart(hour, GetMinute(), GetSecond());
}

void TDatePicker::SetMinute(int minute)
{
    setTimePart(GetHour(), minute, GetSecond());
}

void TDatePicker::SetSecond(int second)
{
    setTimePart(GetHour(), GetMinute(), second);
}

void TDatePicker::SetShowCheckbox(bool show)
{
    m_showCheckBox = show;
}

void TDatePicker::SetShowSpinButtons(bool show)
{
    m_showSpinButtons = show;
    // The calendar and the arrows exclude each other; hiding the arrows brings the calendar back,
    // so its colours are applied again below.
    setCalendarPopup(!show);
    setButtonSymbols(show ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
    applyCalendarColors();
}

int TDatePicker::calendarColor(CalendarPart part) const
{
    // The palette index is not kept: colour 2 is stored as 255 and comes back as the RGB number
    // 0x10000FF, the same red.
    return fromAutomationColor(m_calendarColors[part]);
}

void TDatePicker::setCalendarColor(CalendarPart part, int colour)
{
    m_calendarColors[part] = toAutomationColor(colour);
    applyCalendarColors();
}

void TDatePicker::applyCalendarColors()
{
    // A picker with no calendar skips the painting; the colours wait in m_calendarColors for a
    // later call that finds one.
    if (!calendarPopup() || !(displayedSections() & QDateTimeEdit::DateSections_Mask))
        return;
    QCalendarWidget *calendar = calendarWidget();
    if (!calendar)
        return;
    // The calendar is a window of its own and does not take the picker's locale.
    calendar->setLocale(locale());
    const auto qcolor = [this](CalendarPart part) { return toQColor(calendarColor(part)); };

    QPalette palette = calendar->palette();
    palette.setColor(QPalette::Text, qcolor(CalendarFG));
    palette.setColor(QPalette::WindowText, qcolor(CalendarFG));
    palette.setColor(QPalette::Base, qcolor(CalendarBG));
    palette.setColor(QPalette::Window, qcolor(CalendarBG));
    calendar->setPalette(palette);
    // Qt's internal name for the title bar; when no such child is found, the title keeps its own
    // colours.
    if (QWidget *title = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette titlePalette = title->palette();
        titlePalette.setColor(QPalette::Window, qcolor(TitleBG));
        titlePalette.setColor(QPalette::Button, qcolor(TitleBG));
        titlePalette.setColor(QPalette::WindowText, qcolor(TitleFG));
        titlePalette.setColor(QPalette::ButtonText, qcolor(TitleFG));
        title->setPalette(titlePalette);
        title->setAutoFillBackground(true);
    }
    QTextCharFormat weekday = calendar->weekdayTextFormat(Qt::Monday);
    weekday.setForeground(qcolor(CalendarFG));
    // Qt shows weekends in red by default; giving all seven days Monday's format removes that
    // difference.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        calendar->setWeekdayTextFormat(static_cast<Qt::DayOfWeek>(day), weekday);

    QWidget *popup = calendar->window();
    // Installs the filter once per popup. A calendar without a window of its own would report the
    // picker's window, whose hiding must not count as closing the calendar.
    if (popup != m_watchedPopup && popup != window()) {
        m_watchedPopup = popup;
        popup->installEventFilter(this);
    }
}

} // namespace kelvora::gui
