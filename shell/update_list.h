#pragma once

// The program update's data: the server's file list, the stamps that order two versions
// of a file, the program's own library and program files, and the choice of new files.

#include "dravlink/date.h"
#include "dravlink/decimal.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

// One file of the update list: {"name", size, "yyyy-mm-dd", "hh:mm:ss", "sha256"}.
struct UpdateEntry
{
    std::string name;
    dravlink::Decimal size;
    dravlink::Date date; // the empty date when the text is no calendar date
    std::string time;
    std::string sha256;  // 64 lower-case hexadecimal digits
};

// Reads the reply of the list request: carriage returns and line feeds are removed
// wherever they stand, then the rest must be one list {{...},...} of entries with a text
// name, a number size, a text date, a text time and a text SHA-256 digest (further
// elements are ignored). No value when the text breaks that grammar, when a digest is
// missing or malformed, or when a name is not a plain file name (platform::safeFileName): a list
// like that is refused whole.
std::optional<std::vector<UpdateEntry>> parseUpdateList(std::string_view reply);

// "yyyymmdd hh:mm:ss"; eight blanks for the empty date.
std::string updateStamp(const dravlink::Date &date, std::string_view time);

// A file of the program folder as the stamp rule sees it.
struct LocalFile
{
    std::string name;
    dravlink::Date date; // last write, local time
    std::string time;    // hh:mm:ss
};

// Whether an update file is a library ("name.so", "name.so.N") or a program (no "." in
// its name): the kinds the installation puts into the program folder.
bool isLibraryName(std::string_view name);
bool isProgramName(std::string_view name);
// Either of them: a file the installation replaces; any other file is only downloaded.
bool isInstallableName(std::string_view name);

// The program folder's libraries, then its programs (regular files with an execute bit),
// each sorted by name; no sub-folders.
std::vector<LocalFile> programFiles(const std::string &folder);

// The entries to download, in list order: those no local file has the name of (compared
// without regard to case) and those whose stamp is greater than the local file's. Only a
// library or a program makes an update: a list whose new entries are all other files
// (never installed, so never found among the local ones) gives none.
std::vector<UpdateEntry> chooseNewFiles(const std::vector<UpdateEntry> &list, const std::vector<LocalFile> &local);

} // namespace kelvora
