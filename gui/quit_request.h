#pragma once

// The request to end the program: a quit event sent to the application (the window
// system or a session shutting the program down), or SIGTERM / SIGHUP (a kiosk or a
// system going down). The screens run event loops of their own and the program never
// enters QApplication::exec, so Qt's own quit reaches none of them: every own loop
// asks quitRequested() and leaves, each screen ends as cancelled, no new screen runs,
// and MAIN returns.

#include <QObject>

namespace kelvora::gui {

// True once the program has been asked to end.
bool quitRequested();
// Asks the program to end: marks it and leaves every event loop running now.
void requestQuit();
// Forgets a request (tests that run screens again in the same process).
void clearQuitRequest();

// Turns the quit event and the signals into requestQuit() for the life of the object;
// the program makes one in main, on the GUI thread, after the application.
class QuitWatch : public QObject
{
public:
    QuitWatch();
    ~QuitWatch() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace kelvora::gui
