#pragma once

// Acting on a modal window once it runs, from inside its own modal loop.

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <typeinfo>

namespace kelvora::test {

// Runs action once a modal window of class T is shown and still running; with
// mustBeActive, once it is also the active window (screens that open one modal
// window over another, each in a loop of its own, are acted on only when on top).
template<class T>
void whenModalRuns(std::function<void(T &)> action, int timeoutMs, bool mustBeActive)
{
    auto *timer = new QTimer;
    const auto started = std::chrono::steady_clock::now();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action = std::move(action), started, timeoutMs, mustBeActive] {
        auto *window = dynamic_cast<T *>(QApplication::activeModalWidget());
        if (window && window->isVisible() && window->ModalResult() == 0
            && (!mustBeActive || QApplication::activeWindow() == window)) {
            timer->stop();
            timer->deleteLater();
            action(*window);
            return;
        }
        if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(timeoutMs)) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no " << typeid(T).name() << " was shown within " << timeoutMs << " ms";
        }
    });
    timer->start();
}

// Runs action once a modal window of class T is shown and still running.
template<class T>
void whenShown(std::function<void(T &)> action, int timeoutMs = 15000)
{
    whenModalRuns<T>(std::move(action), timeoutMs, false);
}

// The same once it is also the active window: the waiter station's panel, payment
// dialog and order screen each run in a modal loop of their own.
template<class T>
void whenActive(std::function<void(T &)> action, int timeoutMs = 15000)
{
    whenModalRuns<T>(std::move(action), timeoutMs, true);
}

} // namespace kelvora::test
