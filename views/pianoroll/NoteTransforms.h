#pragma once

#include "model/MusicalTime.h"
#include "model/Song.h"

#include <set>

namespace orbelane::music::ui
{
// What a drag step does to the dragged notes. Each returns the changed set, with as many notes:
// a note that the change would make equal to another keeps its value (its pitch alone when
// shifted). None produces a negative position, a pitch outside 0 … 127, a velocity outside
// 0 … 1, or a length below shortest_dragged_length by resizing.
inline constexpr MusicalTime shortest_dragged_length{162};

// Moves every note; the earliest note stops at time 0 and the others keep their distances.
// Pitches are clamped one by one, so notes at the edge are squeezed together.
std::set<Note> shift_notes(const std::set<Note>& notes, int pitchChange, MusicalTime timeChange);
// Lengthens every note by change; a note that would become too short keeps its length.
std::set<Note> change_note_ends(const std::set<Note>& notes, MusicalTime change);
// Moves every start by change keeping the end; nothing moves when the earliest note would
// start before 0, and a note that would become too short is left alone.
std::set<Note> change_note_starts(const std::set<Note>& notes, MusicalTime change);
std::set<Note> change_velocities(const std::set<Note>& notes, float change);
} // namespace orbelane::music::ui
