#pragma once

// The settings row of table postavka: the device lists the settings editor offers, the
// statement that saves the row, and the test that tells a complete row.

#include "core/tquery.h"
#include "dravlink/value.h"
#include "gui/arlistbox.h"

#include <functional>
#include <string>
#include <vector>

namespace kelvora {

// The device lists' queries: column 1 is shown, column 2 is the value stored.
inline constexpr const char *FpDriverListQuery = "select naziv, klasa from moduli where tip='FP' order by sifra;";
inline constexpr const char *NfDriverListQuery = "select naziv, klasa from moduli where tip='NF' order by sifra;";
inline constexpr const char *CommTypeListQuery = "select naziv, naziv as sifra from comm_type order by sifra;";
inline constexpr const char *CommSpeedListQuery =
    "select brzina::bpchar, brzina as sifra from comm_speed order by sifra;";

// The four schema versions of a master database; each value is ten characters.
std::vector<gui::ListEntry> masterVersionEntries();

// The text a placeholder code holds until the installation is configured.
inline constexpr const char *PlaceholderCode = "***";

// The template of the statement that writes the settings row: eight lines, each ended by
// CR LF, with the parameters KLISIFRA ... VERZIJA; the master password is the bound
// parameter $1, so that it is in no statement text (nor in the server's log of a refused one).
std::string settingsSaveTemplate();
// Runs the template with its parameters set and the master password bound; a refusal is
// shown as one box saying why in words (a till code another till has, a value too long,
// else the server's own message), never the statement. True when the row was written.
bool saveSettingsRow(const TQueryPtr &save, const std::string &masterPassword);

// The same for the row of a station's own till code (one to three digits): that row is
// written whole, and the settings every till shares (the firm, the outlet, the master
// link) are written into the other tills' rows as well, in the same statement. The
// plain template when the code is empty (the one settings row).
std::string stationSettingsSaveTemplate(const std::string &tillCode);

// The completeness test of a settings row, given a reader of its columns by name: the
// three codes are not "***" and pos_driver, pos_type and pos_ibfm are not empty (no value
// or blanks only). The settings editor's close and the start-up share it.
// missingSettingsField names the first setting that fails, by the group and caption the
// editor shows it under (CP852); "" when the row is complete.
std::string missingSettingsField(const std::function<dravlink::Value(const char *column)> &column);
bool isCompleteSettingsRow(const std::function<dravlink::Value(const char *column)> &column);
// "Konfiguracioni podaci nisu kompletni !" and, on a line of its own, the missing setting
// when one is named.
std::string incompleteSettingsMessage(const std::string &missingField);

} // namespace kelvora
