#pragma once

#include "model/Song.h"

#include <set>
#include <vector>

namespace orbelane::music::chords
{
// One chord the palette offers, with its pitch classes.
struct Entry
{
    Chord chord;
    std::set<int> pitchClasses;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// The palette column of one scale degree.
struct DegreeChords
{
    Entry triad;
    // Sixths, sevenths and ninths on the triad, in the order of the extension table.
    std::vector<Entry> extended;
    // Power chord, sus2 and sus4, in that order.
    std::vector<Entry> suspended;

    friend bool operator==(const DegreeChords&, const DegreeChords&) = default;
};

// One column per degree that has a major, minor or diminished triad in the scale, from the
// root upwards; each chord is offered only when all its notes are in the scale.
std::vector<DegreeChords> palette_entries(const Scale& scale);
Entry make_candidate(const Chord& chord);
} // namespace orbelane::music::chords
