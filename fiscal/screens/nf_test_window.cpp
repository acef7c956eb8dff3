/*
 * Builds a fixed-size dialog with a text edit above an "Ok" button and runs it modally. A caller
 * fills it through setText and then calls showModal, which clears the result, centres the window
 * and blocks in exec. The "Ok" handler stores 2 in m_modalResult, so closing any other way leaves
 * the 0 set beforehand. Text crosses the interface as CP852, while the edit holds Unicode with
 * bare line feeds.
 */
#include "fiscal/screens/nf_test_window.h"

#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/text.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace kelvora {

NfTestWindow::NfTestWindow(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("NfDokument"));
    gui::setBottomLeftGeometry(this, QPoint(0, 0), QSize(284, 480));
    setFixedSize(size());

    m_edit = new QPlainTextEdit(this);
    gui::setBottomLeftGeometry(m_edit, QPoint(4, 36), QSize(268, 400));
    m_edit->setFont(gui::fontFromName("10.Courier New CE"));
    gui::setBackgroundColor(m_edit, gui::color::EntryBackground);
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setTabChangesFocus(true);
    m_edit->setFocusPolicy(Qt::StrongFocus);

    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    gui::setBottomLeftGeometry(m_ok, QPoint(80, 4), QSize(100, 24));
    m_ok->setFont(gui::fontFromName("8.MS Sans Serif Bold"));
    m_ok->setAutoDefault(false);
    // Enter on the focused "Ok" closes the window, as on the till's own platform.
    m_ok->setDefault(true);
    m_ok->setFocusPolicy(Qt::StrongFocus);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_modalResult = 2;
        done(m_modalResult);
    });
}

void NfTestWindow::setText(const std::string &cp852)
{
    QString shown = gui::cp852ToQString(cp852);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_edit->setPlainText(shown);
}

std::string NfTestWindow::text() const
{
    QString held = m_edit->toPlainText();
    // A bare LF given to setText also comes back as CR LF, so the result can differ from what was
    // set.
    held.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return gui::qStringToCp852(held);
}

int NfTestWindow::showModal()
{
    m_modalResult = 0;
    centreOnScreen();
    m_ok->setFocus();
    // exec() runs a nested event loop in which the dialog can be deleted, for instance along with
    // its owner. The guarded pointer then reads null and 0 is returned without touching the
    // member.
    const QPointer<NfTestWindow> self(this);
    exec();
    return self ? m_modalResult : 0;
}

void NfTestWindow::centreOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

} // namespace kelvora
