#pragma once

// Whole files in and out, and the user's private folder for temporary files.

#include <string>
#include <string_view>

namespace kelvora {

// The whole file, byte for byte; "" when it cannot be opened or read.
std::string FILELOAD(const std::string &name);

// Creates the file, or empties an existing one, and writes all bytes of the text.
// Nothing is reported to the user; the result is true when every byte was written,
// for the callers that care.
bool FILESAVE(const std::string &name, std::string_view text);

// Deletes the file; true when it was deleted (false when missing, a folder, or not allowed).
bool FILEDELETE(const std::string &name);

// Copies a file, replacing the target. The copy is written under a passing name in the
// target's folder and then renamed, so whoever watches that folder sees either no file
// or the whole of it. True when the target holds every byte of the source.
bool FILECOPY(const std::string &source, const std::string &target);

// True when the path names an existing file (not a folder).
bool FILEEXISTS(const std::string &name);

// Creates one folder (its parent must exist); true when it exists afterwards, also when
// it was there already.
bool MAKEDIR(const std::string &path);

// A path written with backslashes, as settings and file names of device programs
// are, in the form this system opens: every "\" becomes "/"; letter case is kept.
std::string osPath(std::string_view path);

// The folder for the program's temporary files, private to the user: $XDG_RUNTIME_DIR/kelvora
// when that is set, otherwise kelvora-<uid> in $TMPDIR (or /tmp). It is made with mode
// 0700 when missing, and refused when it is not a real folder owned by the user or when
// others may enter it. "" when no such folder can be had.
std::string privateTempFolder();

// A new, empty file in that folder, created exclusively (mode 0600) under a name no
// other file has: prefix, six random characters, suffix ("report" and ".rep" give
// report3Fa9Qz.rep). Returns its path, or "" when it cannot be made.
std::string createTempFile(std::string_view prefix, std::string_view suffix);

} // namespace kelvora
