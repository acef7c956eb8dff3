#pragma once

// Acting on a screen of the waiter station once it runs: the panel, the payment
// dialog or the order screen, each in a modal loop of its own.

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <typeinfo>

namespace kelvora::test {

// Runs action once a modal window of class T is shown, active and still running.
template<class T>
void whenShown(std::function<void(T &)> action, int timeoutMs = 8000)
{
    auto *timer = new QTimer;
    const auto started = std::chrono::steady_clock::now();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action = std::move(action), started, timeoutMs] {
        auto *window = dynamic_cast<T *>(QApplication::activeModalWidget());
        if (window && window->isVisible() && window->ModalResult() == 0 && QApplication::activeWindow() == window) {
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

} // namespace kelvora::test
