/*
 * Checks TDatePicker in its three kinds, chosen by the Type text: date, time and datetime. SetData
 * and GetData exchange a Date for the first and texts with colons for the other two, while the
 * field itself shows dots in times. A call of SetData without a value takes the current moment, so
 * the fixture installs a fake clock standing at 5 March 2024, 14:05:09. The rest covers Enter and
 * the focus callbacks, the validity rule, the properties and the Serbian drop-down calendar.
 */
#include "gui/date_picker.h"

#include "gui/colors.h"
#include "gui/keys.h"
#include "gui/widget_language.h"
#include "gui_harness.h"
#include "platform/clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QDialog>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>

using namespace kelvora::gui;
using dravlink::Date;
using dravlink::Value;
using kelvora::test::pressKey;

namespace {

std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    // tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime find out whether summer time applies on that day. A fixed 0 or 1 could shift
    // the result by an hour.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

class DatePicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock.setWallTime(localTime(2024, 3, 5, 14, 5, 9));
        dialog = std::make_unique<QDialog>();
        dialog->resize(400, 100);
        before = new QLineEdit(dialog.get());
        before->setGeometry(4, 4, 80, 20);
    }

    // A picker of the kind, created, in the shown dialog, with a field after it.
    TDatePicker *make(const std::string &type)
    {
        auto *picker = new TDatePicker(dialog.get(), {100, 60}, {160, 20});
        // Type is set before Create, which sets the picker up for its kind, such as the display
        // format.
        picker->Type = type;
        picker->Create();
        // Created after the picker, so it follows it in the tab order and receives the focus when
        // Enter moves on.
        after = new QLineEdit(dialog.get());
        after->setGeometry(300, 4, 80, 20);
        dialog->show();
        dialog->activateWindow();
        // An EXPECT and not an ASSERT, because gtest's fatal checks can only be used in functions
        // that return void.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 15000));
        return picker;
    }

    kelvora::platform::FakeClock clock;
    // Declared after clock, so it is destroyed first and the fake clock outlives its time in use.
    kelvora::platform::ScopedClock useClock{clock};
    std::unique_ptr<QDialog> dialog;
    QLineEdit *before = nullptr;
    QLineEdit *after = nullptr;
};

} // namespace

TEST_F(DatePicker, DatePickerHoldsTheDateAtMidnight)
{
    TDatePicker *picker = make("date");
    EXPECT_EQ(picker->displayFormat(), "dd.MM.yyyy");
    EXPECT_EQ(picker->GetFormat(), TDatePicker::FormatCustom);
    // Puts a time of 13:14:15 into the picker, so the zeros expected below show that SetData
    // resets it.
    picker->SetHour(13);
    picker->SetMinute(14);
    picker->SetSecond(15);

    // SetData returns the value it has set, here the fake clock's day.
    EXPECT_EQ(picker->SetData(), Value(Date::fromYmd(2024, 3, 5))) << "no value is today";
    EXPECT_EQ(picker->GetData(), Value(Date::fromYmd(2024, 3, 5)));
    EXPECT_EQ(picker->GetHour(), 0);
    EXPECT_EQ(picker->GetMinute(), 0);
    EXPECT_EQ(picker->GetSecond(), 0);

    picker->SetData(Date::fromYmd(2023, 12, 31));
    EXPECT_EQ(picker->text(), "31.12.2023");
    EXPECT_EQ(picker->GetData(), Value(Date::fromYmd(2023, 12, 31)));
}

TEST_F(DatePicker, TimePickerShowsDotsAndReadsColons)
{
    TDatePicker *picker = make("time");
    EXPECT_TRUE(picker->GetShowSpinButtons());
    EXPECT_FALSE(picker->calendarPopup());

    // Text goes in and comes out with colons, and only the display uses dots. Callers must not
    // take text() for the value.
    picker->SetData("23:59:59");
    EXPECT_EQ(picker->text(), "23.59.59");
    EXPECT_EQ(picker->GetData(), Value("23:59:59"));

    picker->SetData("12:30");
    EXPECT_EQ(picker->GetData(), Value("12:30:00")) << "the missing seconds read as 0";
    picker->SetData();
    // The whole time is taken from the fake clock, seconds included.
    EXPECT_EQ(picker->GetData(), Value("14:05:09"));
    EXPECT_EQ(picker->GetYear(), 2024) << "a time is put on today's date";
}

TEST_F(DatePicker, DateTimePickerRoundTrip)
{
    TDatePicker *picker = make("datetime");
    EXPECT_EQ(picker->displayFormat(), "dd.MM.yyyy HH.mm.ss");
    picker->SetData("05.03.2024 07:08:09");
    EXPECT_EQ(picker->text(), "05.03.2024 07.08.09");
    EXPECT_EQ(picker->GetData(), Value("05.03.2024 07:08:09"));
    picker->SetData();
    EXPECT_EQ(picker->GetData(), Value("05.03.2024 14:05:09"));
}

TEST_F(DatePicker, AnUnknownTypeReadsNoValueAndWritesNothing)
{
    TDatePicker *picker = make("date");
    picker->SetData(Date::fromYmd(2024, 1, 2));
    // The comparison is case-sensitive, so "Date" is an unknown kind. GetData then gives nil and
    // SetData changes nothing, which the last check proves: back under "date", the picker still
    // holds 2 January 2024 and not 7 June 2020.
    picker->Type = "Date";
    EXPECT_TRUE(picker->GetData().isNil());
    picker->SetData(Date::fromYmd(2020, 6, 7));
    picker->Type = "date";
    EXPECT_EQ(picker->GetData(), Value(Date::fromYmd(2024, 1, 2)));
}

TEST_F(DatePicker, EnterMovesOnLikeTabAndTheFocusCallbacksGetThePicker)
{
    TDatePicker *picker = make("date");
    std::vector<std::string> seen;
    // Records both the order of the calls and whether the callback got this very picker. A wrong
    // object would show up as "in?".
    picker->OnFocusIn = [&](TDatePicker &p) { seen.push_back(&p == picker ? "in" : "in?"); };
    picker->OnFocusOut = [&](TDatePicker &p) { seen.push_back(&p == picker ? "out" : "out?"); };

    picker->setFocus(Qt::TabFocusReason);
    pressKey(picker, key::Enter);
    QApplication::processEvents();
    EXPECT_TRUE(after->hasFocus());
    // One entry for each callback: Enter must not report leaving twice.
    EXPECT_EQ(seen, (std::vector<std::string>{"in", "out"}));

    picker->SetData(Date::fromYmd(2024, 3, 5));
    picker->setFocus(Qt::TabFocusReason);
    pressKey(picker, key::Up);
    EXPECT_TRUE(picker->hasFocus()) << "other keys are the picker's own";
}

TEST_F(DatePicker, ValidChangesOnlyInIsValid)
{
    auto *early = new TDatePicker(dialog.get(), {10, 10}, {100, 20});
    // Set before Create and therefore lost, as Create installs the default rule. A rule of one's
    // own has to be assigned after Create.
    early->DoValid = [](TDatePicker &) { return false; };
    early->Create();
    // Valid starts as false and stays so until IsValid is called, even though the default rule
    // accepts the value.
    EXPECT_FALSE(early->Valid);
    EXPECT_TRUE(early->IsValid()) << "Create puts the default rule in place";
    EXPECT_TRUE(early->Valid);

    // The rule reads the picker through GetData, so 2019 > 2020 fails and IsValid passes that
    // result on.
    early->DoValid = [](TDatePicker &p) { return p.GetData().toDate().year() > 2020; };
    early->SetData(Date::fromYmd(2019, 1, 1));
    EXPECT_FALSE(early->IsValid());
}

TEST_F(DatePicker, PropertiesReadBackWhatWasWritten)
{
    TDatePicker *picker = make("date");
    // The getters return packed RGB numbers and not palette numbers, so the default 2 is sent
    // through the same two conversions before comparing.
    EXPECT_EQ(picker->GetCalendarFGColor(), fromAutomationColor(toAutomationColor(2)));
    EXPECT_EQ(picker->GetCalendarTitleBGColor(), fromAutomationColor(toAutomationColor(8)));
    picker->SetCalendarBGColor(rgbColor(10, 20, 30));
    EXPECT_EQ(picker->GetCalendarBGColor(), rgbColor(10, 20, 30));

    picker->SetMinDate(Date::fromYmd(2020, 1, 1));
    picker->SetMaxDate(Date::fromYmd(2025, 12, 31));
    EXPECT_EQ(picker->GetMinDate(), Date::fromYmd(2020, 1, 1));
    EXPECT_EQ(picker->GetMaxDate(), Date::fromYmd(2025, 12, 31));

    picker->SetData(Date::fromYmd(2024, 1, 31));
    // Year, month and day are changed one at a time, and each step must give a real date. From 31
    // January, month 2 is refused and the month stays 1. With the day first lowered to 29 it
    // succeeds, as 2024 is a leap year.
    picker->SetMonth(2); // no 31 February: refused, as the control refuses it
    EXPECT_EQ(picker->GetMonth(), 1);
    picker->SetDay(29);
    picker->SetMonth(2);
    EXPECT_EQ(picker->GetData(), Value(Date::fromYmd(2024, 2, 29)));

    picker->SetCustomFormat("yyyy-MM-dd");
    EXPECT_EQ(picker->text(), "2024-02-29");
    picker->SetShowCheckbox(true);
    EXPECT_TRUE(picker->GetShowCheckbox());
}

// The drop-down calendar names months and days in Serbian, while the field
// keeps the program's digits. The calendar is saved to
// screenshots/date-picker-calendar.png next to the test program.
TEST_F(DatePicker, CalendarSpeaksSerbian)
{
    TDatePicker *picker = make("date");
    picker->SetData(Date::fromYmd(2024, 5, 17));
    EXPECT_EQ(picker->text(), "17.05.2024");
    // A click on the drop-down arrow.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 6, picker->height() / 2));
    QCalendarWidget *calendar = picker->calendarWidget();
    ASSERT_NE(calendar, nullptr);
    // The popup may appear only after further events, so its visibility is waited for and not
    // checked at once.
    ASSERT_TRUE(QTest::qWaitFor([calendar] { return calendar->isVisible(); }, 15000)) << "the calendar did not drop down";

    EXPECT_EQ(calendar->locale(), kelvora::gui::widgetLocale());
    // Qt's own object name for the month button inside QCalendarWidget, which has no public
    // accessor for it.
    auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("maj"));
    // Qt numbers the days from Monday as 1, so 5 is Friday.
    EXPECT_EQ(calendar->locale().dayName(5), QStringLiteral("petak"));

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // Saving an image does not create missing folders, so the folder has to exist first.
    QDir().mkpath(folder);
    EXPECT_TRUE(calendar->window()->grab().save(folder + QStringLiteral("/date-picker-calendar.png")));
    // Closes the popup before the field is used again.
    calendar->window()->hide();

    // The long format spells out the names as well: 17 May 2024 is a Friday, hence "petak".
    picker->SetFormat(TDatePicker::FormatLongDate);
    EXPECT_EQ(picker->text(), QStringLiteral("petak, 17. maj 2024"));
}
