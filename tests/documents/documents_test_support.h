#pragma once

// What the document screens' tests share: an action on the next modal window
// of a class, a data set's column, a grid's footer.

#include "dravlink/dataset.h"
#include "grid/dsbrowse.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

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
        if (window && window->isVisible() && window->ModalResult() == 0) {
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

// The column's values of every row as texts (others as displayed); the
// current row stays current.
inline std::vector<std::string> column(dravlink::DataSet &ds, const char *name)
{
    std::vector<std::string> values;
    const int row = ds.RecNo();
    for (int i = 1; i <= ds.RowCount(); ++i) {
        ds.GoTo(i);
        const dravlink::Value v = ds.get(name);
        values.push_back(v.isText() ? v.toText() : v.toDisplay());
    }
    ds.GoTo(row);
    return values;
}

// The footer text of the grid's column of that name; "?" for no such column.
inline std::string footer(const grid::TDsBrowse &grid, const std::string &name)
{
    for (int c = 1; c <= grid.columnCount(); ++c)
        if (grid.column(c).name == name)
            return grid.footerCaption(c);
    return "?";
}

} // namespace kelvora::test
