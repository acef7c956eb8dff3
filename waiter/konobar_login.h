#pragma once

// TKonobarLogIn: the waiter's log-in at the waiter station, titled "Prijava
// Korisnika". The waiter types his numeric code (masked, digits only) and
// presses Enter or ">>"; an accepted code ends the dialog with 1 and leaves the
// user's data in OutParam (Sifra, Ime, Prezime, Jmbg, LkBr, Foto); a refused
// one shows "Nevalidna prijava !" and keeps the dialog open. Esc or the close
// button end it with 2.
//
//     TKonobarLogIn login(owner);
//     login.Create();
//     login.centerOver();
//     if (login.ShowModal(login.EdtLogIn) == 1)
//         ... login.OutParam ...
//     login.Destroy();

#include "gui/modal_form.h"
#include "station/code_login.h"

#include <QPoint>
#include <QSize>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QPixmap;
class QPushButton;

namespace kelvora::gui {
class TEditString;
}
namespace kelvora::gui {
class Label;
class PictureStatic;
class PushButton;
}

namespace kelvora {

// The active waiter whose log-in code is the number that the typed text begins
// with (no digits count as 0). The administrator's row never logs in here. The
// code travels as a bound parameter, so a failed statement's box never shows
// it. The members as TKonobarLogIn hands them out: Sifra, Ime, Prezime, Jmbg,
// LkBr as read, Foto the photo's bytes or "". No value when no waiter has that
// code or the statement failed.
std::optional<TTypePtr> waiterByCode(std::string_view typed);

class TKonobarLogIn : public gui::TDialog
{
public:
    static constexpr QPoint DefaultPos{314, 66};
    static constexpr QSize DefaultSize{226, 180};

    // New: the window and its four children, none created yet.
    explicit TKonobarLogIn(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    QLabel *IcoLogIn = nullptr;
    gui::Label *InfLogIn = nullptr;
    gui::TEditString *EdtLogIn = nullptr;
    QPushButton *BtnLogIn = nullptr;

    // Checks the typed code: fills OutParam and ends the dialog with 1, or shows
    // "Nevalidna prijava !" and empties the entry.
    void LogIn();
};

} // namespace kelvora
