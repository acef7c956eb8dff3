#pragma once

// ModalForm: the life cycle of every screen.
//
//     TKonobarLogIn login(owner);     // New: the screen makes its controls
//     login.InpParam->Set(...);       // the opener hands its input
//     login.Create();                 // controls created, then OnFormLoad()
//     login.centerOver(owner);
//     if (login.ShowModal(focus) == 1)
//         ... read login.OutParam ...
//     login.Destroy();
//
// ModalResult is 0 while the screen runs, 1 when it was accepted and 2 when it
// was cancelled, closed or hidden. A screen ends its run with setModalResult;
// Esc (QDialog's reject) and the close button end it with 2. A screen whose
// close handler ignores the close event keeps running. A screen may be run
// again before it is destroyed: the run only hides it.
//
// TDialog adds the fade-in of the lookup windows and the window settings of
// the generic edit form.

// moc cannot read the C++20 library headers these bring in.
#ifndef Q_MOC_RUN
#include "core/ttype.h"
#endif

#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

class QEventLoop;
class QTimer;

namespace kelvora::gui {

class ModalForm : public QDialog
{
    Q_OBJECT

public:
    // The owner is the window that opens the screen (or none); the screen is
    // a top-level window on the desktop, kept above its owner.
    explicit ModalForm(QWidget *owner = nullptr);
    ~ModalForm() override;

    // Input and output records: the opener fills InpParam between New and
    // Create; the screen fills OutParam before it ends with 1.
    TTypePtr InpParam;
    TTypePtr OutParam;

    // Creates the controls not yet created (Control::createChildren), then
    // calls OnFormLoad. Screens that need another order override it.
    virtual void Create();

    // Runs the screen until it ends and returns ModalResult. focus, when
    // given, is the control that gets the keyboard focus first. Afterwards
    // the widget that had the focus before gets it back. A screen that is
    // already running returns -1 at once.
    int ShowModal(QWidget *focus = nullptr);

    // Hides the window and releases its native window; the object itself
    // (and its controls) go with its destructor.
    void Destroy();

    int ModalResult() const { return m_modalResult; }
    // Any value but 0 ends a run once the current event has been handled;
    // set back to 0 within the same event it keeps the screen running.
    void setModalResult(int result);
    bool IsModal() const { return m_isModal; }

    QWidget *owner() const { return m_owner; }

    // Centres the window over reference, or on the screen without one:
    // position = (reference size - own size) / 2 on each axis.
    void centerOver(const QWidget *reference = nullptr);

protected:
    // Fills the controls from InpParam or the database; runs at the end of
    // Create.
    virtual void OnFormLoad();

    // The modal run; showWindow makes the window visible.
    int runModal(QWidget *focus, const std::function<void()> &showWindow);

    // accept() ends the run with 1, reject() with 2, unless a result is set.
    void done(int result) override;
    bool event(QEvent *event) override;
    // Lets the close through; a screen refuses it by ignoring the event.
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void endRun(int result);
    void checkEnd();
    void keepAboveOwner();
    void claimFocus();

    QPointer<QWidget> m_owner;
    int m_modalResult = 0;
    bool m_isModal = false;
    QEventLoop *m_loop = nullptr;
    bool m_ended = false;
    int m_endResult = 0;
    bool m_reshowing = false;
    QTimer *m_focusClaim = nullptr;
    int m_focusClaims = 0;
};

class TDialog : public ModalForm
{
    Q_OBJECT

public:
    // A fixed dialog border with title bar and system menu, no minimise or
    // maximise button and no icon.
    explicit TDialog(QWidget *owner = nullptr);

    // As ModalForm::ShowModal; a window that is not yet visible fades in
    // from transparent in nFade steps of 50 ms (none for nFade <= 0). User
    // input waits until the fade is over.
    int ShowModal(QWidget *focus = nullptr, int nFade = 0);

    // The opacities (0-255) of a fade in nFade steps, the final 255 included:
    // 5 steps give 51, 102, 153, 204, 255, 255.
    static std::vector<int> fadeAlphas(int nFade);

protected:
    // Sets the window's opacity; a step of the fade.
    virtual void setFadeAlpha(int alpha);
};

} // namespace kelvora::gui
