#pragma once

// The fiscal driver classes of this module, offered in the program's driver
// table (fpDriverRegistry). The program calls it once at start, before the
// first fiscal session; tests that make drivers by name call it too. Drivers of
// other modules offer their classes through their own registration.

namespace kelvora::fiscal {

// Offers "TFpTest". Calling it again changes nothing.
void registerFiscalDrivers();

} // namespace kelvora::fiscal
