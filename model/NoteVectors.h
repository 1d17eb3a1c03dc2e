#pragma once

#include "model/MusicalTime.h"
#include "model/Song.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace orbelane::music
{
// The notes of one track in one leaf and the voicing of a chord entry are kept sorted in the
// order of Note.

using NotePredicate = std::function<bool(const Note&)>;

// Adds every note and keeps target sorted; a note equal to one already there is then
// present twice.
void add_notes(std::vector<Note>& target, const std::vector<Note>& added);
void remove_notes_if(std::vector<Note>& notes, const NotePredicate& predicate);
std::vector<Note> filter_notes(const std::vector<Note>& notes, const NotePredicate& predicate);

// Lengthens (or shortens, down to a sixteenth) by delta every voicing note that touches at.
void stretch_notes_at(MusicalTime delta, MusicalTime at, ChordEntry& entry);

// The notes of a track in a leaf, an empty vector filed for it when it has none yet.
std::vector<Note>& track_notes(Clips& clips, std::uint32_t trackId);
} // namespace orbelane::music
