/*
 * Implements the drag-step transforms by handing change_notes_apart a per-note change. The time
 * shift is limited beforehand, based on the earliest note, so the whole set moves by one common
 * amount.
 */
#include "views/pianoroll/NoteTransforms.h"

#include "model/NoteSets.h"

#include <algorithm>

namespace orbelane::music::ui
{
namespace
{
MusicalTime earliest_position(const std::set<Note>& notes)
{
    // Takes the first note in the set's order; an empty set counts as starting at 0.
    return notes.empty() ? MusicalTime{0} : notes.begin()->position;
}
} // namespace

std::set<Note> shift_notes(const std::set<Note>& notes, int pitchChange, MusicalTime timeChange)
{
    // With the earliest note at 300 and a change of -500, the move is -300, and every note moves
    // by -300.
    const auto move = std::max(timeChange, -earliest_position(notes));
    const auto moved = [move](Note note) {
        note.position += move;
        return note;
    };
    // A note squeezed onto another at the edge of the pitches keeps its pitch.
    return change_notes_apart(
        notes,
        [&](const Note& original) {
            auto note = moved(original);
            note.pitch = std::clamp(note.pitch + pitchChange, 0, 127);
            return note;
        },
        moved);
}

std::set<Note> change_note_ends(const std::set<Note>& notes, MusicalTime change)
{
    return change_notes_apart(notes, [&](Note note) {
        // With a change of -200, a note of length 324 would become 124, below the limit of 162, so
        // it keeps 324.
        if (note.length + change >= shortest_dragged_length)
            note.length += change;
        return note;
    });
}

std::set<Note> change_note_starts(const std::set<Note>& notes, MusicalTime change)
{
    // With the earliest note at 100 and a change of -150, that note would start at -50, so the set
    // is returned unchanged.
    if (earliest_position(notes) + change < MusicalTime{0})
        return notes;
    return change_notes_apart(notes, [&](Note note) {
        if (note.length - change >= shortest_dragged_length)
        {
            note.position += change;
            note.length -= change;
        }
        return note;
    });
}

std::set<Note> change_velocities(const std::set<Note>& notes, float change)
{
    return change_notes_apart(notes, [&](Note note) {
        note.velocity = std::clamp(note.velocity + change, 0.0f, 1.0f);
        return note;
    });
}
} // namespace orbelane::music::ui
