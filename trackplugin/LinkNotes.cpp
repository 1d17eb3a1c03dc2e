/*
 * Turns note payloads into channel-1 MIDI messages, rejecting notes that are out of range instead
 * of clamping them. Throws on a missing key or a non-number through nlohmann's at and get.
 */
#include "trackplugin/LinkNotes.h"

namespace orbelane::music::track_plugins
{
namespace
{
constexpr int midiChannel = 1;

// A MIDI data byte: a number from 0 to 127, fractions cut off.
std::optional<juce::uint8> data_byte(const nlohmann::json& value)
{
    const auto number = value.get<double>();
    // Written as a negated range test so that NaN, for which every comparison is false, is
    // rejected too. For example, 127.9 becomes 127, while 128 and -0.5 give nothing.
    if (!(number >= 0.0 && number < 128.0))
        return std::nullopt;
    return static_cast<juce::uint8>(number);
}

juce::MidiMessage stamped(juce::MidiMessage message, const nlohmann::json& payload)
{
    message.setTimeStamp(payload.at("timestamp").get<double>());
    return message;
}
} // namespace

std::optional<juce::MidiMessage> note_on_from(const nlohmann::json& payload)
{
    const auto pitch = data_byte(payload.at("pitch"));
    const auto velocity = data_byte(payload.at("velocity"));
    if (!pitch || !velocity)
        return std::nullopt;
    return stamped(juce::MidiMessage::noteOn(midiChannel, *pitch, *velocity), payload);
}

std::optional<juce::MidiMessage> note_off_from(const nlohmann::json& payload)
{
    const auto pitch = data_byte(payload.at("pitch"));
    if (!pitch)
        return std::nullopt;
    // A note-off always carries velocity 0, whatever the payload holds.
    return stamped(juce::MidiMessage::noteOff(midiChannel, *pitch, juce::uint8{0}), payload);
}
} // namespace orbelane::music::track_plugins
