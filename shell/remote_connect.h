#pragma once

// A second database connection: to the master (head-office) database named in
// the settings, with the session of the program-wide one; and the way every such
// connection is opened without its password in the connection text.

#include "dravlink/host.h"

#include <string>
#include <utility>
#include <vector>

namespace kelvora {

// Removes the password files that earlier versions left in the temporary folder
// ("kelvora-XXXXXX.pass") when they were ended while connecting; how many it removed.
int removeLeftoverPasswordFiles();

// The master database of SysPos:Master_Host, Master_Db, Master_User, Master_Pass
// (trimmed), port 5432, with the search path, date style, types and writable schemas
// of the program's connection. No value when it cannot be opened; nothing is shown.
dravlink::TDravlinkPtr REMOTECONNECT();

// Takes the schemas off the connection's table list and disconnects it.
void REMOTEDISCONNECT(const dravlink::TDravlinkPtr &connection);

} // namespace kelvora
