#pragma once

#include "model/Path.h"
#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

namespace orbelane::music::ui
{
// What a drag inside the editor carries: a tag followed directly by compact JSON. Chords
// dragged from the chord palette carry their entries; chords and sections dragged in the
// song view carry their paths, in ascending order.
namespace drag_tags
{
extern const juce::String chord_entries;
extern const juce::String chords_from_paths;
extern const juce::String sections_from_paths;
} // namespace drag_tags

juce::String chord_entries_drag_description(const std::vector<ChordEntry>& entries);
juce::String chords_drag_description(const std::set<Path>& paths);
juce::String sections_drag_description(const std::set<Path>& paths);

// The descriptions are written only by the editor's own drag sources; text that does not
// parse raises the JSON library's error.
std::vector<ChordEntry> chord_entries_from_drag(const juce::var& description);
std::set<Path> paths_from_drag(const juce::var& description);

bool has_drag_tag(const juce::var& description, const juce::String& tag);
} // namespace orbelane::music::ui
