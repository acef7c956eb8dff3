/*
 * Sets up and takes down the program's database session on the connection from oPg. The order
 * matters: DBESYS creates the connection, SessionSetUp connects it and registers the schemas, and
 * MasterLinkOpen reads settings that must already be in SysPos. MasterLinkClose and
 * SessionTearDown undo their parts before APPEXIT disconnects. One SessionState carries the link's
 * state, the update flag and the starter between these calls.
 */
#include "shell/session.h"

#include "core/codepage.h"
#include "core/ttype.h"
#include "dravlink/bound_statement.h"
#include "dravlink/host.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"
#include "gui/prompt.h"
#include "app/appsys.h"
#include "settings/connection_settings.h"
#include "settings/master_sync.h"
#include "core/text_utils.h"
#include "shell/remote_connect.h"

#include <optional>
#include <vector>

namespace kelvora {

using dravlink::Value;

namespace {

struct SessionState
{
    bool masterLinkOpen = false;
    Value updateStaged = Value(0);
    ScriptHostStarter scriptHost;
};

SessionState &state()
{
    // Constructed at the first call, so its use does not depend on the order of static
    // initialisation.
    static SessionState s;
    return s;
}

std::string year()
{
    return SysApp()->get("Godina").toText();
}

std::string trimmedSetting(const char *name)
{
    return std::string(trimBlanks(SysPos()->get(name).toText()));
}

bool masterLinkWanted()
{
    // Master_Persist is read only when Master_Present is true.
    return SysPos()->get("Master_Present").toBool() && SysPos()->get("Master_Persist").toBool();
}

} // namespace

void DBESYS()
{
    removeLeftoverPasswordFiles();
    setOPg(dravlink::TDravlink::New());
}

bool SessionSetUp()
{
    return SessionSetUp(connectionText());
}

// Needs DBESYS first: without a connection object it ends with the same message as a refused
// connection.
bool SessionSetUp(const std::string &connInfo)
{
    const dravlink::TDravlinkPtr db = oPg();
    if (!db || !db->connect(connInfo)) {
        gui::prompt().message(nullptr, "Paznja", "Inicijalizacija baze nije moguca !");
        return false;
    }
    const std::string y = year();
    dravlink::PGEXEC(Value("set search_path to public, root, funkcije;"));
    dravlink::PGEXEC(Value("set datestyle to sql, dmy;"));
    dravlink::PGEXEC(Value(LockWaitBound));
    dravlink::PGTYPES();
    const Value row = dravlink::PGGET(Value("select sifra from godina where sifra='" + y + "';"));
    if (std::string(trimBlanks(row.toText())).empty())
        // Another till starting at the same moment may insert it first.
        dravlink::PGEXEC(Value("insert into godina (sifra) values ('" + y + "') on conflict do nothing;"));
    // Replaces the shorter path set above; the year 2024 would add posl2024 as the last schema
    // searched.
    dravlink::PGEXEC(Value("set search_path to public, root, funkcije, posl" + y + ";"));
    dravlink::PGSCHEMAADD(nullptr, "public");
    dravlink::PGSCHEMAADD(nullptr, "root");
    dravlink::PGSCHEMAADD(nullptr, "posl" + y);
    return true;
}

void MasterLinkOpen()
{
    if (!masterLinkWanted())
        return;
    const std::string connection = masterConnectionText(trimmedSetting("Master_Host"), "",
                                                        trimmedSetting("Master_Db"), trimmedSetting("Master_User"),
                                                        trimmedSetting("Master_Pass"));
    // Refused (the master server away, a wrong password): one message, and nothing more
    // goes to the link; the server's text would quote the connection.
    const dravlink::TDravlinkPtr db = oPg();
    const std::string sql = "select dblink_connect('mpersist',$1);";
    const bool got = db && db->execParams(sql, 1, {}, {connection}, {}, {}, 0);
    // The result is taken over and cleared from the connection, which then no longer refers to it
    // when it is closed below.
    const dravlink::TResultPtr linked = db ? db->Result : nullptr;
    if (db)
        db->Result.reset();
    // A successful call alone is not enough: there must also be a result, and its error text must
    // be blank.
    const bool open = got && linked && linked->resultErrorMessage().find_first_not_of(" \t\r\n") == std::string::npos;
    dravlink::PGCLOSE(linked);
    // The report gets the statement with $1 in it, not the connection text. With no connection
    // object, open is false and the plain message below is shown.
    if (db && db->lastStatementLost())
        db->report(got, sql);
    else if (!open)
        dravlink::host::messageBox("Paznja",
                                   cp852("Matična baza nije dostupna: kasa radi bez veze sa njom.\n"
                                         "Proverite podešavanja matične baze i da li njen server radi."));
    // Stored for a refused link too, so that MasterLinkClose sends a disconnect only for one that
    // opened.
    state().masterLinkOpen = open;
    if (!open)
        return;
    // dblink_exec runs its text at the far end of the link, so this sets the master session's path
    // and not that of oPg.
    dravlink::PGEXEC(Value("select dblink_exec('mpersist','set search_path to public, root, funkcije, posl"
                           + year() + ";');"));
    dravlink::PGEXEC(Value("select dblink_exec('mpersist','set datestyle to sql, dmy;');"));
}

void MasterLinkClose()
{
    if (!state().masterLinkOpen)
        return;
    // Cleared before the statement runs, so a second call sends nothing even if the disconnect
    // fails.
    state().masterLinkOpen = false;
    dravlink::PGEXEC(Value("select dblink_disconnect('mpersist');"));
}

bool masterLinkIsOpen()
{
    return state().masterLinkOpen;
}

void SessionTearDown()
{
    const std::string y = year();
    // Reverse order of SessionSetUp. The year is read again, and must still be the one registered
    // there.
    dravlink::PGSCHEMAREMOVE(nullptr, "posl" + y);
    dravlink::PGSCHEMAREMOVE(nullptr, "root");
    dravlink::PGSCHEMAREMOVE(nullptr, "public");
}

void APPEXIT()
{
    const dravlink::TDravlinkPtr db = oPg();
    if (db && db->Connected())
        db->disconnect();
    // MAIN skips the window for any flag other than 0, but the plan is handed over only for -1 and
    // only when a starter is set.
    if (state().updateStaged.toNumber() == dravlink::Decimal(-1) && state().scriptHost)
        state().scriptHost(programFolder() + "/Update/Update.plan");
}

Value updateStagedFlag()
{
    return state().updateStaged;
}

void setUpdateStagedFlag(const Value &flag)
{
    state().updateStaged = flag;
}

void setScriptHostStarter(ScriptHostStarter starter)
{
    state().scriptHost = std::move(starter);
}

} // namespace kelvora
