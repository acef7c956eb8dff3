/*
 * Compares the user's regional values in the registry with fixed wanted texts and, if the user
 * agrees, writes them. One table drives both the check and the write, so an entry changed there
 * affects both.
 */
#include "shell/regional_settings.h"

#include "core/registry.h"
#include "gui/alert_box.h"
#include "gui/resources.h"

#include <cstring>

namespace kelvora {

using dravlink::Value;

const std::vector<RegionalSetting> &regionalSettings()
{
    // Built at the first call; the returned reference stays valid afterwards.
    static const std::vector<RegionalSetting> settings = {
        {"sDate", "."},
        {"sTime", ":"},
        {"sDecimal", "."},
        {"sThousand", ","},
        {"sList", ";"},
        {"sShortDate", "dd.MM.yyyy"},
        {"sLongDate", "dd.MM.yyyy"},
        {"sTimeFormat", "HH:mm:ss"},
    };
    return settings;
}

int differingRegionalSettings()
{
    int count = 0;
    TRegistry key(RegionalSettingsKey);
    for (const RegionalSetting &s : regionalSettings()) {
        // For example "dd.MM.yyyy." matches the wanted "dd.MM.yyyy", while "d.M.yyyy" or a value
        // that is not text counts as differing.
        const Value value = key.GetValue(s.name);
        // The comparison covers the length of the wanted text only.
        if (!value.isText() || value.toText().compare(0, std::strlen(s.wanted), s.wanted) != 0)
            ++count;
    }
    key.Destroy();
    return count;
}

void writeRegionalSettings()
{
    // A workstation that never had the key gets it, so that the answer holds.
    TRegistry key(RegionalSettingsKey, true);
    for (const RegionalSetting &s : regionalSettings())
        key.SetValue(s.name, Value(s.wanted));
    key.Destroy();
}

void APPINIT()
{
    if (differingRegionalSettings() == 0)
        return;
    const int answer = gui::ALERTBOX(nullptr, "Paznja",
                                     "Vasa regionalna podesavanja ne odgovaraju zahtevima aplikacije.;"
                                     "Zelite li da aplikacija podesi paramere?",
                                     {"Da", "Ne"}, gui::sysicon::Question);
    // Answers count from 1 in the order of the buttons, so 1 is "Da"; any other answer leaves the
    // registry unchanged.
    if (answer == 1)
        writeRegionalSettings();
}

} // namespace kelvora
