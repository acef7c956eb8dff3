#include "shell/appconfig.h"

#include "dravlink/statements.h"
#include "app/appsys.h"
#include "settings/postavka.h"
#include "settings/settings_record.h"

namespace kelvora {

using dravlink::Value;

bool APPCONFIG()
{
    return APPCONFIG(runStartUpSettingsEditor);
}

bool APPCONFIG(const std::function<bool()> &openEditor)
{
    bool result = false;
    const dravlink::TResultPtr exists = dravlink::PGUSE(Value("select true from postavka;"));
    // No result at all means the connection is gone: nothing more can be done.
    if (!exists)
        return false;
    if (!exists->exist())
        dravlink::PGEXEC(Value("insert into postavka (kli_sifra,obj_sifra,pos_sifra) values ('***','***','***');"));
    dravlink::PGCLOSE(exists);

    const dravlink::TResultPtr row = dravlink::PGUSE(Value("select * from postavka;"));
    if (!row)
        return false;
    if (row->exist()) {
        row->GoTop();
        // The editor's own test: a row it would refuse on close is not taken at start.
        if (!isCompleteSettingsRow([&](const char *column) { return row->Get(Value(column)); })) {
            // The editor loads SysPos itself when it saves a complete row.
            result = openEditor();
        } else {
            SysPos()->SetData(row->GetData());
            result = true;
        }
    }
    dravlink::PGCLOSE(row);
    return result;
}

} // namespace kelvora
