#pragma once

#include "model/MusicalTime.h"
#include "model/Path.h"
#include "model/Song.h"

#include <optional>
#include <vector>

namespace orbelane::music
{
// A stretch of absolute time and the scale in force there.
struct ScaleQueryResultEntry
{
    MusicalTime start;
    MusicalTime length;
    Scale scale;

    friend bool operator==(const ScaleQueryResultEntry&, const ScaleQueryResultEntry&) = default;
};

// The scale of every leaf section inside the region, in time order, falling back to C major.
// What no entry covers is a dead zone: the time after the last section, and with
// limitToChordEntries also every leaf's time behind its last chord entry.
struct scales_in_region_with_dead_zones
{
    MusicalTime start;
    MusicalTime end;
    // The visible pitch range of the caller; the scales do not depend on it.
    int lowestPitch = 0;
    int highestPitch = 0;
    bool limitToChordEntries = false;

    void operator()(const Song& song, std::vector<ScaleQueryResultEntry>& result) const;
};

// The scale of the innermost section at the position that sets one, else the song's.
struct scale_at_position
{
    MusicalTime position;

    void operator()(const Song& song, std::optional<Scale>& result) const;
};

// The scale of the nearest section on the path (a chord path counts as its section) that
// sets one, else the song's. A path that names no node raises std::out_of_range.
struct scale_at_path
{
    Path path;

    void operator()(const Song& song, std::optional<Scale>& result) const;
};

struct song_scale
{
    void operator()(const Song& song, std::optional<Scale>& result) const;
};

// Puts the span into the time-ordered list; it replaces whatever part of other spans it covers.
void insert_scale_span(std::vector<ScaleQueryResultEntry>& spans, const ScaleQueryResultEntry& span);
} // namespace orbelane::music
