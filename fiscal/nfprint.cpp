/*
 * Sends a finished ticket to the printer driver that the settings name. NFPRINT trims the name,
 * returns when it is empty or begins with NfNoPrinter, looks it up through findNfDriver and calls
 * the function found with the port settings. NFTEST, the one driver defined here, goes to the
 * fiscal screen hook instead of a port.
 */
#include "fiscal/nfprint.h"

#include "fiscal/nf_drivers.h"
#include "fiscal/screen_hook.h"

#include <QDebug>

#include <cctype>

namespace kelvora {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string upper(std::string_view text)
{
    std::string out(text);
    // Through unsigned char, as toupper is undefined for negative values and a char above 127 may
    // be negative.
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

struct NfDriverEntry
{
    std::string_view name;
    TNfDriver driver;
};

// Names stand here in upper case: findNfDriver upper-cases only the wanted name, so "nflp50" finds
// its entry while a lower-case entry would never match.
constexpr NfDriverEntry nfDrivers[] = {
    {"NFTEST", NFTEST},
    {"NFEPSON", NFEPSON},
    {"NFTMU200", NFTMU200},
    {"NFLP50", NFLP50},
    {"NFEP50", NFEP50},
    {"NFPARTNER", NFPARTNER},
};

} // namespace

TNfDriver findNfDriver(std::string_view name)
{
    const std::string wanted = upper(name);
    for (const NfDriverEntry &entry : nfDrivers) {
        if (entry.name == wanted)
            return entry.driver;
    }
    return nullptr;
}

void NFPRINT(QWidget *oParent, const std::string &cData, const std::string &driverName,
             const std::string &portKind, int nPort, long nSpeed)
{
    const std::string_view name = trimmed(driverName);
    if (name.empty() || name.starts_with(NfNoPrinter))
        return;
    const TNfDriver driver = findNfDriver(name);
    if (!driver) {
        // Only a settings row edited by hand gets here: say so in the log, print nothing.
        qWarning("NFPRINT: no ticket printer driver named \"%.*s\"", static_cast<int>(name.size()),
                 name.data());
        return;
    }
    // Upper case matters: the port drivers look for the kind inside "LPT" and "COM" by exact
    // letters, so "lpt" would print nothing.
    driver(oParent, cData, upper(trimmed(portKind)), nPort, nSpeed);
}

void NFTEST(QWidget *oParent, const std::string &cData, const std::string &, int, long)
{
    fiscal::showTicket(oParent, cData);
}

} // namespace kelvora
