#pragma once

// The installation of a staged program update, carried out after the program has ended.
// The program writes a plan (data, never code) beside the downloaded files; the installer
// checks every staged file against the plan again, then replaces the files of the program
// folder all or nothing, gives them the dates of the update list and writes a log.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::platform {

struct PlannedFile
{
    std::string name;           // a plain file name, in the staging and the program folder
    unsigned long long size = 0;
    std::string sha256;         // lower-case hexadecimal
    std::string date;           // yyyymmdd
    std::string time;           // hh:mm:ss
    bool install = false;       // false: checked and dated only (not a library or program)
};

struct InstallPlan
{
    std::string programFolder;
    std::string stagingFolder;
    std::vector<PlannedFile> files;
};

// A plain file name of the program folder: not empty, not "." or "..", no path separator
// ("/" or "\"), no quote, no control character, no leading "-", at most 255 bytes.
bool safeFileName(std::string_view name);

// The plan as text, one item per line, fields separated by tabs; "" when a folder or a
// field holds a tab or a line break (the plan could not be read back as written).
std::string planText(const InstallPlan &plan);
std::optional<InstallPlan> readPlanText(const std::string &text);

// Waits until the process has ended, polling every 50 ms; false when it still runs
// after timeoutMs.
bool waitForProcessEnd(long pid, long timeoutMs);

struct InstallOutcome
{
    bool installed = false;
    std::vector<std::string> log; // what was done, line by line
};

// Carries out the plan. Nothing in the program folder changes unless every staged file
// is a regular file of the planned size and digest, every date reads, and every name is
// plain; a replacement that fails puts back every file already replaced. The log is also
// appended to logPath (when given), each line with its time.
InstallOutcome installUpdate(const InstallPlan &plan, const std::string &logPath = {});

} // namespace kelvora::platform
