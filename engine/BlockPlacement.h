#pragma once

namespace orbelane::music
{
// The stretch of time that one audio block stands for: in real time, of the wall clock, ending
// at the moment its audio callback starts; offline, of the render's own time. Every output of
// that callback (MIDI and SoundFont audio alike) maps the same milliseconds onto the same
// samples.
struct BlockWindow
{
    double startMs = 0.0;
    double endMs = 0.0;
    double msPerSample = 0.0;
    int numSamples = 0;

    // numSamples > 0 and sampleRate > 0.
    static BlockWindow endingAt(double endMs, int numSamples, double sampleRate);
    static BlockWindow endingNow(int numSamples, double sampleRate);
};

// The time stamp of an event that is due now (the previews send it).
inline constexpr double dueNow = 0.0;

// The time stamp itself, or the current time for dueNow.
double resolve_due_now(double timeMs);

// How far behind the end of a block an event may be due and still be played, at its start. A
// note-off is never too late: its note may be sounding, so it goes out at the start of the block.
inline constexpr double lateToleranceMs = 150.0;

struct Placement
{
    enum class Verdict
    {
        play,    // at sample
        expired, // too late to play (never a note-off), or not a time at all
        pending  // due after this block
    };

    Verdict verdict;
    int sample = 0;
};

// Where an event due at timeMs belongs in a block. A note-off goes one sample earlier and
// a note-on one sample later than its exact position, so a note-off and a note-on due at
// the same moment end the old note before the new one starts.
Placement place_in_block(double timeMs, bool isNoteOff, const BlockWindow& block);
} // namespace orbelane::music
