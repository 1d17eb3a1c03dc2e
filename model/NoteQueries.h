#pragma once

#include "model/MusicalTime.h"
#include "model/Path.h"
#include "model/Song.h"

#include <cstdint>
#include <vector>

// Queries about the notes of one track: for a handle holding an id, the notes filed under
// that id in the leaves; for the chord track, the voicings of the chord entries. Answers
// list the notes in time order with absolute positions unless said otherwise.
//
// A note is visible only when it starts before the end of the section that holds it (for
// nested sections, before the end of the visible part of its parent) and, on the chord
// track, before the end of its chord entry. It is in a region [start, end] when it overlaps
// it (notes::intersecting_time_range) and its pitch lies in [lowestPitch, highestPitch].
namespace orbelane::music
{
struct notes_in_region
{
    TrackHandle track;
    MusicalTime start;
    MusicalTime end;
    std::int32_t lowestPitch = 0;
    std::int32_t highestPitch = 0;

    void operator()(const Song& song, std::vector<Note>& result) const;
};

// The notes of the pitch within tolerance of the time: the piano roll's hit test.
struct notes_at_point
{
    MusicalTime time;
    std::int32_t pitch = 0;
    TrackHandle track;
    MusicalTime tolerance;

    void operator()(const Song& song, std::vector<Note>& result) const;
};

// Every visible note of the track.
struct all_notes_in_track
{
    TrackHandle track;

    void operator()(const Song& song, std::vector<Note>& result) const;
};

// The visible notes of the section at path, positions relative to the section's start.
struct all_notes_in_section
{
    Path path;
    TrackHandle track;

    void operator()(const Song& song, std::vector<Note>& result) const;
};

// The voicing notes of the chord entry at path that start before the entry's end, positions
// relative to the entry's start, in voicing order.
struct chord_notes_of_entry
{
    Path path;

    void operator()(const Song& song, std::vector<Note>& result) const;
};

// Whether a note can be written there: a leaf covers the position, and for the chord track
// also a chord entry.
struct can_insert_notes
{
    TrackHandle track;
    MusicalTime position;

    void operator()(const Song& song, bool& result) const;
};
} // namespace orbelane::music
