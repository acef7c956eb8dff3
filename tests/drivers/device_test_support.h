#pragma once

// What the driver tests share: a Qt application for the receipt's windows, a
// driver opened on a serial port, and the boxes shown as text.

#include "dravlink/value.h"
#include "gui/scripted_prompt.h"

#include <QApplication>

#include <cstdlib>
#include <string>
#include <vector>

namespace kelvora::test {

// The receipt flow shows its progress window: the device programs have no
// QApplication of their own.
inline void ensureQApplication()
{
    if (QApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test_device";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

// Makes driver d for serial port `port`, printing in Latin letters, and opens it.
template<typename Driver>
bool openOnPort(Driver &d, int port)
{
    d.Init({dravlink::Value(), dravlink::Value(), dravlink::Value(port), dravlink::Value(), dravlink::Value(false)});
    d.Create();
    return d.Open();
}

// The boxes shown, each as its title, a blank and its text.
inline std::vector<std::string> shownBoxes(const gui::ScriptedPrompt &boxes)
{
    std::vector<std::string> out;
    for (const auto &call : boxes.calls())
        out.push_back(call.title + " " + call.text);
    return out;
}

} // namespace kelvora::test
