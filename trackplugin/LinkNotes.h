#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace orbelane::music::track_plugins
{
// The MIDI message a "note_on" or "note_off" payload stands for, on channel 1, stamped with the
// payload's "timestamp". Nothing when its pitch or velocity lies outside 0 … 127: such a note
// is dropped, never folded into range. Throws when a member is missing or not a number.
std::optional<juce::MidiMessage> note_on_from(const nlohmann::json& payload);
std::optional<juce::MidiMessage> note_off_from(const nlohmann::json& payload);
} // namespace orbelane::music::track_plugins
