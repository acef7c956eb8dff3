#pragma once

// The configuration step APPCONFIG: makes sure the station's settings row exists
// (settings/station_till.h), loads it into SysPos and, while the row is not complete by the settings editor's own test (a
// placeholder code, no fiscal model, connection kind or IBFM), opens the editor once
// instead.

#include <functional>

namespace kelvora {

// True when SysPos holds a complete settings row and the program may go on. An empty
// table first gets the placeholder row ("***" codes). A station refused (no till code of
// its own where several tills work, or an exchange folder another till uses) is told why. The second form opens the settings
// editor through openEditor, which returns the editor's Ok.
bool APPCONFIG();
bool APPCONFIG(const std::function<bool()> &openEditor);

} // namespace kelvora
