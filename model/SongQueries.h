#pragma once

#include "model/MusicalTime.h"
#include "model/Song.h"

// Queries about the song as a whole. Each is a function object over a const song that
// writes its answer into the result; run it with query() (Query.h) or directly on a song the
// caller already holds under its lock. The song's scale is asked with song_scale
// (ScaleQueries.h).
namespace orbelane::music
{
// The sum of the top-level sections' lengths; 0 without sections.
struct song_length
{
    void operator()(const Song& song, MusicalTime& result) const;
};

struct song_bpm
{
    void operator()(const Song& song, double& result) const;
};

struct looping
{
    void operator()(const Song& song, LoopRegion& result) const;
};

// A copy of the whole song, for saving it.
struct full_song
{
    void operator()(const Song& song, Song& result) const;
};
} // namespace orbelane::music
