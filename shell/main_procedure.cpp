/*
 * Runs the program's steps in a fixed order; mainSteps binds them to the real functions, and the
 * last MAIN takes them as data.
 */
#include "shell/main_procedure.h"

#include "shell/appconfig.h"
#include "shell/regional_settings.h"
#include "shell/session.h"
#include "shell/tmain.h"

namespace kelvora {

MainSteps mainSteps()
{
    MainSteps s;
    s.regionalCheck = [] { APPINIT(); };
    s.sessionSetUp = [] { return SessionSetUp(); };
    s.configuration = [] { return APPCONFIG(); };
    s.masterLinkOpen = MasterLinkOpen;
    s.mainWindow = MAINDISP;
    s.masterLinkClose = MasterLinkClose;
    s.sessionTearDown = SessionTearDown;
    return s;
}

int MAIN()
{
    return MAIN(mainSteps());
}

int MAIN(const MainSteps &steps)
{
    steps.regionalCheck();
    if (!steps.sessionSetUp())
        return ExitNoDatabase;
    // The flag is read after the configuration. With any value but 0 the window and the master
    // link are skipped, yet the session is still torn down.
    if (steps.configuration() && updateStagedFlag().toNumber() == dravlink::Decimal(0)) {
        steps.masterLinkOpen();
        steps.mainWindow();
        steps.masterLinkClose();
    }
    steps.sessionTearDown();
    return ExitNormal;
}

} // namespace kelvora
