#pragma once

#include "model/MusicalTime.h"
#include "model/Path.h"
#include "model/Song.h"

#include <set>
#include <vector>

// Queries about chord entries. A chord path is its section's path followed by the entry's
// index; one that names no entry raises std::out_of_range.
namespace orbelane::music
{
// The root and every (root + interval) mod 12.
std::set<int> pitch_classes(const Chord& chord);

// The visible part of a chord entry inside a region.
struct ChordQueryResultEntry
{
    MusicalTime position;
    MusicalTime length;
    Chord chord;
    std::set<int> pitchClasses;

    friend bool operator==(const ChordQueryResultEntry&, const ChordQueryResultEntry&) = default;
};

// Copies of the entries, in the order of the paths.
struct chords_at
{
    std::vector<Path> paths;

    void operator()(const Song& song, std::vector<ChordEntry>& result) const;
};

struct query_chord_at
{
    Path path;

    void operator()(const Song& song, Chord& result) const;
};

struct chord_entry_length
{
    Path path;

    void operator()(const Song& song, MusicalTime& result) const;
};

// The entries overlapping [start, end], each clipped to the region and to the end of every
// section that holds it; an entry that only touches the region is left out.
struct chords_in_region
{
    MusicalTime start;
    MusicalTime end;

    void operator()(const Song& song, std::vector<ChordQueryResultEntry>& result) const;
};
} // namespace orbelane::music
