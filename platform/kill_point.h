#pragma once

// Crash points for the recovery tests: with KELVORA_KILL_AT set to a step's name
// (or "name@n", the n-th time the step is reached) the process ends right there,
// as a power cut would: nothing is closed, flushed or rolled back.
// Without the variable a kill point costs one comparison.

namespace kelvora::platform {

void killPoint(const char *step);

} // namespace kelvora::platform
