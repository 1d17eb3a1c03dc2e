#pragma once

#include "model/Song.h"

#include <functional>
#include <set>

namespace orbelane::music
{
using NoteChange = std::function<Note(const Note&)>;

// Changes every note of a set, as the commands that take notes out and put them back changed
// need it: a set holds equal notes once, so two notes that a clamped change makes equal would
// become one. A note whose changed value equals another's takes its fallback value instead,
// and when that is taken too it keeps its own value; the result holds as many notes as notes.
std::set<Note> change_notes_apart(const std::set<Note>& notes, const NoteChange& change,
                                  const NoteChange& fallback = [](const Note& note) { return note; });
} // namespace orbelane::music
