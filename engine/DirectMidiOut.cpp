/*
 * Builds the two callbacks of a direct MIDI output, each turning a note into a channel-1 message
 * stamped with its due time and pushed onto the queue, which both lambdas hold by reference.
 */
#include "engine/DirectMidiOut.h"

#include "engine/MidiOutputQueue.h"
#include "engine/NoteCallbacks.h"

#include <cmath>

namespace orbelane::music
{
namespace
{
constexpr int channel = 1;

juce::uint8 data_byte(int value)
{
    // Keeps the low seven bits, so a pitch of 128 becomes 0.
    return static_cast<juce::uint8>(value & 0x7F);
}

juce::MidiMessage stamped(juce::MidiMessage message, double timeMs)
{
    message.setTimeStamp(timeMs);
    return message;
}
} // namespace

// The velocity passes through clamp_velocity before scaling; 0.5 gives 63.5, which rounds to the
// even 64.
int midi_velocity_rounded(float velocity)
{
    // std::rint rounds halves to even in the default rounding mode.
    return static_cast<int>(std::rint(clamp_velocity(velocity) * 127.0f));
}

DirectMidiOut direct_midi_out_into(MidiOutputQueue& queue)
{
    DirectMidiOut out;
    out.noteOn = [&queue](int pitch, float velocity, double timeMs) {
        const auto byte = static_cast<juce::uint8>(midi_velocity_rounded(velocity));
        queue.push(stamped(juce::MidiMessage::noteOn(channel, data_byte(pitch), byte), timeMs));
    };
    out.noteOff = [&queue](int pitch, double timeMs) {
        queue.push(stamped(juce::MidiMessage::noteOff(channel, data_byte(pitch), juce::uint8{0}), timeMs));
    };
    return out;
}
} // namespace orbelane::music
