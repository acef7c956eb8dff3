// kelvora: the point-of-sale program.

#include "backoffice/admin.h"
#include "dravlink/host.h"
#include "documents/receipt_review.h"
#include "drivers/colibri/tfpcolibri.h"
#include "drivers/fp600/tfp600.h"
#include "drivers/hcp/tfphcp.h"
#include "drivers/hcp_xml/tfphcpbest.h"
#include "drivers/link/tfplink.h"
#include "drivers/posnet/tfpposnet.h"
#include "drivers/smart/tfpsmart.h"
#include "fiscal/fp_drivers_registry.h"
#include "fiscal/kasainit.h"
#include "fiscal/screens/fiscal_screens.h"
#include "grid/entselect.h"
#include "grid/pselect.h"
#include "gui/device_wait_box.h"
#include "gui/geometry.h"
#include "gui/pixmap_cache_flush.h"
#include "gui/prompt.h"
#include "gui/quit_request.h"
#include "gui/style_palette.h"
#include "gui/widget_language.h"
#include "app/appsys.h"
#include "shell/main_procedure.h"
#include "shell/session.h"
#include "shell/tmain.h"
#include "shell/update.h"
#include "waiter/kasadisp.h"
#include "waiter/settle.h"

#include <QApplication>

namespace {

// APPEXIT runs when the program ends, however MAIN returns.
class ExitStep
{
public:
    ExitStep() = default;
    ~ExitStep() { kelvora::APPEXIT(); }
    ExitStep(const ExitStep &) = delete;
    ExitStep &operator=(const ExitStep &) = delete;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelvora"));
    // The screens run modal loops of their own; closing a box is never the end of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    // A quit request (the session, SIGTERM) ends every screen and so the program.
    kelvora::gui::QuitWatch quitWatch;
    kelvora::gui::installWidgetTranslations();
    // Every window, its title bar included, stays whole on a small screen.
    kelvora::gui::WindowsOnScreen windowsOnScreen;
    // A closed screen's drawings leave the pixmap cache: memory flat over a day of sales.
    kelvora::gui::PixmapCacheFlush pixmapCacheFlush;
    // The buttons of every new screen are drawn under the cache keys of the last one.
    kelvora::gui::SharedButtonPalettes sharedButtonPalettes;
    // Every message and question box of the run, the drivers' too, is a Qt box.
    kelvora::gui::QtPrompt qtBoxes;
    kelvora::gui::ScopedPrompt boxes(qtBoxes);
    // Windows keep painting while a fiscal device is waited for.
    kelvora::gui::ScopedDeviceWaitBox deviceWaits;
    // The drivers' receipts show their progress, payment correction and on-screen tickets.
    kelvora::fiscal::ScopedFiscalScreens fiscalScreens;

    // The database library shows its failures through the program's message boxes.
    dravlink::host::setMessageBoxHook([](const std::string &title, const std::string &text) {
        kelvora::gui::prompt().message(nullptr, title, text);
    });
    kelvora::fiscal::registerFiscalDrivers();
    kelvora::drivers::registerFp600Drivers();
    kelvora::drivers::registerHcpDrivers();
    kelvora::drivers::registerHcpXmlDrivers();
    kelvora::drivers::registerPosNetDrivers();
    kelvora::drivers::registerSmartDrivers();
    kelvora::drivers::registerLinkDrivers();
    kelvora::drivers::registerColibriDrivers();

    kelvora::MainWindowActions actions;
    // The back office: the administrator's log-in, then the administrator menu.
    actions.admin = &kelvora::runBackOffice;
    // The waiter station runs inside a fiscal session.
    actions.konobar = [](QWidget *mainWindow) { kelvora::fiscal::KASAINIT(mainWindow, &kelvora::KASADISP); };
    // The update check runs, silently, once the main window is up; the installer it may
    // stage starts when the program ends.
    actions.shown = [](QWidget *mainWindow) { kelvora::UPDATE("AUTO", mainWindow); };
    kelvora::setMainWindowActions(std::move(actions));
    kelvora::setScriptHostStarter([](const std::string &plan) { kelvora::startUpdateInstaller(plan); });
    kelvora::setReceiptReviewOpener(&kelvora::openRacuni);

    kelvora::APPSYS();
    // The pick list keeps its size under the program's maker and product in the registry.
    const dravlink::Value ident = kelvora::SysApp()->get("Ident");
    kelvora::grid::setPselectIdentity(ident.at(0).toText(), ident.at(1).toText());
    // Lookups of the client's registers read the client code of the settings row as it is then.
    kelvora::grid::setEntityClient([] { return kelvora::SysPos()->get("Kli_Sifra"); });
    kelvora::DBESYS();
    ExitStep exitStep;
    return kelvora::MAIN();
}
