#pragma once

// Crash points for the recovery tests: with KELVORA_KILL_AT set to a step's name
// (or "name@n", the n-th time the step is reached) the process ends right there,
// as a power cut would: nothing is closed, flushed or rolled back.
// Only a test build (CMake option KELVORA_KILL_POINTS) has them; in the program a
// till runs a kill point is nothing at all.

#include "platform/kill_point_config.h"

#include <string>

namespace kelvora::platform {

#if KELVORA_KILL_POINTS
void killPoint(const char *step);
#else
inline void killPoint(const char *) {}
#endif

// In-process crash for tests: the nth time step is reached from now, the point
// throws KilledAt instead (once); an empty step clears it. What the crash left is
// what a dead process leaves: every statement done so far is committed.
struct KilledAt
{
    std::string step;
};
void killPointThrowsAt(const std::string &step, int nth = 1);

} // namespace kelvora::platform
