#pragma once

#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace orbelane::music::track_plugins::testing
{
// Songs for Tessaro Main, and its plugin state around them.

// A track of `count` notes, `spacing` apart from the section start, one pitch each from
// firstPitch up; its notes go into the section.
Track evenly_spaced_track(const std::string& name, const std::string& instrument, Section& section, int firstPitch,
                          int count, MusicalTime spacing);

// One section of four whole notes at 120 quarter notes per minute; no chords.
Song one_section_song();

// {"plugin_state": {"link_transport_to_host": true}, "project": song, "ui_state": null}
juce::MemoryBlock main_state_with(const Song& song);

// The song in a state Tessaro Main saved.
Song song_in_main_state(const juce::MemoryBlock& state);

std::vector<Track> tracks_played_by(const Song& song, const std::string& instrument);
} // namespace orbelane::music::track_plugins::testing
