#pragma once

#include "model/MusicalTime.h"
#include "model/Path.h"
#include "model/Song.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orbelane::music
{
// The leaf section that covers a time: its absolute start and its content.
template <typename ClipsType>
struct BasicLeafAtTime
{
    MusicalTime start;
    ClipsType* clips = nullptr;
};
using LeafAtTime = BasicLeafAtTime<const Clips>;
using LeafAtTimeForEdit = BasicLeafAtTime<Clips>;

// How much a command lengthened the sections along a path, so its undo can take it back.
struct SectionGrowth
{
    Path path;
    MusicalTime amount;

    friend bool operator==(const SectionGrowth&, const SectionGrowth&) = default;
};

// Every lookup below raises std::out_of_range before it changes anything: for the empty
// path, for a path that goes below a leaf ("trying to access a subsection where are none!")
// and for an index past the end of a list.
Section& section_at(const Path& path, std::vector<Section>& top);
const Section& section_at(const Path& path, const std::vector<Section>& top);
Section& subsection_at(Section& section, unsigned index);
const Section& subsection_at(const Section& section, unsigned index);

// The absolute start of the section at path. The last index may be one past its list, which
// gives the end of the last section there; the empty path gives 0.
MusicalTime start_of_section(const Path& path, const std::vector<Section>& top);

// The subsections of a branch. An empty leaf is first turned into a branch without
// subsections; a leaf with content gives null.
std::vector<Section>* subsections_of(Section& section);
// The content of a leaf. A branch without subsections is first turned into an empty leaf;
// a branch with subsections gives null.
Clips* clips_of(Section& section);
// As above, but a section of the other kind with content raises std::out_of_range and is
// left unchanged.
std::vector<Section>& required_subsections_of(Section& section);
Clips& required_clips_of(Section& section);

bool clips_empty(const Clips& clips);

// The chord entry at path: the section path followed by the entry's index.
ChordEntry& chord_entry_at(const Path& path, Song& song);
const ChordEntry& chord_entry_at(const Path& path, const Song& song);

bool is_section_path(const Path& path, const Song& song);
bool is_chord_path(const Path& path, const Song& song);

// Calls visit on each section from the top level down to the section at path, that one
// last. The whole path is checked before the first call.
void for_each_section_on_path(const Path& path, Song& song, const std::function<void(Section&)>& visit);

// The summed length of the children: the song's length for the empty path.
MusicalTime content_length_of(const Path& path, const Song& song);
MusicalTime content_length_of(const Section& section);
// The number of children: top-level sections for the empty path.
std::int32_t content_count_of(const Path& path, const Song& song);

// Appends a copy of the section at each path, in order; nothing when any path is invalid.
void copy_sections(const std::vector<Path>& paths, const Song& song, std::vector<Section>& out);

// The leaf covering the time, each section covering [start, start + length).
std::optional<LeafAtTime> leaf_at_time(MusicalTime time, const Song& song);
// The same, except that a branch without subsections covering the time is turned into an
// empty leaf and returned, so that notes can be written there.
std::optional<LeafAtTimeForEdit> leaf_at_time_for_edit(MusicalTime time, Song& song);

// How many levels of the tree the section fills, its own included: one for a leaf; a branch
// adds the levels of its deepest subsection, and one even without any, since the song's file
// holds its list of subsections a level down.
int section_levels(const Section& section);
// The levels that sections side by side fill: those of the deepest, and one for none, the
// list itself being a level.
int section_levels(const std::vector<Section>& sections);
// Whether children that fill that many levels fit below the node at parent (the top level
// for the empty path) within max_section_depth.
bool fits_below(const Path& parent, int levels);

void grow_sections_on_path(const SectionGrowth& growth, Song& song);
void shrink_sections_on_path(const SectionGrowth& growth, Song& song);
// Lengthens section (found at path) and its ancestors by the amount its content exceeds it.
std::optional<SectionGrowth> grow_to_fit_content(Section& section, const Path& path, Song& song);
} // namespace orbelane::music
