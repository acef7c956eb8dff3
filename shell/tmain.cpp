/*
 * Builds the main window and runs it until a button or the close box sets a modal result. The
 * buttons reach the rest of the program through one shared set of actions, which
 * setMainWindowActions replaces. The actions for "Admin" and "Prodaja" are looked up at each
 * click, but the one for the shown window is tested once in MAINDISP, so it must be set before
 * that call.
 */
#include "shell/tmain.h"

#include "core/codepage.h"
#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/prompt.h"
#include "shell/main_picture.h"

#include <QCloseEvent>
#include <QPixmap>
#include <QTimer>

namespace kelvora {

namespace {

// A static inside the function is built on first use, so actions can be set whatever the order of
// static initialisation.
MainWindowActions &mainWindowActions()
{
    static MainWindowActions a;
    return a;
}

gui::PushButton *makeButton(QWidget *parent, QPoint pos, const char *caption)
{
    auto *button = new gui::PushButton(parent, pos, QSize(100, 100), caption);
    button->setFont(gui::fontFromName("12.Verdana Bold"));
    button->setFocusPolicy(Qt::StrongFocus);
    gui::setBackgroundColor(button, gui::color::ButtonFace);
    gui::setForegroundColor(button, gui::color::ButtonText);
    return button;
}

} // namespace

void setMainWindowActions(MainWindowActions a)
{
    mainWindowActions() = std::move(a);
}

TMain::TMain(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner), m_pos(pos), m_size(size)
{
    setWindowTitle(QStringLiteral("Zentaro (Ver:1.5 2012)"));
    setWindowIcon(mainWindowIcon());
    setFont(gui::fontFromName("8.Arial"));
    gui::setBackgroundColor(this, gui::color::White);
    setMinimumSize(640, 480);

    ImgPanel = new gui::PictureStatic(this, {4, 4}, {492, 440}, QPixmap::fromImage(mainWindowPicture()));
    BtnAdmin = makeButton(this, {516, 344}, "Admin");
    BtnAdmin->Activate = [this](gui::PushButton &) { Admin(); };
    BtnProd = makeButton(this, {516, 168}, "Prodaja");
    BtnProd->Activate = [this](gui::PushButton &) { Konobar(); };
    BtnIzlaz = makeButton(this, {516, 4}, "Izlaz");
    BtnIzlaz->Activate = [this](gui::PushButton &) { setModalResult(2); };
}

void TMain::Create()
{
    gui::setBottomLeftGeometry(this, m_pos, m_size);
    gui::TDialog::Create();
}

void TMain::Admin()
{
    if (mainWindowActions().admin)
        mainWindowActions().admin(this);
    else
        gui::prompt().message(this, "Paznja", cp852("Administracija još nije dostupna."));
}

void TMain::Konobar()
{
    if (mainWindowActions().konobar)
        mainWindowActions().konobar(this);
}

void TMain::closeEvent(QCloseEvent *event)
{
    // The result is set here because reject() is empty in this class and ends nothing.
    setModalResult(2);
    event->accept();
}

void MAINDISP()
{
    TMain window;
    window.Create();
    // Must follow Create, which sets the geometry from m_pos and would undo the centring.
    window.centerOver();
    if (mainWindowActions().shown)
        QTimer::singleShot(0, &window, [&window] { mainWindowActions().shown(&window); });
    window.ShowModal();
    window.Destroy();
}

} // namespace kelvora
