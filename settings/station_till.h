#pragma once

// The till a station works as. Stations share one database; each has a till code of its
// own, kept on the station, and a settings row of its own (the fiscal device and its
// connection, the ticket printer), while the firm, the outlet and the master link are
// the same in every row. A station without a code of its own is the one till of a
// database that has a single settings row, as every installation was before.

#include "dravlink/value.h"

#include <functional>
#include <string>

namespace kelvora {

// The station's file: $KELVORA_STATION when set, else "station.conf" beside the
// connection settings file (settings/connection_settings.h).
std::string stationSettingsFile();

// The line "kasa=<code>" of the station's file (blanks around the code left out); "" when
// the station has no code of its own.
std::string stationTillCode();

// A till code: one to three digits, as the settings editor takes it.
bool isValidTillCode(const std::string &code);

// The statement that reads this station's settings row.
std::string stationSettingsRowQuery();

// Before a start-up uses the settings: true when the station may go on; otherwise refused
// holds what to tell (empty when the database did not answer: the library has said so).
// Makes the station's row when it has none yet: the placeholder row on an empty table,
// the only placeholder row taken over, else a row of its code with the shared settings of
// the others and no device, which the settings editor completes. Sets the session's till
// (kelvora.kasa), by which the database keeps each till's device mirror apart; a station
// without a code of its own is set to the one till's, so that it keeps its mirror while it
// runs even when another station adds its row meanwhile.
bool prepareStationSettingsRow(std::string &refused);

// The exchange folder of a device that names its files from the receipt key alone, given
// a reader of a settings row's columns; "" for any other device.
std::string exchangeFolderOf(const std::function<dravlink::Value(const char *column)> &column);

// Why the station whose settings row is given may not start: another till of the database
// already uses the same exchange folder (the files of the two would mix), one whose row was
// saved no later than this one's; the till that had the folder first goes on. "" when it may.
std::string sharedExchangeFolderProblem(const std::function<dravlink::Value(const char *column)> &column);

} // namespace kelvora
