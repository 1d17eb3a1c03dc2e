#include "views/pianoroll/NoteTransforms.h"

#include <algorithm>
#include <functional>

namespace orbelane::music::ui
{
namespace
{
std::set<Note> transformed(const std::set<Note>& notes, const std::function<Note(Note)>& change)
{
    std::set<Note> result;
    for (const auto& note : notes)
        result.insert(change(note));
    return result;
}

MusicalTime earliest_position(const std::set<Note>& notes)
{
    return notes.empty() ? MusicalTime{0} : notes.begin()->position;
}
} // namespace

std::set<Note> shift_notes(const std::set<Note>& notes, int pitchChange, MusicalTime timeChange)
{
    const auto move = std::max(timeChange, -earliest_position(notes));
    return transformed(notes, [&](Note note) {
        note.position += move;
        note.pitch = std::clamp(note.pitch + pitchChange, 0, 127);
        return note;
    });
}

std::set<Note> change_note_ends(const std::set<Note>& notes, MusicalTime change)
{
    return transformed(notes, [&](Note note) {
        if (note.length + change >= shortest_dragged_length)
            note.length += change;
        return note;
    });
}

std::set<Note> change_note_starts(const std::set<Note>& notes, MusicalTime change)
{
    if (earliest_position(notes) + change < MusicalTime{0})
        return notes;
    return transformed(notes, [&](Note note) {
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
    return transformed(notes, [&](Note note) {
        note.velocity = std::clamp(note.velocity + change, 0.0f, 1.0f);
        return note;
    });
}
} // namespace orbelane::music::ui
