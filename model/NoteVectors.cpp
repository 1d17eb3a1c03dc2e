/*
 * Edits the sorted note vectors kept per track and per chord voicing. add_notes merges new notes
 * in without losing Note order. stretch_notes_at copies the touching notes, removes them, and adds
 * the altered copies back through add_notes.
 */
#include "model/NoteVectors.h"

#include <algorithm>

namespace orbelane::music
{
void add_notes(std::vector<Note>& target, const std::vector<Note>& added)
{
    const auto middle = static_cast<std::ptrdiff_t>(target.size());
    // The merge needs the old part sorted, so an unsorted target falls back to sorting the whole
    // vector.
    const bool wasSorted = std::is_sorted(target.begin(), target.end());
    target.insert(target.end(), added.begin(), added.end());
    if (!wasSorted)
    {
        std::sort(target.begin(), target.end());
        return;
    }
    // Merging keeps a large vector's insert linear.
    std::sort(target.begin() + middle, target.end());
    std::inplace_merge(target.begin(), target.begin() + middle, target.end());
}

void remove_notes_if(std::vector<Note>& notes, const NotePredicate& predicate)
{
    std::erase_if(notes, predicate);
}

std::vector<Note> filter_notes(const std::vector<Note>& notes, const NotePredicate& predicate)
{
    std::vector<Note> kept;
    std::copy_if(notes.begin(), notes.end(), std::back_inserter(kept), predicate);
    return kept;
}

void stretch_notes_at(MusicalTime delta, MusicalTime at, ChordEntry& entry)
{
    if (delta == 0)
        return;
    const auto touches = [at](const Note& note) { return note.position <= at && at <= note.position + note.length; };
    // The changed copies go back in through add_notes, so the voicing stays in Note order after
    // the lengths change.
    auto stretched = filter_notes(entry.voicing, touches);
    for (auto& note : stretched)
        note.length = std::max(durations::sixteenth_note, note.length + delta);
    remove_notes_if(entry.voicing, touches);
    add_notes(entry.voicing, stretched);
}

std::vector<Note>& track_notes(Clips& clips, std::uint32_t trackId)
{
    // operator[] files an empty vector under trackId when there is none, so even a lookup changes
    // clips.
    return clips.clipByTrack[trackId];
}
} // namespace orbelane::music
