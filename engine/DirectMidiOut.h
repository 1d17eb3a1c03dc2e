#pragma once

#include <functional>
#include <string>

namespace orbelane::music
{
class MidiOutputQueue;

// The output that sends a track's notes as MIDI through the Main plugin's own MIDI output.
struct DirectMidiOut
{
    static constexpr const char* defaultId = "direct_midi_out";

    std::string name = "Direct Midi Out";
    std::string id = defaultId;
    std::function<void(int pitch, float velocity, double timeMs)> noteOn;
    std::function<void(int pitch, double timeMs)> noteOff;
};

// The MIDI velocity of a velocity of 0 … 1: rounded to the nearest value, halves to even.
int midi_velocity_rounded(float velocity);

// A direct MIDI output that queues channel-1 note messages, stamped with their due time, for
// the audio thread to place into its blocks. The queue must outlive the result.
DirectMidiOut direct_midi_out_into(MidiOutputQueue& queue);
} // namespace orbelane::music
