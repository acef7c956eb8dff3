#pragma once

// The program-wide records and run-time settings: the connection oPg, the flag
// lPgReady, the records SysApp, SysPos and SysUsr, and the formats of dates,
// times and numbers. APPSYS() sets them up before anything else runs.

#include "core/ttype.h"
#include "dravlink/date.h"
#include "dravlink/tdravlink.h"

#include <string>

namespace kelvora {

// Declares the program-wide variables, makes SysApp, SysPos and SysUsr new and
// empty, sets the run-time formats and fills SysApp. Runs once, first of the
// start-up steps; a second run starts everything afresh (tests).
void APPSYS();

// The program's one database connection. It is the connection the database
// library uses whenever it is given none: both read and write the same place.
// Empty until the database set-up makes it.
dravlink::TDravlinkPtr oPg();
void setOPg(dravlink::TDravlinkPtr connection);

// Run once on every session of the program: a statement waits this long for a row
// another till holds, then fails and is shown as busy data (kept for a reconnect).
inline constexpr const char *LockWaitBound = "set lock_timeout to '5s';";

// False while a statement runs on the connection, true otherwise (set by the
// library's statement execution).
bool lPgReady();

// The application record, filled by APPSYS (members below).
TTypePtr SysApp();
// The settings: one member per column of the settings row; empty until loaded.
TTypePtr SysPos();
// The waiter logged in at the waiter station; empty everywhere else.
TTypePtr SysUsr();

// Members of SysApp, in the order APPSYS assigns them:
//   DeskTop      parent of top-level windows: no value, which Qt reads as "no parent"
//   App          owner window of the update dialog; no value at start
//   Ident        {"KVX", "PosKelvora", "2.0"}: maker, product, version
//   Godina       the business year, four digits, taken once at start
//   Path         the current folder at start, no trailing "/" except for the root
//   Exe          the program's file name without its folder
//   Popis        false
//   WsId         ""
//   WsOs         "Product=..." CR LF "Version=..." CR LF "Build=..."
//   WsName, WsUser, WsClient, WsSession   workstation data ("" when unknown)
//   WsIp, WsPid  no value
//   ClrBGround, ClrText, ClrGroup, ClrRacun, ClrIznos, ClrZArtikal   1, 7, 5, 0, 5, 0
//   MaxKusur     5000: the change must stay below it
//   MaxKusurCek  500: how far a payment without cash may exceed the amount due
//   MaxLength    30: article name length on the fiscal device
//   ParStruct    lookup over partneri (QuerySearch, QueryReturn)
//   ArtStruct    lookup over artikli and their barcodes (QuerySearch, QueryReturn)
//   TarStruct    TQuery listing the tax rates (Query)

// The run-time formats that APPSYS fixes for the whole program.
struct RunTimeFormats
{
    std::string dateFormat = "dd.mm.yyyy";
    int epoch = 1991; // a two-digit year lies in epoch .. epoch + 99
    std::string timeFormat = "HH:MM:SS";
    char decimalSeparator = '.';
    char thousandsSeparator = ',';
};
const RunTimeFormats &runTimeFormats();

// The folder of the program's own file (/proc/self/exe, links resolved), without a
// trailing "/": where the update looks for its key and for the files it replaces, and
// keeps its staging folder "Update", whatever folder the program was started from.
// SysApp:Path stays the folder it was started from. setProgramFolder replaces it (tests;
// "" goes back to the program's own folder).
std::string programFolder();
void setProgramFolder(const std::string &folder);

// The computer's date and time of day, read once from the program's clock
// (platform/clock.h), in local time.
struct ComputerTime
{
    dravlink::Date date;
    std::string time; // "HH:MM:SS"
    int seconds = 0;  // seconds since midnight, whole
};
ComputerTime computerTime();

} // namespace kelvora
