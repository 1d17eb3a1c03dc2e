/*
 * Implements the whole-song queries; each copies a value out of the const song into the caller's
 * result.
 */
#include "model/SongQueries.h"


namespace orbelane::music
{
void song_length::operator()(const Song& song, MusicalTime& result) const
{
    // The result is reset first, so any value it held before is not added in.
    result = 0;
    for (const auto& section : song.sections)
        result += section.length;
}

void song_bpm::operator()(const Song& song, double& result) const
{
    result = song.bpm;
}

void looping::operator()(const Song& song, LoopRegion& result) const
{
    result = song.looping;
}

void full_song::operator()(const Song& song, Song& result) const
{
    result = song;
}
} // namespace orbelane::music
