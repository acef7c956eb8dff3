/*
 * Lets waiters log in one after another on a single panel that is built once and reused. An
 * accepted log-in copies the waiter's data into SysUsr and onto the panel, then RunForm holds the
 * loop until he leaves the panel. A log-in ending with anything but 1 ends the station, and the
 * LoggedOut guard clears SysUsr on the way out, also when an exception ends it.
 */
#include "waiter/kasadisp.h"

#include "core/tquery.h"
#include "gui/busybox.h"
#include "gui/edit_string.h"
#include "gui/image.h"
#include "app/appsys.h"
#include "gui/form_controls.h"
#include "waiter/konobar.h"
#include "waiter/konobar_login.h"
#include "core/text_utils.h"

#include <memory>
#include <string>

namespace kelvora {

namespace {

// Empties SysUsr however the station ends, so that no waiter stays logged in.
class LoggedOut
{
public:
    LoggedOut() = default;
    ~LoggedOut() { SysUsr()->SetData(); }
    LoggedOut(const LoggedOut &) = delete;
    LoggedOut &operator=(const LoggedOut &) = delete;
};

} // namespace

void KASADISP(QWidget *oParent, fiscal::TFpDriver &oFp)
{
    LoggedOut loggedOut;

    auto busy = std::make_unique<gui::TBusyBox>(oParent);
    busy->Create();
    busy->Show("Ucitavanje postavki ...");
    auto panel = std::make_unique<TKonobar>(oParent);
    panel->Fp = &oFp;
    panel->Create();
    busy->Destroy();
    busy.reset();

    bool working = true;
    while (working) {
        // The previous waiter's data must be gone before the next log-in shows.
        SysUsr()->SetData();
        TKonobarLogIn login(oParent);
        login.Create();
        login.centerOver();
        working = login.ShowModal(login.EdtLogIn) == 1;
        if (!working) {
            login.Destroy();
            break;
        }

        const TTypePtr user = SysUsr();
        for (const char *name : {"Sifra", "Ime", "Prezime", "Jmbg", "LkBr"})
            user->set(name, login.OutParam->get(name));
        panel->Foto->SetData(login.OutParam->get("Foto").toText());
        panel->LblKonobar->SetCaption(std::string(trimBlanks(user->get("Ime").toText())) + " "
                                      + std::string(trimBlanks(user->get("Prezime").toText())));
        // These parameters take effect when ShowPanel refreshes the lists, which RunForm brings
        // about.
        panel->QryPor->set("KONOBAR", user->get("Sifra"));
        panel->QryStv->set("DOKID", "");
        login.Destroy();

        panel->RunForm();
    }

    panel->Destroy();
}

} // namespace kelvora
