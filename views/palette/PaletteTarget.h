#pragma once

#include "model/Chroma.h"
#include "model/Selection.h"
#include "model/Song.h"

#include <optional>

namespace orbelane::music::ui
{
// What the tile sizes are matched against; saved as an integer.
enum class RelationsMode : int
{
    chord_relations = 0,
    match_notes = 1,
    no_matching = 2,
};

// The selected chord's profile in chord relations mode, the notes' in match notes mode, else
// none. Notes without any weight (no length or no velocity) give no target.
std::optional<Chroma> palette_target(int relationsMode, const std::optional<Chord>& selectedChord,
                                     const std::optional<NoteSelection>& notesToMatch);
} // namespace orbelane::music::ui
