#pragma once

// MAIN: the program's spine. The regional-settings check, the database session, the
// settings row, the master link around the main window, and the tear-down.
//
// The program runs APPSYS, DBESYS and MAIN in this order and APPEXIT when it ends.

#include <functional>

namespace kelvora {

// Exit statuses of the program.
inline constexpr int ExitNormal = 0;
inline constexpr int ExitNoDatabase = 1;

// Runs the start-up steps and the main window; returns ExitNoDatabase when the database
// cannot be reached, ExitNormal otherwise (also when the settings stay incomplete).
int MAIN();

// The steps MAIN runs, replaceable for tests of the order.
struct MainSteps
{
    std::function<void()> regionalCheck;  // APPINIT
    std::function<bool()> sessionSetUp;   // SessionSetUp
    std::function<bool()> configuration;  // APPCONFIG
    std::function<void()> masterLinkOpen; // MasterLinkOpen
    std::function<void()> mainWindow;     // MAINDISP
    std::function<void()> masterLinkClose;
    std::function<void()> sessionTearDown;
};
// The program's own steps.
MainSteps mainSteps();
int MAIN(const MainSteps &steps);

} // namespace kelvora
