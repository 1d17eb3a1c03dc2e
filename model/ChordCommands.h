#pragma once

#include "model/Path.h"
#include "model/SectionTree.h"
#include "model/Song.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace orbelane::music
{
// Commands on the chord entries of leaf sections. The path of a chord entry is its
// section's path followed by the entry's index.

struct insert_chords
{
    std::vector<ChordEntry> entries;
    // Where the first entry goes. A branch without subsections that receives the entries
    // ignores the index and records 0, where the entries then are.
    Path path;
    bool growParent = false;
    std::optional<SectionGrowth> growth;

    void apply(Song& song);
    void undo(Song& song);

private:
    MusicalTime insertInto(Section& section);
};

struct remove_chords
{
    remove_chords() = default;
    explicit remove_chords(const std::set<Path>& chordPaths);

    // Descending, so that erasing one leaves the indices of those still to go valid.
    std::vector<Path> paths;
    std::map<Path, ChordEntry> removed;

    void apply(Song& song);
    void undo(Song& song);
    void redo(Song& song);
};

// Replaces one entry by others, each taking the replaced entry's length. Several of them
// lengthen the leaf and its ancestors by what they add beyond the replaced entry, as far as
// the leaf's entries then outlast it, so that no entry is pushed past its end.
struct replace_chord_at
{
    Path path;
    std::vector<ChordEntry> entries;
    std::optional<remove_chords> removal;
    std::optional<insert_chords> insertion;
    std::optional<SectionGrowth> growth;

    void apply(Song& song);
    void undo(Song& song);
    void redo(Song& song);

private:
    void growLeaf(Song& song);
};

// A new section holding the entries, at least four whole notes long.
Section section_of_chords(const std::vector<ChordEntry>& entries);
} // namespace orbelane::music
