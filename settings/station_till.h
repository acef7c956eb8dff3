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

// The till code of the line "kasa=<code>" of the station's file (the key in any case,
// blanks and tabs around the key and the value left out), written with three digits
// ("1", "01" and "001" are till 001); "" when the station has no code of its own. A code
// that is no till code is given as written (stationTillProblem says why).
std::string stationTillCode();

// Why the station's file names no till code it may work as; "" when it is fine.
std::string stationTillProblem();

// A till code: one to three digits, as the settings editor takes it.
bool isValidTillCode(const std::string &code);
// The code with three digits; "" for a text that is no till code.
std::string normalTillCode(const std::string &code);

// The till the station works as: its own code, else the one till its session holds (the
// placeholder's "***" on a first start); "" before the start-up took one.
std::string stationWorkingTill();

// The statement that reads this station's settings row; the second form that of a till.
std::string stationSettingsRowQuery();
std::string stationSettingsRowQuery(const std::string &till);

// Before a start-up uses the settings: true when the station may go on; otherwise refused
// holds what to tell (empty when the database did not answer: the library has said so).
// Takes the station's till for this session first (app/till_session.h): a second process
// of a till is refused, naming the till and the station's file. Makes the station's row
// when it has none yet: the placeholder row on an empty table, the only placeholder row
// taken over (unless a station without a code works on it), else a row of its code with
// the shared settings of the others and no device, which the settings editor completes.
// Sets the session's till (kelvora.kasa), by which the database keeps each till's device
// mirror apart; a station without a code of its own is set to the one till's, so that it
// keeps its mirror while it runs even when another station adds its row meanwhile.
bool prepareStationSettingsRow(std::string &refused);

// The exchange folder of a device that names its files from the receipt key alone, given
// a reader of a settings row's columns; "" for any other device.
std::string exchangeFolderOf(const std::function<dravlink::Value(const char *column)> &column);

// Why the station whose settings row is given may not start: another till of the database
// took the same exchange folder (the files of the two would mix) before this one, and its
// settings still name it; the till that took the folder first goes on. Folders are
// compared as what they are (links followed), the moment a till took its folder is kept
// in kasa_razmena once (a settings save leaves it). "" when it may; then this till's
// folder is recorded.
std::string sharedExchangeFolderProblem(const std::function<dravlink::Value(const char *column)> &column);

} // namespace kelvora
