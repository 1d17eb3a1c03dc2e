#pragma once

#include "model/Song.h"

#include <set>

namespace orbelane::music
{
// Commands on the notes of one track, given at absolute positions. A note goes into the
// leaf section that covers its position: for a standard track into that leaf's notes of the
// track, for the chord track into the voicing of the chord entry that covers it. A note that
// finds no place is left out. A handle naming a track id the song does not have raises
// std::out_of_range "track not found" before anything changes.

struct insert_note
{
    TrackHandle track;
    Note note;

    void apply(Song& song);
    void undo(Song& song);
};

struct insert_notes
{
    TrackHandle track;
    std::set<Note> notes;

    void apply(Song& song);
    void undo(Song& song);
};

struct remove_notes
{
    TrackHandle track;
    std::set<Note> notes;
    // The notes apply found and erased: undo puts back these and no others.
    std::set<Note> removed;

    void apply(Song& song);
    void undo(Song& song);
};
} // namespace orbelane::music
