#include "shell/appconfig.h"

#include "dravlink/statements.h"
#include "app/appsys.h"
#include "app/till_session.h"
#include "settings/postavka.h"
#include "settings/settings_record.h"
#include "settings/station_till.h"
#include "gui/prompt.h"

namespace kelvora {

using dravlink::Value;

bool APPCONFIG()
{
    return APPCONFIG(runStartUpSettingsEditor);
}

bool APPCONFIG(const std::function<bool()> &openEditor)
{
    bool result = false;
    std::string refused;
    if (!prepareStationSettingsRow(refused)) {
        if (!refused.empty())
            gui::prompt().message(nullptr, "Paznja", refused);
        return false;
    }

    const dravlink::TResultPtr row = dravlink::PGUSE(Value(stationSettingsRowQuery()));
    if (!row)
        return false;
    if (row->exist()) {
        row->GoTop();
        const auto column = [&](const char *name) { return row->Get(Value(name)); };
        // The editor's own test: a row it would refuse on close is not taken at start.
        if (!isCompleteSettingsRow(column)) {
            // The editor loads SysPos itself when it saves a complete row.
            result = openEditor();
        } else {
            SysPos()->SetData(row->GetData());
            result = true;
        }
    }
    dravlink::PGCLOSE(row);
    // A station that started on the placeholder row works, once its editor gave the row a
    // code, as that till.
    if (result) {
        const std::string till = normalTillCode(SysPos()->get("Pos_Sifra").toText());
        if (!till.empty() && till != heldTill() && !takeTill(till)) {
            gui::prompt().message(nullptr, "Paznja", tillTakenMessage(till, stationSettingsFile()));
            return false;
        }
    }
    // Two tills on one exchange folder would take each other's replies.
    if (result) {
        const std::string shared = sharedExchangeFolderProblem([](const char *name) {
            return SysPos()->get(name);
        });
        if (!shared.empty()) {
            gui::prompt().message(nullptr, "Paznja", shared);
            return false;
        }
    }
    return result;
}

} // namespace kelvora
