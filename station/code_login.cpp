/*
 * Builds the children of a log-in dialog and turns typed text into a code number. The caller's
 * logIn is copied into the entry's key handler, the button's Enter handling and its click handler,
 * so whatever it captures must stay valid as long as these widgets can call it. The returned
 * pointers let the caller read the entry and fill the message line.
 */
#include "station/code_login.h"

#include "gui/colors.h"
#include "gui/edit_string.h"
#include "gui/fonts.h"
#include "gui/form_controls.h"
#include "gui/geometry.h"
#include "gui/keys.h"

#include <QKeyEvent>

#include <algorithm>
#include <utility>

namespace kelvora {

namespace {

// ">>": Enter on it logs in as a click does.
class LogInButton : public gui::PushButton
{
public:
    LogInButton(QWidget *parent, std::function<void()> logIn)
        : gui::PushButton(parent, {168, 4}, {20, 20}, ">>"), m_logIn(std::move(logIn))
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter is accepted and handled here; the base class does not see it and so cannot act on
        // the same press a second time.
        if (gui::keyCode(*event) == gui::key::Enter) {
            event->accept();
            m_logIn();
            return;
        }
        gui::PushButton::keyPressEvent(event);
    }

private:
    std::function<void()> m_logIn;
};

} // namespace

CodeLogInControls buildCodeLogIn(gui::TDialog *dialog, const char *title, QPoint pos, QSize size,
                                 const QPixmap &picture, std::function<void()> logIn)
{
    dialog->setWindowTitle(QString::fromUtf8(title));
    dialog->setFont(gui::fontFromName("8.Arial"));
    gui::setBackgroundColor(dialog, gui::color::White);
    gui::setBottomLeftGeometry(dialog, pos, size);
    // Freezes the size that the geometry call has just set, so it must come after it.
    dialog->setFixedSize(dialog->size());

    CodeLogInControls controls;
    controls.icon = new gui::PictureStatic(dialog, {64, 52}, {92, 92}, picture);

    controls.info = new gui::Label(dialog, {4, 28}, {212, 20});
    controls.info->setFont(gui::fontFromName("10.MS Sans Serif Bold"));
    controls.info->setAlignment(Qt::AlignCenter);
    gui::setForegroundColor(controls.info, gui::color::Red);

    gui::TEditString *entry = new gui::TEditString(dialog, {60, 4}, {100, 20});
    entry->Length = 10;
    entry->Picture = "@N";
    entry->ClrUnSelected = gui::color::EntryBackground;
    entry->setEchoMode(QLineEdit::Password);
    entry->setFocusPolicy(Qt::StrongFocus);
    // The check runs first; the field then moves the focus on to ">>".
    entry->KeyBoard = [logIn](int key, gui::TEditString &) {
        if (key == gui::key::Enter)
            logIn();
    };
    controls.entry = entry;

    auto *button = new LogInButton(dialog, logIn);
    button->setFocusPolicy(Qt::StrongFocus);
    gui::setBackgroundColor(button, gui::color::ButtonFace);
    gui::setForegroundColor(button, gui::color::ButtonText);
    button->Activate = [logIn](gui::PushButton &) { logIn(); };
    controls.button = button;

    dialog->setTabOrder(entry, button);
    return controls;
}

// The result holds digits alone, whatever was typed: "  0042x" loses its blanks, stops at the x
// and becomes "42", while "x42" begins with no digit and becomes "0".
std::string codeNumber(std::string_view typed)
{
    const size_t first = typed.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return "0";
    size_t end = first;
    while (end < typed.size() && typed[end] >= '0' && typed[end] <= '9')
        ++end;
    std::string digits(typed.substr(first, end - first));
    // For nothing but zeros the search gives npos, which min() cuts to the length: all digits go
    // and the empty text becomes "0" below.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    // More digits than an int8 holds cannot be anybody's code.
    if (digits.empty() || digits.size() > 18)
        return "0";
    return digits;
}

} // namespace kelvora
