#pragma once

// The box a receipt shows while its printer has no paper: the user puts paper
// in and goes on, or gives the receipt up (it is then left to the recovery,
// which asks the device what it holds).

namespace kelvora::drivers {

extern const char *const PaperOutText;

// True when the user says paper is in again; false when the receipt is given up.
bool askForPaper();

} // namespace kelvora::drivers
