#pragma once

// Synchronisation of the firm's and the outlet's data from the master (head-office)
// database into the local settings row. The settings editor's "Sinhronizuj" button runs
// synchronizeFromMaster with what is typed in its fields and shows the outcome.

#include "dravlink/value.h"

#include <string>

namespace kelvora {

// Seconds after which a connection to the master server gives up.
inline constexpr int MasterConnectTimeout = 10;

// A connection text to the master database: host, port (left out when empty), dbname,
// user and password, each value quoted (conninfoValue), then the connect time-out.
std::string masterConnectionText(const std::string &host, const std::string &port, const std::string &db,
                                 const std::string &user, const std::string &password);

// The lookup template of a master schema version ("0.000", "1.500", "2.000"; blanks
// around it ignored): thirteen columns of the firm and the outlet for the parameters
// KLIJENT and POS. "" for a version that has none.
std::string masterLookupTemplate(const std::string &version);

// The update of the local settings row from the lookup's row (thirteen parameters named
// as its columns).
std::string masterSyncUpdateTemplate();

// What the user typed; every text may be padded with blanks.
struct MasterSyncInput
{
    std::string klijent;
    std::string pos;
    std::string host;
    std::string db;
    std::string user;
    std::string password;
    std::string version;
};

enum class MasterSyncOutcome {
    Done,
    Incomplete,      // a field (or the version) is empty; nothing was tried
    UnknownVersion,  // no lookup for that version; nothing was tried
    NoServer,        // the master did not connect
    LookupFailed,    // the lookup failed on the master (the library has shown why)
    NotActive,       // no outlet for the client and till code
    NoFirm,          // the outlet's firm is missing in the master
    UpdateFailed,    // the local row could not be written (the library has shown why)
};

struct MasterSyncResult
{
    MasterSyncOutcome outcome = MasterSyncOutcome::Incomplete;
    // The lookup's first row, columns lower-cased, when the outcome is Done.
    dravlink::NamedValues row;
};

// Connects to the master with its own connection, looks the firm and the outlet up and,
// when both are found, writes them into the local settings row on oPg. The master
// connection is always closed before returning. The local row is changed only on Done.
MasterSyncResult synchronizeFromMaster(const MasterSyncInput &input);

// The message that tells the user an outcome other than Done (titled "Paznja").
std::string masterSyncMessage(MasterSyncOutcome outcome);

} // namespace kelvora
