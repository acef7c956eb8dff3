/*
 * Sounds timed tones through one replaceable, program-wide object. setTone stores a pointer, and
 * currentTone gives that object or a built-in bell when the pointer is null. Both implementations
 * block in play by sleeping on currentClock.
 */
#include "platform/tone.h"

#include "platform/clock.h"

#include <atomic>
#include <cmath>

#include <unistd.h>

namespace kelvora::platform {

namespace {

std::atomic<Tone *> installedTone{nullptr};

} // namespace

int ticksToMilliseconds(int ticks)
{
    // Rounded to the nearest millisecond: 18 ticks are 18000 / 18.2 = 989.01, so 989.
    return static_cast<int>(std::lround(ticks * 1000.0 / 18.2));
}

Tone::~Tone() = default;

void BellTone::play(int /*frequencyHz*/, int durationMs)
{
    if (::isatty(STDERR_FILENO)) {
        const ssize_t written = ::write(STDERR_FILENO, "\a", 1);
        (void)written; // a bell that cannot ring is not worth reporting
    }
    currentClock().sleep(durationMs);
}

void RecordingTone::play(int frequencyHz, int durationMs)
{
    notes.push_back(Note{frequencyHz, durationMs});
    currentClock().sleep(durationMs);
}

Tone &currentTone()
{
    static BellTone bell;
    Tone *t = installedTone.load();
    return t ? *t : bell;
}

void setTone(Tone *tone)
{
    installedTone.store(tone);
}

} // namespace kelvora::platform
