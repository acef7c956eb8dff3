#pragma once

// Crash points for the recovery tests: with KELVORA_KILL_AT set to a step's name
// (or "name@n", the n-th time the step is reached) the process ends right there,
// as a power cut would: nothing is closed, flushed or rolled back.
// Without the variable a kill point costs one comparison.

#include <string>

namespace kelvora::platform {

void killPoint(const char *step);

// In-process crash for tests: the nth time step is reached from now, the point
// throws KilledAt instead (once); an empty step clears it. What the crash left is
// what a dead process leaves: every statement done so far is committed.
struct KilledAt
{
    std::string step;
};
void killPointThrowsAt(const std::string &step, int nth = 1);

} // namespace kelvora::platform
