#pragma once

// TMain: the main window, the program's first and last screen. A picture on the left and
// three buttons on the right: "Admin" opens the back office, "Prodaja" the waiter station
// inside a fiscal session, "Izlaz" ends the window (and with it the run). Its close box
// acts as "Izlaz".

#include "gui/modal_form.h"
#include "gui/form_controls.h"

#include <QPoint>
#include <QSize>

#include <functional>

class QCloseEvent;

namespace kelvora {

// What the buttons "Admin" and "Prodaja" run, given the main window. The program sets
// them (the back office and the fiscal session live in modules above the shell); without
// one, "Admin" tells that the back office is not available and "Prodaja" does nothing.
struct MainWindowActions
{
    std::function<void(QWidget *mainWindow)> admin;
    std::function<void(QWidget *mainWindow)> konobar;
    // Run once the main window is up (the program's update check).
    std::function<void(QWidget *mainWindow)> shown;
};
void setMainWindowActions(MainWindowActions actions);

class TMain : public gui::TDialog
{
public:
    explicit TMain(QWidget *owner = nullptr, QPoint pos = QPoint(283, 137), QSize size = QSize(640, 480));

    gui::PictureStatic *ImgPanel;
    gui::PushButton *BtnAdmin;
    gui::PushButton *BtnProd;
    gui::PushButton *BtnIzlaz;

    void Create() override;
    // The back office, after the administrator's log-in.
    void Admin();
    // The waiter station inside a fiscal session.
    void Konobar();

    // Esc does not end the program's main window.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPoint m_pos;
    QSize m_size;
};

// Shows the main window modally until it is ended.
void MAINDISP();

} // namespace kelvora
