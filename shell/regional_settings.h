#pragma once

// The regional-settings check APPINIT: eight values under
// "HKEY_CURRENT_USER\Control Panel\International" must begin with the texts the
// program needs; when any does not, the user is asked whether the program may set them.

#include <string>
#include <vector>

namespace kelvora {

struct RegionalSetting
{
    const char *name;
    const char *wanted;
};

// sDate, sTime, sDecimal, sThousand, sList, sShortDate, sLongDate, sTimeFormat,
// in the order they are checked and written.
const std::vector<RegionalSetting> &regionalSettings();

inline constexpr const char *RegionalSettingsKey = "HKEY_CURRENT_USER\\Control Panel\\International";

// How many of the eight values are missing or do not begin with their wanted text.
int differingRegionalSettings();

// Writes all eight values with their wanted texts (the key is made when missing).
void writeRegionalSettings();

// Checks the values and, when any differs, asks "Da"/"Ne"; "Da" writes all eight.
void APPINIT();

} // namespace kelvora
