/*
 * Holds a till through a lock in the database and remembers whether the session still has it.
 * takeTill, heldTill and tillLost go through current(), which starts a blank state for a new
 * connection and registers takeBack on it. After a reconnect takeBack asks for the same till
 * again; if that fails, the state is marked lost and heldTill answers "" until takeTill succeeds
 * or the connection changes.
 */
#include "app/till_session.h"

#include "app/appsys.h"
#include "core/codepage.h"
#include "core/text_utils.h"
#include "dravlink/host.h"
#include "dravlink/statements.h"

#include <memory>

namespace kelvora {

using dravlink::Value;

namespace {

struct TillSession
{
    // Weak, so that this state does not keep a replaced connection alive.
    std::weak_ptr<dravlink::TDravlink> connection;
    std::string till;
    bool lost = false;
};

TillSession &session()
{
    static TillSession s;
    return s;
}

// Digits only or the placeholder stand in the statement; anything else is refused first.
bool plainCode(const std::string &till)
{
    // lock() joins the code into the statement's text, so this test must come before it. "12" and
    // "***" pass; "" and "1234" do not.
    return !till.empty() && till.size() <= 3 && till.find_first_not_of("0123456789*") == std::string::npos;
}

bool lock(const char *function, const std::string &till)
{
    return dravlink::PGGET(Value(std::string("select funkcije.") + function + "('" + till + "');")).toBool();
}

void takeBack()
{
    TillSession &s = session();
    // With no till there is nothing to take back, and once lost, later reconnects neither try
    // again nor repeat the message.
    if (s.till.empty() || s.lost)
        return;
    if (lock("kasa_zauzmi", s.till))
        return;
    s.lost = true;
    dravlink::host::messageBox("Paznja", cp852("Posle prekida veze sa bazom kasa ") + s.till
                                             + cp852(" je već zauzeta u drugom pokretanju programa.\n"
                                                     "Ova stanica više ne izdaje fiskalne račune: zatvorite program "
                                                     "i proverite koja stanica radi kao kasa ")
                                             + s.till + ".");
}

// The state belongs to one connection: a new oPg (a new start in the same process) starts
// without a till.
TillSession &current()
{
    TillSession &s = session();
    const dravlink::TDravlinkPtr db = oPg();
    if (s.connection.lock() != db) {
        s = TillSession();
        s.connection = db;
        // Registered only when the connection changes, so repeated calls do not add the handler
        // again.
        if (db)
            db->onReconnect(takeBack);
    }
    return s;
}

} // namespace

bool takeTill(const std::string &till)
{
    TillSession &s = current();
    const std::string code(trimBlanks(till));
    if (!plainCode(code))
        return false;
    if (code == s.till && !s.lost)
        return true;
    if (!lock("kasa_zauzmi", code))
        return false;
    // The new till is locked before the old one is released, so a refused change from 1 to 2
    // leaves 1 held. A lost till is not released, since this session no longer holds it.
    if (!s.till.empty() && s.till != code && !s.lost)
        lock("kasa_pusti", s.till);
    s.till = code;
    s.lost = false;
    return true;
}

std::string heldTill()
{
    const TillSession &s = current();
    return s.lost ? std::string() : s.till;
}

bool tillLost()
{
    return current().lost;
}

std::string tillTakenMessage(const std::string &till, const std::string &stationFile)
{
    return cp852("Kasa ") + till
           + cp852(" već radi: program je kao ta kasa već pokrenut, na ovoj ili na drugoj stanici.\n"
                   "Svaka stanica radi kao svoja kasa: njenu šifru upišite u red \"kasa=<šifra>\" datoteke ")
           + stationFile + ".";
}

} // namespace kelvora
