#pragma once

// TDatePicker: the entry control for a date, a time of day or both, with a
// drop-down calendar (or spin buttons). It offers the properties of the
// Windows date-time picker that the screens set, as Get/Set pairs; colours
// are colour numbers (colors.h) and are kept as automation colours, as the
// picker keeps them. The value lives in the control itself.
//
//     auto *from = new TDatePicker(form, {10, 10}, {100, 20});
//     from->Type = "time";               // before Create: "date", "time", "datetime"
//     from->Create();
//     from->SetData("00:00:00");
//     ... std::string t = from->GetData().toText(); ...
//
// Enter moves on like Tab. There is no focus colouring and no test on
// leaving: Valid changes only when the owner calls IsValid.

#include <QDateTimeEdit>

#include "dravlink/value.h"
#include "gui/control.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace kelvora::gui {

class TDatePicker : public QDateTimeEdit, public Control
{
    Q_OBJECT

public:
    // Event numbers of the picker's event handler: a key pressed in it, with
    // the key code as argument, and the drop-down calendar closed.
    static constexpr int KeyDownEvent = -602;
    static constexpr int CloseUpEvent = 3;

    // Format values: long date, short date, time, CustomFormat.
    enum { FormatLongDate = 0, FormatShortDate = 1, FormatTime = 2, FormatCustom = 3 };

    // New: a picker at the bottom-left position pos in parent. Type "date".
    TDatePicker(QWidget *parent, QPoint pos, QSize size);

    // The kind of value edited: "date", "time" or "datetime" (compared
    // exactly). Read by Create for the display format and by SetData/GetData.
    std::string Type = "date";
    // The result of the last IsValid; false until then.
    bool Valid = false;
    // The validity rule and the focus callbacks, given the picker. Create
    // sets all three to their defaults (true, nothing, nothing), replacing
    // any set before it; set them after Create.
    std::function<bool(TDatePicker &)> DoValid;
    std::function<void(TDatePicker &)> OnFocusIn;
    std::function<void(TDatePicker &)> OnFocusOut;

    // Calendar colours 2, 0, 7, 8, 15; the display format of Type
    // ("dd.MM.yyyy", "HH.mm.ss" with spin buttons, "dd.MM.yyyy HH.mm.ss");
    // Format 3; a tab stop; the default callbacks.
    void Create() override;

    // Puts a value into the picker by Type and returns the date it then holds
    // (the empty date for a Type it does not know, which changes nothing):
    //   "date"      a date; no value is today; the time becomes 00:00:00
    //   "time"      "HH:MM:SS" (characters 1-2, 4-5, 7-8; a missing or
    //               non-numeric piece is 0); no value is now; the date today
    //   "datetime"  "dd.mm.yyyy HH:MM:SS"; no value is now
    dravlink::Value SetData(const dravlink::Value &value = {});
    // The value by Type: a date; "HH:MM:SS"; "dd.mm.yyyy HH:MM:SS"; no value
    // for any other Type.
    dravlink::Value GetData();

    // Every event of the picker: Enter moves the focus on like Tab, a closed
    // calendar gives the picker the focus.
    void COMDefaultHandler(int event, const std::vector<int> &args = {});
    // Focus gained and lost: evaluate OnFocusIn and OnFocusOut.
    void SetInputFocus();
    void KillInputFocus();
    // Valid := DoValid(picker); returns it.
    bool IsValid();

    // Properties.
    int GetFormat() const { return m_format; }
    void SetFormat(int format);
    std::string GetCustomFormat() const { return m_customFormat; }
    void SetCustomFormat(const std::string &format);
    dravlink::Date GetMinDate() const;
    void SetMinDate(const dravlink::Date &date);
    dravlink::Date GetMaxDate() const;
    void SetMaxDate(const dravlink::Date &date);
    int GetDay() const;
    void SetDay(int day);
    int GetMonth() const;
    void SetMonth(int month);
    int GetYear() const;
    void SetYear(int year);
    int GetHour() const;
    void SetHour(int hour);
    int GetMinute() const;
    void SetMinute(int minute);
    int GetSecond() const;
    void SetSecond(int second);
    bool GetShowCheckbox() const { return m_showCheckBox; }
    void SetShowCheckbox(bool show);
    bool GetShowSpinButtons() const { return m_showSpinButtons; }
    void SetShowSpinButtons(bool show);
    int GetCalendarFGColor() const { return calendarColor(CalendarFG); }
    void SetCalendarFGColor(int colour) { setCalendarColor(CalendarFG, colour); }
    int GetCalendarBGColor() const { return calendarColor(CalendarBG); }
    void SetCalendarBGColor(int colour) { setCalendarColor(CalendarBG, colour); }
    int GetCalendarTitleFGColor() const { return calendarColor(TitleFG); }
    void SetCalendarTitleFGColor(int colour) { setCalendarColor(TitleFG, colour); }
    int GetCalendarTitleBGColor() const { return calendarColor(TitleBG); }
    void SetCalendarTitleBGColor(int colour) { setCalendarColor(TitleBG, colour); }
    int GetCalendarTrailingFGColor() const { return calendarColor(TrailingFG); }
    void SetCalendarTrailingFGColor(int colour) { setCalendarColor(TrailingFG, colour); }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    enum CalendarPart { CalendarFG, CalendarBG, TitleFG, TitleBG, TrailingFG };

    int calendarColor(CalendarPart part) const;
    void setCalendarColor(CalendarPart part, int colour);
    void applyDisplayFormat();
    void applyCalendarColors();
    // Writes one field of the value; a field the calendar refuses changes nothing.
    void setDatePart(int year, int month, int day);
    void setTimePart(int hour, int minute, int second);

    int m_format = FormatShortDate;
    std::string m_customFormat;
    bool m_showCheckBox = false;
    bool m_showSpinButtons = false;
    // Automation colours (0x00BBGGRR).
    std::array<int, 5> m_calendarColors{};
    QWidget *m_watchedPopup = nullptr;
};

// Today's date from the program's clock.
dravlink::Date todayDate();

} // namespace kelvora::gui
