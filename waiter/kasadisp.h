#pragma once

// KASADISP: the waiter station. It runs as the work of a fiscal session: the
// main window's "Prodaja" starts
//
//     fiscal::KASAINIT(mainWindow, &KASADISP);
//
// The station builds the waiter panel once (under a please-wait box), then lets
// one waiter after another log in and work on the panel until a log-in is
// cancelled. SysUsr holds the logged-in waiter while he works and is empty at
// every other time.

class QWidget;

namespace kelvora::fiscal {
class TFpDriver;
}

namespace kelvora {

// oParent owns the station's windows; oFp is the session's open driver, which
// the station hands to the panel and never closes.
void KASADISP(QWidget *oParent, fiscal::TFpDriver &oFp);

} // namespace kelvora
