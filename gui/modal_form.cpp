#include "gui/modal_form.h"

#include "gui/control.h"
#include "gui/geometry.h"
#include "gui/quit_request.h"
#include "platform/clock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace kelvora::gui {

ModalForm::ModalForm(QWidget *owner)
    : QDialog(nullptr), InpParam(TType::New()), OutParam(TType::New()), m_owner(owner)
{
}

ModalForm::~ModalForm()
{
    if (m_loop)
        m_loop->exit();
}

void ModalForm::Create()
{
    Control::createChildren(this);
    OnFormLoad();
}

void ModalForm::OnFormLoad() {}

int ModalForm::ShowModal(QWidget *focus)
{
    return runModal(focus, [this] { show(); });
}

void ModalForm::Destroy()
{
    m_isModal = false;
    hide();
    destroy();
}

void ModalForm::setModalResult(int result)
{
    m_modalResult = result;
    if (m_isModal && result != 0)
        QMetaObject::invokeMethod(this, &ModalForm::checkEnd, Qt::QueuedConnection);
}

void ModalForm::checkEnd()
{
    if (m_isModal && m_modalResult != 0)
        endRun(m_modalResult);
}

void ModalForm::endRun(int result)
{
    if (m_ended)
        return;
    m_ended = true;
    m_endResult = result;
    if (m_loop)
        m_loop->exit();
}

void ModalForm::keepAboveOwner()
{
    // Not a Qt parent: the opener owns the screen object, and a parent would
    // delete it a second time. The window system still keeps it above its owner.
    if (!m_owner)
        return;
    QWidget *ownerWindow = m_owner->window();
    if (!ownerWindow->windowHandle())
        return;
    winId();
    if (QWindow *own = windowHandle())
        own->setTransientParent(ownerWindow->windowHandle());
}

void ModalForm::claimFocus()
{
    // A window system grants the focus when it gets round to it, and may give it
    // back meanwhile to the window that had it before a box closed: for a short
    // while the screen asks again whenever it is the screen on top yet not the
    // active window, so that what is typed reaches it.
    constexpr int ClaimMs = 50;
    constexpr int Claims = 30;
    if (!m_focusClaim) {
        m_focusClaim = new QTimer(this);
        m_focusClaim->setInterval(ClaimMs);
        connect(m_focusClaim, &QTimer::timeout, this, [this] {
            if (!m_isModal || !isVisible() || ++m_focusClaims > Claims) {
                m_focusClaim->stop();
                return;
            }
            const QWidget *top = QApplication::activeModalWidget();
            if (!isActiveWindow() && (!top || top == this))
                activateWindow();
        });
    }
    m_focusClaims = 0;
    m_focusClaim->start();
}

int ModalForm::runModal(QWidget *focus, const std::function<void()> &showWindow)
{
    if (m_loop)
        return -1;

    QPointer<QWidget> previousFocus = QApplication::focusWidget();
    QPointer<QWidget> wanted = focus;
    m_isModal = true;
    m_ended = false;
    m_endResult = 0;

    // Modality takes effect when a window is shown.
    if (windowModality() != Qt::ApplicationModal) {
        if (isVisible()) {
            m_reshowing = true;
            hide();
            setWindowModality(Qt::ApplicationModal);
            show();
            m_reshowing = false;
        } else {
            setWindowModality(Qt::ApplicationModal);
        }
    }
    // Enter moves on like Tab; no button takes it as the dialog's default.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    keepAboveOwner();
    showWindow();
    activateWindow();
    if (wanted)
        wanted->setFocus(Qt::OtherFocusReason);
    claimFocus();

    m_modalResult = 0;
    m_isModal = true;
    // A program asked to end runs no screen, and a screen running then ends cancelled.
    if (quitRequested())
        endRun(2);
    if (!m_ended) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
        if (!m_ended) {
            // Left by the application's exit, not by the screen.
            requestQuit();
            endRun(2);
        }
    }
    if (m_modalResult != m_endResult)
        m_modalResult = m_endResult;

    m_isModal = false;
    hide();
    setWindowModality(Qt::NonModal);
    if (m_owner)
        m_owner->window()->activateWindow();
    if (previousFocus) {
        previousFocus->window()->activateWindow();
        previousFocus->setFocus(Qt::OtherFocusReason);
    }
    return m_modalResult;
}

void ModalForm::done(int result)
{
    if (m_isModal) {
        if (m_modalResult == 0)
            setModalResult(result == QDialog::Accepted ? 1 : 2);
        return;
    }
    hide();
}

bool ModalForm::event(QEvent *event)
{
    // Enter presses the push button that has the focus, as Space does. A push
    // button passes Enter on to its window unless it is a default button,
    // which none is here, so no other button ever takes it.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *button = qobject_cast<QPushButton *>(focusWidget());
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && button && button->isVisible()
            && button->isEnabled()) {
            button->click();
            event->accept();
            return true;
        }
    }
    const bool handled = QDialog::event(event);
    // A close that a handler refused leaves the screen running; of one it let
    // through, a result that the handler set wins over the 2.
    if (event->type() == QEvent::Close && m_isModal && event->isAccepted())
        endRun(m_modalResult != 0 ? m_modalResult : 2);
    return handled;
}

void ModalForm::closeEvent(QCloseEvent *event)
{
    // QDialog's handler refuses the close when reject() leaves the window up, as
    // a screen without an action of its own for Esc does; only a screen's own
    // handler refuses it here.
    event->accept();
}

void ModalForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (m_isModal && !m_reshowing && !isVisible())
        endRun(m_modalResult != 0 ? m_modalResult : 2);
}

void ModalForm::centerOver(const QWidget *reference)
{
    gui::centerOver(this, reference);
}

TDialog::TDialog(QWidget *owner) : ModalForm(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(QIcon());
    setSizeGripEnabled(false);
}

std::vector<int> TDialog::fadeAlphas(int nFade)
{
    std::vector<int> alphas;
    if (nFade <= 0)
        return alphas;
    // The steps add up in floating point as the fade always has; the final
    // 255 follows in any case.
    const double step = 100.0 / nFade;
    for (double i = step; i <= 100.0; i += step)
        alphas.push_back(static_cast<int>(std::lround(255.0 * i / 100.0)));
    alphas.push_back(255);
    return alphas;
}

void TDialog::setFadeAlpha(int alpha)
{
    setWindowOpacity(alpha / 255.0);
}

int TDialog::ShowModal(QWidget *focus, int nFade)
{
    const bool fade = nFade > 0 && !isVisible();
    return runModal(focus, [this, fade, nFade] {
        if (!fade) {
            show();
            return;
        }
        setFadeAlpha(0);
        show();
        const std::vector<int> alphas = fadeAlphas(nFade);
        for (std::size_t i = 0; i + 1 < alphas.size(); ++i) {
            setFadeAlpha(alphas[i]);
            // Paint the step; keys and clicks wait until the window is opaque.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            platform::currentClock().sleep(50);
        }
        setFadeAlpha(alphas.back());
    });
}

} // namespace kelvora::gui
