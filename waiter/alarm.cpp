/*
 * Blocks a screen behind a modal window and runs a nested event loop until Shift+F10 arrives.
 * PRODAJASTOP drives it: it disables the blocked widget, shows a TProdajaStop, installs a key
 * filter on the whole application and lets a short poll timer flash the icon and sound the tone.
 * The dialog swallows its own close and key events, so the filter is what quits the loop. Teardown
 * runs in reverse, and focus comes back last.
 */
#include "waiter/alarm.h"

#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/keys.h"
#include "gui/resources.h"
#include "platform/clock.h"
#include "platform/tone.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace kelvora {

namespace {

// How often the alarm's loop looks at the time between events.
constexpr int PollMs = 10;

QLabel *makeStatic(QWidget *parent, QPoint pos, QSize size)
{
    auto *label = new QLabel(parent);
    gui::setBottomLeftGeometry(label, pos, size);
    return label;
}

// Ends the alarm's loop at Shift+F10, whichever window the key is aimed at,
// and keeps the key from going on.
class ShiftF10Filter : public QObject
{
public:
    explicit ShiftF10Filter(QEventLoop &loop) : m_loop(loop) {}

    bool pressed = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        if (gui::keyCode(*static_cast<QKeyEvent *>(event)) != gui::key::ShiftF10)
            return false;
        // Quitting a loop that is not running yet has no effect, so the flag keeps the press for
        // PRODAJASTOP to test before exec().
        pressed = true;
        m_loop.quit();
        return true;
    }

private:
    QEventLoop &m_loop;
};

} // namespace

TProdajaStop::TProdajaStop(QWidget *owner, QPoint pos, QSize size, bool visible)
    : QDialog(nullptr), m_owner(owner), m_visible(visible)
{
    // No title bar and so no system menu: the window cannot be closed.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(gui::fontFromName("8.Arial"));
    gui::setBottomLeftGeometry(this, pos, size);
    setFixedSize(this->size());

    Static1 = makeStatic(this, QPoint(332, 40), QSize(72, 72));
    Static1->setPixmap(gui::systemIcon(gui::sysicon::Error, 64));
    Static1->setAlignment(Qt::AlignCenter);

    Static2 = makeStatic(this, QPoint(8, 40), QSize(320, 72));
    Static2->setText(QStringLiteral("Nevalidan artikal"));
    Static2->setFont(gui::fontFromName("24.Arial Black"));
    Static2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Static3 = makeStatic(this, QPoint(8, 8), QSize(396, 20));
    Static3->setText(QStringLiteral("Shift + F10 za nastavak"));
    Static3->setAlignment(Qt::AlignCenter);
}

void TProdajaStop::Create()
{
    if (m_owner && m_owner->window()->windowHandle()) {
        // winId() forces the native window into being; before that windowHandle() is null.
        winId();
        windowHandle()->setTransientParent(m_owner->window()->windowHandle());
    }
    if (m_visible)
        show();
}

void TProdajaStop::Destroy()
{
    // Only the native window goes; the C++ object lives on until its owner drops it.
    hide();
    destroy();
}

void TProdajaStop::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void TProdajaStop::keyPressEvent(QKeyEvent *event)
{
    // Esc and Enter would end a dialog; here only Shift+F10 does, in PRODAJASTOP.
    event->accept();
}

void TProdajaStop::reject() {}

void PRODAJASTOP(QWidget *blocked)
{
    // Read before the disabling below, which takes the focus away. Both are QPointers because the
    // nested loop can run code that deletes the widgets.
    QPointer<QWidget> focus = QApplication::focusWidget();
    QPointer<QWidget> block = blocked;
    if (block)
        block->setEnabled(false);

    TProdajaStop alarm(blocked, TProdajaStop::DefaultPos, TProdajaStop::DefaultSize, true);
    // Above an order screen that is itself application-modal, and taking the input.
    alarm.setWindowModality(Qt::ApplicationModal);
    // Create() shows the window, and modality set on a visible window would not take effect, so it
    // comes after.
    alarm.Create();
    alarm.Static1->hide();
    // On a 1920 by 1080 screen at the origin, a 417 by 148 window moves to 959-208, 539-73, that
    // is 751, 466.
    if (const QScreen *screen = alarm.screen())
        alarm.move(screen->geometry().center() - alarm.rect().center());
    alarm.activateWindow();
    alarm.setFocus(Qt::OtherFocusReason);

    platform::Clock &clock = platform::currentClock();
    platform::Clock::TimePoint lastBlink = clock.now();

    QEventLoop loop;
    ShiftF10Filter filter(loop);
    qApp->installEventFilter(&filter);
    QTimer poll;
    poll.setInterval(PollMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clock.elapsedMs(lastBlink) < AlarmBlinkPauseMs)
            return;
        alarm.Static1->show();
        // Paints at once, because no paint event is handled before hide(); the icon shows for as
        // long as play() takes.
        alarm.Static1->repaint();
        platform::currentTone().play(AlarmToneHz, platform::ticksToMilliseconds(AlarmToneTicks));
        alarm.Static1->hide();
        // Taken after the tone, so the pause counts from the end of a blink.
        lastBlink = clock.now();
    });
    poll.start();
    if (!filter.pressed)
        loop.exec();
    poll.stop();
    qApp->removeEventFilter(&filter);

    alarm.Destroy();
    if (block)
        block->setEnabled(true);
    // A disabled widget cannot take the focus, so this follows the enabling.
    if (focus) {
        focus->window()->activateWindow();
        focus->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace kelvora
