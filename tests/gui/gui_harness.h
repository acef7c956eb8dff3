#pragma once

// Helpers for GUI tests: a watchdog that ends modal loops that run too long,
// and ways to act on a modal window once it is shown, or to send it keys and
// clicks.

#include "gui/keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvora::test {

// Closes what keeps a modal loop running: the modal window on top (a dialog
// is rejected, any other window closed) and any open popup. When no modal
// window is open, every visible top-level window is closed, which ends loops
// that run without one. Returns the number of windows closed.
inline int closeModalWidgets()
{
    int closed = 0;
    if (QWidget *popup = QApplication::activePopupWidget()) {
        popup->close();
        ++closed;
    }
    if (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        return closed + 1;
    }
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            w->close();
            ++closed;
        }
    }
    return closed;
}

inline QString describeWidget(const QWidget *w)
{
    if (!w)
        return QStringLiteral("no window");
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), w->windowTitle());
}

// Fails the test when a modal loop runs longer than the given time: it records
// the failure (or calls onExpire) and closes modal windows until destroyed.
// Should the GUI thread stop handling events altogether, a backstop thread
// ends the test program after three times the time.
class ModalWatchdog
{
public:
    using Expired = std::function<void(const QString &what)>;

    explicit ModalWatchdog(double seconds, Expired onExpire = {})
        : m_seconds(seconds), m_onExpire(std::move(onExpire))
    {
        m_timer.setSingleShot(false);
        m_timer.setInterval(static_cast<int>(seconds * 1000));
        QObject::connect(&m_timer, &QTimer::timeout, [this] { expire(); });
        m_timer.start();

        const auto limit = std::chrono::milliseconds(static_cast<long long>(seconds * 3000) + 2000);
        m_backstop = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, limit, [this] { return m_disarmed; })) {
                std::fprintf(stderr, "ModalWatchdog: the GUI thread is stuck, ending the test program\n");
                std::fflush(stderr);
                std::_Exit(1);
            }
        });
    }

    ~ModalWatchdog()
    {
        disarm();
        m_backstop.join();
    }

    ModalWatchdog(const ModalWatchdog &) = delete;
    ModalWatchdog &operator=(const ModalWatchdog &) = delete;

    bool fired() const { return m_fired; }

    void disarm()
    {
        m_timer.stop();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_disarmed = true;
        }
        m_done.notify_all();
    }

private:
    void expire()
    {
        if (!m_fired) {
            m_fired = true;
            const QString what = describeWidget(QApplication::activeModalWidget());
            if (m_onExpire)
                m_onExpire(what);
            else
                ADD_FAILURE() << "modal loop ran longer than " << m_seconds << " s: " << what.toStdString();
            m_timer.setInterval(100); // keep closing nested boxes
        }
        closeModalWidgets();
    }

    double m_seconds;
    Expired m_onExpire;
    QTimer m_timer;
    bool m_fired = false;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_disarmed = false;
    std::thread m_backstop;
};

// Runs action with the modal window as soon as one is shown (polling the
// event loop that shows it). Fails the test if none shows within the time.
inline void whenModal(std::function<void(QWidget *)> action, int timeoutMs = 15000)
{
    auto *timer = new QTimer;
    auto started = std::chrono::steady_clock::now();
    auto shownAt = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action = std::move(action), started, shownAt, timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && !shownAt->has_value())
            *shownAt = std::chrono::steady_clock::now();
        // A window still fading in runs this timer before it has taken the
        // focus: wait for the focus to arrive (a window without a focusable
        // control is taken after a second).
        QWidget *focused = QApplication::focusWidget();
        const bool focusInside = modal && focused && (focused == modal || modal->isAncestorOf(focused));
        const bool waitedEnough = shownAt->has_value()
            && std::chrono::steady_clock::now() - **shownAt > std::chrono::seconds(1);
        if (modal && modal->isVisible() && (focusInside || waitedEnough)) {
            timer->stop();
            timer->deleteLater();
            action(modal);
            return;
        }
        if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(timeoutMs)) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window was shown within " << timeoutMs << " ms";
        }
    });
    timer->start();
}

// Runs the steps one after the other, each from the event loop once everything
// the one before set off has been handled, as separate actions of a user are: a
// modal run that a step ended has returned before the next step runs. The
// steps end with context; the counter, when given, counts the steps run.
inline void inTurn(QObject *context, std::vector<std::function<void()>> steps, std::shared_ptr<int> done = {})
{
    auto queue = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [context, queue, next, done](std::size_t i) {
        if (i >= queue->size()) {
            *next = nullptr; // breaks the cycle of the shared function
            return;
        }
        QTimer::singleShot(0, context, [queue, next, done, i] {
            (*queue)[i]();
            if (done)
                ++*done;
            if (*next)
                (*next)(i + 1);
        });
    };
    (*next)(0);
}

// Sends a key, given by its program key code, to a widget (a press and a
// release, handled at once).
inline void pressKey(QWidget *target, int code)
{
    const std::optional<gui::KeyStroke> stroke = gui::keyStroke(code);
    ASSERT_TRUE(stroke.has_value()) << "no key gives code " << code;
    QTest::sendKeyEvent(QTest::Click, target, stroke->key, stroke->text, stroke->modifiers);
}

// The same, to the widget that has the keyboard focus (or the modal window).
inline void pressKeyOnFocus(int code)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeModalWidget();
    ASSERT_NE(target, nullptr) << "no widget to send key " << code << " to";
    pressKey(target, code);
}

// The first button below parent whose caption, without its mnemonic mark,
// is the given text.
inline QAbstractButton *findButton(QWidget *parent, const QString &caption)
{
    for (QAbstractButton *b : parent->findChildren<QAbstractButton *>()) {
        QString shown = b->text();
        shown.remove(QLatin1Char('&'));
        if (shown == caption)
            return b;
    }
    return nullptr;
}

// A left click in the middle of the button of that caption under parent.
inline void clickButton(QWidget *parent, const QString &caption)
{
    QAbstractButton *button = findButton(parent, caption);
    ASSERT_NE(button, nullptr) << "no button " << caption.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace kelvora::test
