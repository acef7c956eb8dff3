#pragma once

// The program's side of its one database connection: the database set-up DBESYS, the
// session set-up (connection, search path, date style, type table, the business year's
// row, the writable schemas), the permanent link "mpersist" to the master database, the
// tear-down, and the exit step APPEXIT.

#include "dravlink/value.h"

#include <functional>
#include <string>

namespace kelvora {

// Makes oPg a new, unconnected connection, after removing the password files earlier
// versions may have left (removeLeftoverPasswordFiles). Runs after APPSYS and before MAIN.
void DBESYS();

// Connects oPg with the connection text and prepares the session (search path, date
// style, and how long a statement waits for a row another till holds). Without a connection
// it shows "Inicijalizacija baze nije moguca !" titled "Paznja" and returns false.
// Failing statements after the connection are shown by the database library and
// otherwise passed over. The first form reads the connection setting (connectionText()).
bool SessionSetUp();
bool SessionSetUp(const std::string &connInfo);

// Opens the dblink connection "mpersist" to the master database when SysPos:Master_Present
// and SysPos:Master_Persist are both true, and gives it the session's search path and
// date style. The connection text travels as a bound parameter, so the master password
// is never part of a statement that a failure box shows.
void MasterLinkOpen();
// Closes "mpersist" when MasterLinkOpen opened it.
void MasterLinkClose();
// True from a successful open until the close.
bool masterLinkIsOpen();

// Unregisters the schemas posl<year>, root and public.
void SessionTearDown();

// The exit step: disconnects oPg when it is connected and, when an update is staged,
// hands the installation plan to the installer. Runs once per start (a second call
// only disconnects again, which finds nothing to do).
void APPEXIT();

// The update-staged flag: 0 at start; -1 means that an update is staged and the exit
// step starts its installation script. Compared by value.
dravlink::Value updateStagedFlag();
void setUpdateStagedFlag(const dravlink::Value &flag);

// What starts the installer after the program has ended; given the installation plan's
// full name (Update/Update.plan in the program folder). The program installs
// startUpdateInstaller (shell/update.h).
using ScriptHostStarter = std::function<void(const std::string &scriptPath)>;
void setScriptHostStarter(ScriptHostStarter starter);

} // namespace kelvora
