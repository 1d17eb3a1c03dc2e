#pragma once

#include "model/MusicalTime.h"
#include "model/NoteVectors.h"
#include "model/Song.h"

#include <cstdint>
#include <vector>

// Predicates on one note. The note queries combine them (inline, in their inner loop);
// commands and views use them on their own to pick notes out of a vector.
namespace orbelane::music::notes
{
// start <= position < end
struct starting_in
{
    MusicalTime start;
    MusicalTime end;

    bool operator()(const Note& note) const
    {
        return start <= note.position && note.position < end;
    }
};

// start <= position + length < end
struct ending_in
{
    MusicalTime start;
    MusicalTime end;

    bool operator()(const Note& note) const
    {
        const auto noteEnd = note.position + note.length;
        return start <= noteEnd && noteEnd < end;
    }
};

// position < time
struct starting_before
{
    MusicalTime time;

    bool operator()(const Note& note) const
    {
        return note.position < time;
    }
};

// The note touches the time, at either end included.
struct intersecting
{
    MusicalTime time;

    bool operator()(const Note& note) const
    {
        return note.position <= time && time <= note.position + note.length;
    }
};

// A note of positive length overlaps [start, end) by more than a point; a note of length 0
// counts when it lies in [start, end], ends included.
struct intersecting_time_range
{
    MusicalTime start;
    MusicalTime end;

    bool operator()(const Note& note) const
    {
        if (note.length == 0)
            return start <= note.position && note.position <= end;
        return note.position < end && note.position + note.length > start;
    }
};

// low <= pitch <= high
struct within_pitch_range
{
    std::int32_t low = 0;
    std::int32_t high = 0;

    bool operator()(const Note& note) const
    {
        return low <= note.pitch && note.pitch <= high;
    }
};

// True for the first note equal to the one sought, false for every note after it, so that
// removing with it takes out one of several equal notes. The sought note must outlive it.
struct first_equal_to
{
    const Note& sought;
    bool found = false;

    bool operator()(const Note& note);
};

// Every filter holds, tried in order; true for none.
struct satisfying_all
{
    std::vector<NotePredicate> filters;

    bool operator()(const Note& note) const;
};
} // namespace orbelane::music::notes
