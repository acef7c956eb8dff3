/*
 * Tests the time box, whose three fields for hours, minutes and seconds form a text such as
 * 14:05:09. The fixture fixes a fake clock at that time, so "now" is known, and adds a line edit
 * that takes the focus after the box. SetData fills the fields from a value. A change made in a
 * field reaches the buffer later, when IsValid runs or Enter leaves the box.
 */
#include "gui/time_edit.h"

#include "gui/geometry.h"
#include "gui/keys.h"
#include "gui_harness.h"
#include "platform/clock.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>

using namespace kelvora::gui;
using dravlink::Value;
using kelvora::test::pressKey;

namespace {

// 5 March 2024, 14:05:09 local time.
std::chrono::system_clock::time_point localTime(int hour, int minute, int second)
{
    std::tm t{};
    // tm counts years from 1900 and months from 0, so 124 and 2 mean March 2024.
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime find out whether summer time holds; a fixed answer could shift the hour.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

class TimeEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the control is made, because a new control shows the time it finds then.
        clock.setWallTime(localTime(14, 5, 9));
        dialog = std::make_unique<QDialog>();
        dialog->resize(300, 100);
        time = new TTime(dialog.get(), {90, 60});
        time->Create();
        after = new QLineEdit(dialog.get());
        after->setGeometry(200, 4, 80, 20);
        dialog->show();
        dialog->activateWindow();
        // A widget has the focus only in an active window, so the hasFocus checks depend on this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 15000));
    }

    QString shown() const
    {
        return time->Sat()->text() + ":" + time->Min()->text() + ":" + time->Sek()->text();
    }

    kelvora::platform::FakeClock clock;
    // Declared after clock, so the previous clock is put back before the fake one is destroyed.
    kelvora::platform::ScopedClock useClock{clock};
    std::unique_ptr<QDialog> dialog;
    TTime *time = nullptr;
    QLineEdit *after = nullptr;
};

} // namespace

TEST_F(TimeEntry, NewControlShowsTheTimeOfItsCreation)
{
    EXPECT_EQ(shown(), "14:05:09");
    EXPECT_EQ(time->GetData(), "14:05:09");
    EXPECT_TRUE(time->Valid);
    EXPECT_EQ(time->Parent, dialog.get());
}

TEST_F(TimeEntry, SetDataReadsThePiecesOfTheText)
{
    struct Case
    {
        Value value;
        const char *shown;
    };
    // The text is cut at fixed places, not at the colons: characters 1-2, 4-5 and 7-8. A piece
    // without leading digits counts as 0. In "7:5" the 5 is character 3, where a separator is
    // expected, so the minutes become 0.
    const Case cases[] = {
        {Value("00:00:00"), "00:00:00"},
        {Value("23:59:59"), "23:59:59"},
        {Value("12:30"), "12:30:00"},   // the seconds lie beyond the end
        {Value("7:5"), "07:00:00"},     // "7:" and "5" are pieces 1-2 and 4-5
        {Value("aa:10:bb"), "00:10:00"},
        {Value(), "14:05:09"},          // empty values mean now
        {Value(""), "14:05:09"},
        {Value("   "), "14:05:09"},
        {Value(0), "14:05:09"},
    };
    for (const Case &c : cases) {
        // A known time goes in first, so a SetData that does nothing cannot pass with the result
        // of the case before.
        time->SetData("01:02:03");
        time->SetData(c.value);
        EXPECT_EQ(shown(), c.shown) << c.value.toDisplay();
    }

    // Midnight as text is a real value, unlike the number 0 above, which counts as empty and gives
    // the current time.
    time->SetData("00:00:00");
    EXPECT_EQ(time->GetData(), "00:00:00");
    EXPECT_TRUE(time->Valid);
}

TEST_F(TimeEntry, AValueOfAnotherTypeShowsThePreviousOneAgain)
{
    time->SetData("23:59:59");
    // Changes the field but not the buffer; the next call has to bring the field back from the
    // buffer.
    time->Sat()->setValue(1);
    time->SetData(5);
    EXPECT_EQ(shown(), "23:59:59");
    EXPECT_EQ(time->buffer(), "23:59:59");
}

TEST_F(TimeEntry, IsValidReadsTheFieldsFirst)
{
    QWidget *parentSeen = nullptr;
    time->DoValid = [&](TTime &control, QWidget *parent) {
        parentSeen = parent;
        // True only if the fields were read into the buffer before this call.
        return control.buffer() == "08:30:00";
    };
    time->Sat()->setValue(8);
    time->Min()->setValue(30);
    time->Sek()->setValue(0);
    EXPECT_TRUE(time->IsValid());
    EXPECT_EQ(parentSeen, dialog.get());
    time->Sek()->setValue(1);
    EXPECT_FALSE(time->IsValid());
    EXPECT_FALSE(time->Valid);
}

TEST_F(TimeEntry, EnterInAnyFieldTakesTheValueAndMovesPastTheBox)
{
    for (int field = 0; field < 3; ++field) {
        SCOPED_TRACE(field);
        int focusOuts = 0;
        time->OnFocusOut = [&](TTime &, QWidget *parent) {
            ++focusOuts;
            EXPECT_EQ(parent, dialog.get());
        };
        time->SetData("10:20:30");
        // After arriving by Tab, typed digits replace the old number: 20 becomes 45.
        time->part(field)->setFocus(Qt::TabFocusReason);
        for (const char c : std::string("45"))
            pressKey(time->part(field), c);
        pressKey(time->part(field), key::Enter);
        QApplication::processEvents();
        QApplication::processEvents();

        // Hours stop at 23: of "45" only the "4" is taken.
        const char *expected[] = {"04:20:30", "10:45:30", "10:20:45"};
        EXPECT_EQ(time->buffer(), expected[field]);
        EXPECT_EQ(focusOuts, 1);
        EXPECT_TRUE(after->hasFocus());
    }
}

TEST_F(TimeEntry, SeparatorsCycleThroughTheFields)
{
    // Starts in the last field, so the first step shows the wrap from seconds to hours; each step
    // tries another separator.
    time->Sek()->setFocus(Qt::TabFocusReason);
    pressKey(time->Sek(), ':');
    EXPECT_TRUE(time->Sat()->hasFocus());
    pressKey(time->Sat(), '.');
    EXPECT_TRUE(time->Min()->hasFocus());
    pressKey(time->Min(), ',');
    EXPECT_TRUE(time->Sek()->hasFocus());
}

TEST_F(TimeEntry, ResizingKeepsAtLeastEightyFourByTwenty)
{
    // The width is raised from 60 to 84 and the height brought down from 25 to 20, while the
    // bottom left corner stays.
    setBottomLeftGeometry(time, {90, 60}, {60, 25});
    EXPECT_EQ(time->size(), QSize(84, 20));
    EXPECT_EQ(bottomLeftPos(time), QPoint(90, 60));
    EXPECT_EQ(time->Sek()->geometry(), QRect(50, 2, 34, 16));
}
