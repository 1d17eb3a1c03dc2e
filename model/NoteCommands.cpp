#include "model/NoteCommands.h"

#include "model/NoteVectors.h"
#include "model/SectionTree.h"
#include "model/TrackList.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace orbelane::music
{
namespace
{
// The vector a note is kept in, and the absolute time its positions count from.
struct NotePlace
{
    std::vector<Note>* notes = nullptr;
    MusicalTime origin;
};

void require_track(const TrackHandle& track, const Song& song)
{
    if (track)
        track_by_id(song.tracks, *track);
}

std::optional<NotePlace> voicing_covering(const LeafAtTimeForEdit& leaf, MusicalTime time)
{
    auto start = leaf.start;
    for (auto& entry : leaf.clips->chords)
    {
        if (time < start + entry.length)
            return NotePlace{&entry.voicing, start};
        start += entry.length;
    }
    return std::nullopt;
}

// The leaf that covers the time, found without turning an empty branch into a leaf.
std::optional<LeafAtTimeForEdit> existing_leaf_at(MusicalTime time, Song& song)
{
    if (!leaf_at_time(time, song))
        return std::nullopt;
    return leaf_at_time_for_edit(time, song);
}

// An empty branch holds no chord entry, so the chord track never needs it turned into a leaf.
std::optional<NotePlace> voicing_at(MusicalTime time, Song& song)
{
    const auto leaf = existing_leaf_at(time, song);
    if (!leaf)
        return std::nullopt;
    return voicing_covering(*leaf, time);
}

// Where a new note goes: for a standard track an empty branch there becomes a leaf, and a
// track without notes in the leaf gets an empty vector.
std::optional<NotePlace> place_to_insert(const TrackHandle& track, MusicalTime time, Song& song)
{
    if (!track)
        return voicing_at(time, song);
    const auto leaf = leaf_at_time_for_edit(time, song);
    if (!leaf)
        return std::nullopt;
    return NotePlace{&track_notes(*leaf->clips, *track), leaf->start};
}

// Where an existing note would be; looking changes nothing in the song.
std::optional<NotePlace> place_to_erase(const TrackHandle& track, MusicalTime time, Song& song)
{
    if (!track)
        return voicing_at(time, song);
    const auto leaf = existing_leaf_at(time, song);
    if (!leaf)
        return std::nullopt;
    const auto found = leaf->clips->clipByTrack.find(*track);
    if (found == leaf->clips->clipByTrack.end())
        return std::nullopt;
    return NotePlace{&found->second, leaf->start};
}

Note moved_by(Note note, MusicalTime offset)
{
    note.position += offset;
    return note;
}

// The notes of one vector that a command adds or erases, relative to that vector's origin.
struct Batch
{
    MusicalTime origin;
    std::vector<Note> notes;
};

// Collects the notes by the vector they belong to, so that each vector is edited once per
// command rather than once per note.
template <typename FindPlace>
std::map<std::vector<Note>*, Batch> batches_by_place(const TrackHandle& track, const std::set<Note>& notes,
                                                     Song& song, FindPlace findPlace)
{
    std::map<std::vector<Note>*, Batch> batches;
    for (const auto& note : notes)
    {
        const auto place = findPlace(track, note.position, song);
        if (!place)
            continue;
        auto& batch = batches[place->notes];
        batch.origin = place->origin;
        batch.notes.push_back(moved_by(note, -place->origin));
    }
    return batches;
}

void place_notes(const TrackHandle& track, const std::set<Note>& notes, Song& song)
{
    for (auto& [target, batch] : batches_by_place(track, notes, song, place_to_insert))
        add_notes(*target, batch.notes);
}

// Erases from target the first note equal to each wanted one and returns those erased.
std::vector<Note> erase_first_equal(std::vector<Note>& target, const std::vector<Note>& wanted)
{
    std::multiset<Note> remaining(wanted.begin(), wanted.end());
    std::vector<Note> erased;
    auto kept = target.begin();
    for (auto& note : target)
    {
        const auto match = remaining.find(note);
        if (match != remaining.end() && *match == note)
        {
            remaining.erase(match);
            erased.push_back(note);
        }
        else
        {
            *kept++ = note;
        }
    }
    target.erase(kept, target.end());
    return erased;
}

std::set<Note> erase_notes(const TrackHandle& track, const std::set<Note>& notes, Song& song)
{
    std::set<Note> erased;
    for (auto& [target, batch] : batches_by_place(track, notes, song, place_to_erase))
        for (const auto& note : erase_first_equal(*target, batch.notes))
            erased.insert(moved_by(note, batch.origin));
    return erased;
}
} // namespace

void insert_note::apply(Song& song)
{
    require_track(track, song);
    place_notes(track, {note}, song);
}

void insert_note::undo(Song& song)
{
    erase_notes(track, {note}, song);
}

void insert_notes::apply(Song& song)
{
    require_track(track, song);
    place_notes(track, notes, song);
}

void insert_notes::undo(Song& song)
{
    erase_notes(track, notes, song);
}

void remove_notes::apply(Song& song)
{
    require_track(track, song);
    removed = erase_notes(track, notes, song);
}

void remove_notes::undo(Song& song)
{
    place_notes(track, removed, song);
}
} // namespace orbelane::music
