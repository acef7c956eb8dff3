// A silent device waited for on the GUI thread: the window keeps painting, the
// please-wait box appears after a second and goes with the wait, and a click
// or key made meanwhile is dropped.

#include "core/codepage.h"
#include "gui/busybox.h"
#include "gui/device_wait_box.h"

#include "gui/text.h"
#include "platform/clock.h"
#include "platform/device_wait.h"
#include "platform/serial_port.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

using namespace kelvora;

namespace {

class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// The port of a device that never answers: a pseudo-terminal nobody reads.
class SilentPort
{
public:
    static constexpr int Port = 9;

    SilentPort()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            ::setenv("KELVORA_COM9", ::ptsname(m_master), 1);
    }
    ~SilentPort()
    {
        platform::COM_CLOSE(Port);
        ::unsetenv("KELVORA_COM9");
        if (m_master >= 0)
            ::close(m_master);
    }

    bool open() { return platform::COM_OPEN(Port) && platform::COM_READMODE(Port, 2, 100); }

private:
    int m_master = -1;
};

// A driver's exchange: the reply collected until the limit passes.
std::string awaitReply(long long limitMs)
{
    platform::Clock &clock = platform::currentClock();
    platform::DeviceWait wait(cp852("Čeka se odgovor fiskalnog uređaja"));
    const auto start = clock.now();
    std::string reply;
    while (reply.empty() && clock.elapsedMs(start) <= limitMs)
        reply += platform::COM_READ(SilentPort::Port);
    return reply;
}

} // namespace

TEST(GuiDeviceWaitBox, TheWindowPaintsAndTheBoxShowsWhileASilentDeviceIsAwaited)
{
    SilentPort device;
    ASSERT_TRUE(device.open());
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    gui::ScopedDeviceWaitBox waits;

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *canvas = new PaintCounter;
    canvas->setMinimumSize(200, 100);
    auto *button = new QPushButton(QStringLiteral("Naplata"));
    layout->addWidget(canvas);
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    window.activateWindow();
    button->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 15000));
    auto clickButton = [&] {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          button->mapTo(&window, button->rect().center()));
        QTest::keyClick(window.windowHandle(), Qt::Key_Space);
    };

    // Runs whenever the waiting GUI thread handles its events.
    int ticks = 0;
    int paintsBefore = canvas->paints;
    QString shownText;
    long long shownAfterMs = -1;
    const auto start = clock.now();
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        canvas->update();
        gui::TBusyBox *box = waits.box().box();
        if (box && shownAfterMs < 0) {
            shownAfterMs = clock.elapsedMs(start);
            EXPECT_TRUE(box->isVisible());
            shownText = box->Info->text();
            clickButton();
        }
    });
    timer.start();
    EXPECT_EQ(awaitReply(3000), "");
    timer.stop();

    EXPECT_GT(ticks, 10) << "events are handled during the wait";
    EXPECT_GT(canvas->paints, paintsBefore) << "the window paints during the wait";
    EXPECT_GE(shownAfterMs, gui::DeviceWaitBox::ShowAfterMs);
    EXPECT_LT(shownAfterMs, gui::DeviceWaitBox::ShowAfterMs + 300);
    EXPECT_TRUE(shownText.startsWith(QStringLiteral("Čeka se odgovor fiskalnog uređaja (1 s)"))) << shownText.toStdString();
    EXPECT_EQ(waits.box().box(), nullptr) << "the box goes with the wait";
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(clicks, 0) << "input during the wait is dropped, not kept for later";
    QApplication::processEvents();
    EXPECT_EQ(clicks, 0);

    // The same click and key after the wait reach the button.
    clickButton();
    QApplication::processEvents();
    EXPECT_EQ(clicks, 2);

    // A short wait shows no box.
    shownAfterMs = -1;
    timer.start();
    EXPECT_EQ(awaitReply(500), "");
    timer.stop();
    EXPECT_EQ(shownAfterMs, -1);
}
