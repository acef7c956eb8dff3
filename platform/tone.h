#pragma once

#include <vector>

namespace kelvora::platform {

// Milliseconds of a duration given in ticks of the old PC clock (18.2 per second).
int ticksToMilliseconds(int ticks);

// A tone of a given pitch and length; play() returns when the tone has ended.
class Tone
{
public:
    virtual ~Tone();
    virtual void play(int frequencyHz, int durationMs) = 0;
};

// Rings the terminal bell when the program has one (the pitch cannot be chosen),
// then waits out the duration on the installed clock.
class BellTone : public Tone
{
public:
    void play(int frequencyHz, int durationMs) override;
};

// For tests: keeps every tone and waits out its duration on the installed clock,
// so a FakeClock moves on as if the tone had sounded.
class RecordingTone : public Tone
{
public:
    struct Note
    {
        int frequencyHz;
        int durationMs;
    };

    std::vector<Note> notes;

    void play(int frequencyHz, int durationMs) override;
};

// The tone in use: the installed one, or the bell.
Tone &currentTone();
// Installs a tone for the whole program; nullptr puts the bell back. The caller keeps
// ownership and must uninstall it before it goes away.
void setTone(Tone *tone);

} // namespace kelvora::platform
