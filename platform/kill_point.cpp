/*
 * Stops the program at a named step, in one of two ways. killPoint first checks the step armed by
 * killPointThrowsAt and throws KilledAt there, then the step read from the environment, where it
 * calls _exit. Each keeps its own count of matching calls, without any locking.
 */
#include "platform/kill_point.h"

#if KELVORA_KILL_POINTS

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace kelvora::platform {

namespace {

struct KillAt
{
    std::string step;
    int nth = 1;
    int reached = 0;
};

// The environment is read once, at the first kill point that gets this far; "save@3" becomes step
// "save" with nth 3.
KillAt *killAt()
{
    static KillAt *at = [] () -> KillAt * {
        const char *given = std::getenv("KELVORA_KILL_AT");
        if (!given || !*given)
            return nullptr;
        static KillAt parsed;
        parsed.step = given;
        const size_t sign = parsed.step.find('@');
        if (sign != std::string::npos) {
            parsed.nth = std::atoi(parsed.step.c_str() + sign + 1);
            parsed.step.erase(sign);
        }
        return &parsed;
    }();
    return at;
}

KillAt &thrownAt()
{
    static KillAt at;
    return at;
}

} // namespace

void killPointThrowsAt(const std::string &step, int nth)
{
    thrownAt() = KillAt{step, nth, 0};
}

void killPoint(const char *step)
{
    KillAt &thrown = thrownAt();
    if (!thrown.step.empty() && thrown.step == step && ++thrown.reached == thrown.nth) {
        // Disarmed before the throw, so that code running after the catch can pass the same step.
        thrown.step.clear();
        throw KilledAt{step};
    }
    KillAt *at = killAt();
    if (!at || at->step != step)
        return;
    if (++at->reached == at->nth)
        ::_exit(86);
}

} // namespace kelvora::platform

#endif
