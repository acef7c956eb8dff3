/*
 * Drives TDate, a date box made of three number fields for day, month and year, through typing,
 * keys, clicks and focus changes. GetData puts the fields together, sets Valid and clears an
 * incomplete date, so reading is also what judges the entry. IsValid refuses bad dates itself and
 * leaves the rest to DoValid. Enter runs OnFocusOut and moves on only from a real date, and
 * otherwise returns to the day. The fixture places a line edit on either side of the box, so that
 * focus leaving it forward or backward lands somewhere visible.
 */
#include "gui/date_edit.h"

#include "gui/colors.h"
#include "gui/geometry.h"
#include "gui/keys.h"
#include "gui_harness.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

using namespace kelvora::gui;
using dravlink::Date;
using kelvora::test::pressKey;

namespace {

// A dialog with a field before the date, the date and a field after it, shown
// and active so that focus changes happen as on screen.
class DateEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog = std::make_unique<QDialog>();
        dialog->resize(300, 100);
        // The three widgets are created in the order before, date, after, because Qt's default tab
        // order follows creation. The tests of Enter and of backward focus rely on it.
        before = new QLineEdit(dialog.get());
        before->setGeometry(4, 4, 80, 20);
        date = new TDate(dialog.get(), {90, 60});
        date->Create();
        after = new QLineEdit(dialog.get());
        after->setGeometry(200, 4, 80, 20);
        dialog->show();
        dialog->activateWindow();
        // hasFocus is true only in an active window, so the tests would fail at random without
        // this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 15000));
    }

    // Types the text into a part that gets the focus first.
    void type(SpinPart *part, const char *text)
    {
        // An empty text makes this a plain focus change, which the colour test uses.
        part->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // The cast keeps characters above 127 from becoming negative key numbers where char is
        // signed.
        for (const char *c = text; *c; ++c)
            pressKey(part, static_cast<unsigned char>(*c));
    }

    void fill(int day, int month, int year)
    {
        // Sets the fields directly without keys or focus, so combinations such as 31.2. can be put
        // in whatever the typing rules are.
        date->Day()->setValue(day);
        date->Month()->setValue(month);
        date->Year()->setValue(year);
    }

    QString shown() const
    {
        return date->Day()->text() + "." + date->Month()->text() + "." + date->Year()->text();
    }

    // Owns the dialog, which as Qt parent deletes the three widgets below. They must not be
    // deleted separately.
    std::unique_ptr<QDialog> dialog;
    QLineEdit *before = nullptr;
    TDate *date = nullptr;
    QLineEdit *after = nullptr;
};

} // namespace

TEST_F(DateEntry, NewControlShowsZerosAndReadsTheEmptyDate)
{
    EXPECT_EQ(shown(), "00.00.0000");
    EXPECT_EQ(date->Parent, dialog.get());
    // An untouched box counts as valid: no date is a permitted entry, unlike a half-filled one.
    EXPECT_TRUE(date->GetData().isEmpty());
    EXPECT_TRUE(date->Valid);
}

TEST_F(DateEntry, SetDataShowsTheDateWithLeadingZeros)
{
    date->SetData(Date::fromYmd(2024, 3, 5));
    EXPECT_EQ(shown(), "05.03.2024");
    EXPECT_EQ(date->GetData(), Date::fromYmd(2024, 3, 5));

    date->SetData(Date());
    EXPECT_EQ(shown(), "00.00.0000");
    // The year is padded to four digits, so 999 is shown as 0999.
    date->SetData(Date::fromYmd(999, 1, 1));
    EXPECT_EQ(shown(), "01.01.0999");
}

TEST_F(DateEntry, GetDataJudgesTheFields)
{
    struct Case
    {
        int day, month, year;
        Date expected;
        bool valid;
        const char *shownAfter;
    };
    // 2024 is a leap year and 2023 is not, so 29.2. passes in one and fails in the other. All
    // three fields at zero is the only row that is both empty and valid.
    const Case cases[] = {
        {29, 2, 2024, Date::fromYmd(2024, 2, 29), true, "29.02.2024"},
        {31, 2, 2024, Date(), false, "31.02.2024"}, // impossible: the typing stays
        {29, 2, 2023, Date(), false, "29.02.2023"},
        {31, 4, 2024, Date(), false, "31.04.2024"},
        {15, 0, 2024, Date(), false, "00.00.0000"}, // incomplete: cleared, and not valid
        {0, 0, 0, Date(), true, "00.00.0000"},
    };
    for (const Case &c : cases) {
        fill(c.day, c.month, c.year);
        // GetData has to come first: it sets Valid and may clear the fields, and the next two
        // checks look at exactly that.
        EXPECT_EQ(date->GetData(), c.expected) << c.day << "." << c.month << "." << c.year;
        EXPECT_EQ(date->Valid, c.valid) << c.day << "." << c.month << "." << c.year;
        EXPECT_EQ(shown(), c.shownAfter);
    }
}

TEST_F(DateEntry, IsValidRefusesAnIncompleteOrImpossibleDateWithoutAskingDoValid)
{
    int asked = 0;
    QWidget *parentSeen = nullptr;
    // Counts its calls, so the test can tell a refusal made by IsValid itself from one made by the
    // callback.
    date->DoValid = [&](TDate &control, QWidget *parent) {
        EXPECT_EQ(&control, date);
        parentSeen = parent;
        ++asked;
        return true;
    };

    fill(31, 2, 2024);
    EXPECT_FALSE(date->IsValid());
    EXPECT_FALSE(date->Valid);
    fill(15, 0, 2024);
    EXPECT_FALSE(date->IsValid());
    EXPECT_EQ(asked, 0);

    fill(15, 6, 2024);
    EXPECT_TRUE(date->IsValid());
    fill(0, 0, 0);
    EXPECT_TRUE(date->IsValid()) << "no date at all is left to DoValid";
    // The two calls come from 15.6.2024 and from the empty date. The two bad dates before them
    // never reached the callback.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(parentSeen, dialog.get());

    date->DoValid = [](TDate &, QWidget *) { return false; };
    fill(15, 6, 2024);
    EXPECT_FALSE(date->IsValid());
}

TEST_F(DateEntry, TypedDateWithSeparatorsAndEnterOnAnImpossibleDateJumpsBackToTheDay)
{
    int focusOuts = 0;
    date->OnFocusOut = [&](TDate &, QWidget *) { ++focusOuts; };

    type(date->Day(), "31.");
    EXPECT_TRUE(date->Month()->hasFocus()) << "\".\" moves from day to month";
    // The keys go to the month directly and not through type(), which would set the focus itself
    // and hide a separator that failed to move it.
    for (const char c : std::string("02/"))
        pressKey(date->Month(), c);
    EXPECT_TRUE(date->Year()->hasFocus());
    for (const char c : std::string("2024"))
        pressKey(date->Year(), c);
    pressKey(date->Year(), kelvora::gui::key::Enter);
    QApplication::processEvents();

    // An impossible date keeps the user in the box: the focus returns to the day, OnFocusOut does
    // not run and the typed digits stay for correction.
    EXPECT_TRUE(date->Day()->hasFocus());
    EXPECT_EQ(focusOuts, 0);
    EXPECT_EQ(shown(), "31.02.2024");
    EXPECT_TRUE(date->GetData().isEmpty());
    EXPECT_FALSE(date->Valid);
}

TEST_F(DateEntry, EnterOnNoDateOrAYearZeroStaysInTheBox)
{
    // 15.6. with year 0 is treated like no date at all: Enter does not leave the box in either
    // case. The focus starts on the month, so finding it on the day shows that it was moved.
    for (const auto &[day, month, year] : {std::tuple{0, 0, 0}, std::tuple{15, 6, 0}}) {
        fill(day, month, year);
        date->Month()->setFocus(Qt::TabFocusReason);
        pressKey(date->Month(), kelvora::gui::key::Enter);
        QApplication::processEvents();
        EXPECT_TRUE(date->Day()->hasFocus()) << day << "." << month << "." << year;
    }
}

TEST_F(DateEntry, EnterOnARealDateRunsOnFocusOutOnceAndMovesPastTheBox)
{
    // Enter has to leave the box from any of the three fields, not just from the year, so each
    // gets a round of its own.
    for (int field = 0; field < 3; ++field) {
        SCOPED_TRACE(field);
        int focusOuts = 0;
        QWidget *parentSeen = nullptr;
        date->OnFocusOut = [&](TDate &, QWidget *parent) {
            ++focusOuts;
            parentSeen = parent;
        };
        date->SetData();
        fill(29, 2, 2024);
        SpinPart *part = date->part(field);
        part->setFocus(Qt::TabFocusReason);
        pressKey(part, kelvora::gui::key::Enter);
        QApplication::processEvents();
        QApplication::processEvents();

        // Exactly one call is expected, although the focus may pass through other parts of the box
        // on its way out.
        EXPECT_EQ(focusOuts, 1);
        EXPECT_EQ(parentSeen, dialog.get());
        // buffer() holds the accepted date as a Date, apart from the numbers in the fields.
        EXPECT_EQ(date->buffer(), Date::fromYmd(2024, 2, 29));
        EXPECT_TRUE(after->hasFocus()) << "focus on " << kelvora::test::describeWidget(QApplication::focusWidget()).toStdString();
    }
}

TEST_F(DateEntry, SeparatorsCycleThroughTheFields)
{
    // After the year the cycle starts again at the day, and all three separators work alike
    // whatever field they are typed in.
    type(date->Year(), "/");
    EXPECT_TRUE(date->Day()->hasFocus());
    pressKey(date->Day(), ',');
    EXPECT_TRUE(date->Month()->hasFocus());
    pressKey(date->Month(), '.');
    EXPECT_TRUE(date->Year()->hasFocus());
}

TEST_F(DateEntry, FieldsTakeOnlyDigitsWithinTheirRange)
{
    type(date->Day(), "4");
    pressKey(date->Day(), '5'); // 45 is no day
    EXPECT_EQ(date->Day()->value(), 4);
    // The first three digits give 210. A further 1 would make 2101, which is beyond the year's
    // range, so that digit is dropped and 210 stays.
    type(date->Year(), "2101");
    EXPECT_EQ(date->Year()->value(), 210);
    // The letter is ignored and does not disturb the digit typed after it.
    type(date->Month(), "a1");
    EXPECT_EQ(date->Month()->value(), 1);
}

TEST_F(DateEntry, TheYearArrowsStepTheFieldThatHasTheFocus)
{
    fill(10, 5, 2024);
    date->Month()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // The arrows serve the whole box, so clicking one must not take the focus: it is the focus
    // that tells which field to step. The month goes from 5 to 6, then by two down clicks to 4.
    QTest::mouseClick(date->upArrow(), Qt::LeftButton);
    EXPECT_EQ(date->Month()->value(), 6);
    EXPECT_TRUE(date->Month()->hasFocus());
    QTest::mouseClick(date->downArrow(), Qt::LeftButton);
    QTest::mouseClick(date->downArrow(), Qt::LeftButton);
    EXPECT_EQ(date->Month()->value(), 4);
    EXPECT_EQ(date->Day()->value(), 10);
    EXPECT_EQ(date->Year()->value(), 2024);

    pressKey(date->Month(), kelvora::gui::key::Up);
    EXPECT_EQ(date->Month()->value(), 5) << "the up key steps the field itself";
}

TEST_F(DateEntry, FocusedFieldIsColouredAndSelected)
{
    fill(10, 5, 2024);
    type(date->Month(), "");
    EXPECT_EQ(date->Month()->palette().color(QPalette::Base), toQColor(color::Focused));
    // The whole text is selected on entry, so the first digit typed replaces the old value instead
    // of being added to it.
    EXPECT_EQ(date->Month()->findChild<QLineEdit *>()->selectedText(), "05");
    EXPECT_EQ(date->Day()->palette().color(QPalette::Base), toQColor(color::Background));
    date->Year()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(date->Month()->palette().color(QPalette::Base), toQColor(color::Background));
    EXPECT_EQ(date->Year()->findChild<QLineEdit *>()->selectedText(), "2024");
}

TEST_F(DateEntry, FocusGivenToTheBoxGoesForwardOrOnceBackward)
{
    date->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(date->Day()->hasFocus());

    // Takes the focus out of the box first, so that the next setFocus is a real entry into it.
    after->setFocus();
    // False sends the next focus given to the box on to the widget before it. It works once: the
    // box sets Focus back to true, or the user could never enter it again.
    date->Focus = false;
    date->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(before->hasFocus());
    EXPECT_TRUE(date->Focus);
}

TEST_F(DateEntry, ResizingKeepsAtLeastTheMinimumWidthAndTwentyPixels)
{
    // The width of 80 is raised to 100 and the height of 30 cut to 20. Since positions count from
    // the lower-left corner, the top edge has to move for that corner to stay.
    setBottomLeftGeometry(date, {90, 60}, {80, 30});
    EXPECT_EQ(date->size(), QSize(100, 20));
    EXPECT_EQ(bottomLeftPos(date), QPoint(90, 60)) << "the lower-left corner stays";
    date->resize(150, 20);
    EXPECT_EQ(date->size(), QSize(150, 20));
    // The fields keep a margin of 2 pixels above and below: 20 - 2 * 2 = 16.
    EXPECT_EQ(date->Year()->geometry(), QRect(50, 2, 48, 16));
    EXPECT_EQ(date->Day()->geometry(), QRect(2, 2, 20, 16));
}
