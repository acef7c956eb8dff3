#pragma once

// TAdminLogIn: "Prijava Administratora", the log-in in front of the back office.
// The administrator types his numeric code (digits only, masked) and presses Enter
// or ">>"; the code of the row '000000' of korisnik ends the dialog with 1, any
// other shows "Nevalidna prijava." and leaves the dialog as it was. Esc or closing
// the window leaves it without logging in (2), as every log-in box.
//
//     TAdminLogIn login(mainWindow);
//     login.Create();
//     login.centerOver();
//     if (login.ShowModal(login.EdtLogIn) == 1)
//         ... open the administrator menu ...
//     login.Destroy();

#include "gui/modal_form.h"

#include <QPoint>
#include <QSize>

#include <string_view>

class QPushButton;

namespace kelvora::gui {
class TEditString;
}
namespace kelvora::gui {
class Label;
class PictureStatic;
}

namespace kelvora {

// True when the administrator's row holds the code the typed text reads as (no
// digits read as 0, leading zeros fall away). The database compares; the code is
// a bound parameter, so no failure box can show it. A failed statement is false.
bool adminCodeMatches(std::string_view typed);

class TAdminLogIn : public gui::TDialog
{
public:
    static constexpr QPoint DefaultPos{314, 66};
    static constexpr QSize DefaultSize{226, 180};

    explicit TAdminLogIn(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    gui::PictureStatic *IcoLogIn = nullptr;
    gui::Label *InfLogIn = nullptr;
    gui::TEditString *EdtLogIn = nullptr;
    QPushButton *BtnLogIn = nullptr;

    // Checks the typed code: ends the dialog with 1, or shows "Nevalidna prijava."
    // and keeps the field as typed.
    void LogIn();
};

// The padlock on a red folder, the picture of the back office's code windows.
QPixmap adminPadlockPicture();

} // namespace kelvora
