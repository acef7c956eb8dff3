// The invalid-article alarm, offscreen: only Shift+F10 ends it, the blocked
// window takes no input meanwhile and gets its focus back, and the icon and
// tone come once a second on the program's clock.

#include "waiter/alarm.h"

#include "gui/gui_harness.h"
#include "gui/keys.h"
#include "platform/clock.h"
#include "platform/tone.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace kelvora;
using kelvora::test::pressKey;

namespace {

// Shift+F10 to whatever window has the input, as the waiter presses it.
void pressShiftF10()
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeModalWidget();
    if (target)
        pressKey(target, gui::key::ShiftF10);
}

class GuiAlarm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTone(&tone);
        screen.resize(300, 200);
        first = new QLineEdit(&screen);
        first->setGeometry(10, 10, 120, 24);
        second = new QLineEdit(&screen);
        second->setGeometry(10, 50, 120, 24);
        screen.show();
        screen.activateWindow();
        second->setFocus();
        QApplication::processEvents();
    }

    void TearDown() override { platform::setTone(nullptr); }

    // Runs the alarm over the screen while `inside` acts on the alarm window;
    // a hung alarm is ended with Shift+F10 and fails the test.
    void runAlarm(std::function<void(QWidget *alarm)> inside)
    {
        test::ModalWatchdog watchdog(10, [](const QString &what) {
            ADD_FAILURE() << "the alarm was still open: " << what.toStdString();
            pressShiftF10();
        });
        test::whenModal([inside](QWidget *alarm) { inside(alarm); });
        PRODAJASTOP(&screen);
    }

    platform::RecordingTone tone;
    platform::FakeClock clock;
    platform::ScopedClock useClock{clock};
    QDialog screen;
    QLineEdit *first = nullptr;
    QLineEdit *second = nullptr;
};

} // namespace

TEST_F(GuiAlarm, OnlyShiftF10EndsItAndTheFocusComesBack)
{
    bool shown = false;
    bool blocked = false;
    bool stayedOpen = true;
    runAlarm([&](QWidget *alarm) {
        shown = alarm->isVisible();
        auto *hint = alarm->findChildren<QLabel *>().value(2);
        EXPECT_EQ(hint ? hint->text() : QString(), QStringLiteral("Shift + F10 za nastavak"));
        blocked = !screen.isEnabled();

        // A click into the blocked window does nothing.
        QTest::mouseClick(first, Qt::LeftButton);
        QTest::keyClicks(first, QStringLiteral("12"));
        const int others[] = {gui::key::F10, gui::key::Esc, gui::key::Enter, 'a'};
        for (int code : others)
            pressKey(alarm, code);
        QTest::keyClick(alarm, Qt::Key_Shift, Qt::ShiftModifier);
        alarm->close();
        QApplication::processEvents();
        stayedOpen = alarm->isVisible() && QApplication::activeModalWidget() == alarm;
        pressShiftF10();
    });

    QApplication::processEvents();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(blocked);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(screen.isEnabled());
    EXPECT_EQ(first->text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), second);
    // Closed within its first second: it never sounded.
    EXPECT_TRUE(tone.notes.empty());
}

TEST_F(GuiAlarm, BlinksWithATuneOnceASecond)
{
    std::vector<bool> iconShown;
    runAlarm([&](QWidget *alarm) {
        auto *icon = alarm->findChildren<QLabel *>().value(0);
        ASSERT_NE(icon, nullptr);
        iconShown.push_back(icon->isVisible());

        clock.advance(999);
        QTest::qWait(50);
        EXPECT_TRUE(tone.notes.empty());

        clock.advance(1);
        EXPECT_TRUE(QTest::qWaitFor([this] { return tone.notes.size() == 1; }, 15000));
        iconShown.push_back(icon->isVisible()); // only while the tone sounds

        // The next second counts from the end of the tone.
        clock.advance(999);
        QTest::qWait(50);
        EXPECT_EQ(tone.notes.size(), 1u);
        clock.advance(1);
        EXPECT_TRUE(QTest::qWaitFor([this] { return tone.notes.size() == 2; }, 15000));
        pressShiftF10();
    });

    EXPECT_EQ(iconShown, (std::vector<bool>{false, false}));
    ASSERT_EQ(tone.notes.size(), 2u);
    for (const platform::RecordingTone::Note &note : tone.notes) {
        EXPECT_EQ(note.frequencyHz, AlarmToneHz);
        EXPECT_EQ(note.durationMs, platform::ticksToMilliseconds(3));
    }
}
