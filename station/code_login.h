#pragma once

// The window of a code log-in, shared by the waiter's log-in at the waiter station and the
// administrator's at the back office: its children and their layout. What a code admits is
// each log-in's own.

#include "gui/modal_form.h"

#include <QPoint>
#include <QSize>

#include <functional>
#include <string>
#include <string_view>

class QPixmap;

namespace kelvora::gui {
class TEditString;
class Label;
class PictureStatic;
class PushButton;
// The number a code entry holds, as decimal digits without leading zeros: the
// digits the text begins with (blanks before them skipped); "0" for none.
std::string codeNumber(std::string_view typed);

} // namespace kelvora::gui

namespace kelvora {

// The children of a code log-in window, the waiter's and the administrator's.
struct CodeLogInControls
{
    gui::PictureStatic *icon = nullptr;
    gui::Label *info = nullptr;
    gui::TEditString *entry = nullptr;
    gui::PushButton *button = nullptr;
};

// Lays out a code log-in window: the title, the picture, an empty message line,
// the masked ten-digit entry and ">>". Enter in the entry, Enter on ">>" and a
// click on it call logIn.
CodeLogInControls buildCodeLogIn(gui::TDialog *dialog, const char *title, QPoint pos, QSize size,
                                 const QPixmap &picture, std::function<void()> logIn);

// The number a code entry holds, as decimal digits without leading zeros: the
// digits the text begins with (blanks before them skipped); "0" for none.
std::string codeNumber(std::string_view typed);

} // namespace kelvora
