#pragma once

#include "model/Path.h"
#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

namespace orbelane::music::ui
{
// What chord and section drags inside the editor carry: a tag followed directly by compact
// JSON. Only the editor's own drag sources write them.
namespace drag_tags
{
// Chord entries as values, from the chord palette.
extern const juce::String chord_entries;
// Paths of chord entries of the song.
extern const juce::String chords_from_paths;
// Paths of sections of the song.
extern const juce::String sections_from_paths;
} // namespace drag_tags

juce::String chord_entries_drag_description(const std::vector<ChordEntry>& entries);
juce::String chords_drag_description(const std::set<Path>& paths);
juce::String sections_drag_description(const std::set<Path>& paths);

// Whether the description is one of the tag's kind.
bool has_drag_tag(const juce::var& description, const juce::String& tag);

// The readers take the description apart again; JSON that does not parse throws.
std::vector<ChordEntry> chord_entries_from_drag(const juce::var& description);
std::set<Path> paths_from_drag(const juce::var& description);
} // namespace orbelane::music::ui
