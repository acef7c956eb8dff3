#pragma once

// The configuration step APPCONFIG: makes sure the settings row exists, loads it into
// SysPos and, while the row is not complete by the settings editor's own test (a
// placeholder code, no fiscal model, connection kind or IBFM), opens the editor once
// instead.

#include <functional>

namespace kelvora {

// True when SysPos holds a complete settings row and the program may go on. An empty
// table first gets the placeholder row ("***" codes). The second form opens the settings
// editor through openEditor, which returns the editor's Ok.
bool APPCONFIG();
bool APPCONFIG(const std::function<bool()> &openEditor);

} // namespace kelvora
