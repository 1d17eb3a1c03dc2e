#include "model/NoteQueries.h"

#include "model/NoteFilters.h"
#include "model/SectionTree.h"

#include <algorithm>

namespace orbelane::music
{
namespace
{
const notes::within_pitch_range all_pitches{0, 127};

// Appends the notes of a sorted vector that start before bound and overlap [start, end]
// (both relative to the vector's origin), moved by offset. The vector is sorted by
// position, so the notes from the first that starts at the bound or after the region on
// cannot pass and are never looked at. Each note that starts before the region is still
// checked, since a long one can reach into it; for those one test of the end decides.
void select_notes(const std::vector<Note>& notes, MusicalTime start, MusicalTime end, MusicalTime bound,
                  const notes::within_pitch_range& pitches, MusicalTime offset, std::vector<Note>& result)
{
    const auto last = std::partition_point(notes.begin(), notes.end(), [&](const Note& note) {
        return note.position < bound && note.position <= end;
    });
    const auto inRegion =
        std::partition_point(notes.begin(), last, [&](const Note& note) { return note.position < start; });
    const notes::intersecting_time_range overlapping{start, end};
    const auto take = [&](const Note& note) {
        if (pitches(note) && overlapping(note))
        {
            result.push_back(note);
            result.back().position += offset;
        }
    };
    for (auto note = notes.begin(); note != inRegion; ++note)
        if (note->position + note->length > start)
            take(*note);
    std::for_each(inRegion, last, take);
}

// Walks the sections in time order with absolute times. Notes never start before their
// section or chord entry, and lengths are never negative, so once a section or entry starts
// after the region's end nothing after it can reach back into the region.
class TrackNotes
{
public:
    TrackNotes(TrackHandle track, MusicalTime start, MusicalTime end, notes::within_pitch_range pitches,
               std::vector<Note>& result)
        : track(track), start(start), end(end), pitches(pitches), result(result)
    {
    }

    // listEnd: where the space the list may fill ends; it cuts the last sections short.
    void fromList(const std::vector<Section>& sections, MusicalTime listStart, MusicalTime listEnd) const
    {
        auto sectionStart = listStart;
        for (const auto& section : sections)
        {
            if (sectionStart > end)
                return;
            fromSection(section, sectionStart, std::min(section.length, listEnd - sectionStart));
            sectionStart += section.length;
        }
    }

    void fromSection(const Section& section, MusicalTime sectionStart, MusicalTime visibleLength) const
    {
        if (const auto* subsections = std::get_if<std::vector<Section>>(&section.children))
            fromList(*subsections, sectionStart, sectionStart + visibleLength);
        else if (track)
            fromTrackClip(std::get<Clips>(section.children), sectionStart, visibleLength);
        else
            fromChordEntries(std::get<Clips>(section.children).chords, sectionStart, visibleLength);
    }

private:
    void fromTrackClip(const Clips& clips, MusicalTime leafStart, MusicalTime visibleLength) const
    {
        const auto notes = clips.clipByTrack.find(*track);
        if (notes != clips.clipByTrack.end())
            select_notes(notes->second, start - leafStart, end - leafStart, visibleLength, pitches, leafStart, result);
    }

    void fromChordEntries(const std::vector<ChordEntry>& chords, MusicalTime leafStart,
                          MusicalTime visibleLength) const
    {
        auto entryStart = leafStart;
        const auto leafEnd = leafStart + visibleLength;
        for (const auto& entry : chords)
        {
            if (entryStart > end)
                return;
            select_notes(entry.voicing, start - entryStart, end - entryStart,
                         std::min(entry.length, leafEnd - entryStart), pitches, entryStart, result);
            entryStart += entry.length;
        }
    }

    TrackHandle track;
    MusicalTime start;
    MusicalTime end;
    notes::within_pitch_range pitches;
    std::vector<Note>& result;
};

MusicalTime length_of(const std::vector<Section>& sections)
{
    MusicalTime length;
    for (const auto& section : sections)
        length += section.length;
    return length;
}
} // namespace

void notes_in_region::operator()(const Song& song, std::vector<Note>& result) const
{
    TrackNotes{track, start, end, {lowestPitch, highestPitch}, result}.fromList(song.sections, 0,
                                                                                  length_of(song.sections));
}

void notes_at_point::operator()(const Song& song, std::vector<Note>& result) const
{
    notes_in_region{track, time - tolerance, time + tolerance, pitch, pitch}(song, result);
}

void all_notes_in_track::operator()(const Song& song, std::vector<Note>& result) const
{
    notes_in_region{track, 0, length_of(song.sections), all_pitches.low, all_pitches.high}(song, result);
}

void all_notes_in_section::operator()(const Song& song, std::vector<Note>& result) const
{
    const auto& section = section_at(path, song.sections);
    TrackNotes{track, 0, section.length, all_pitches, result}.fromSection(section, 0, section.length);
}

void chord_notes_of_entry::operator()(const Song& song, std::vector<Note>& result) const
{
    const auto& entry = chord_entry_at(path, song);
    select_notes(entry.voicing, 0, entry.length, entry.length, all_pitches, 0, result);
}

void can_insert_notes::operator()(const Song& song, bool& result) const
{
    const auto leaf = leaf_at_time(position, song);
    if (!leaf)
    {
        result = false;
        return;
    }
    if (track)
    {
        result = true;
        return;
    }
    MusicalTime chordsEnd = leaf->start;
    for (const auto& entry : leaf->clips->chords)
        chordsEnd += entry.length;
    result = position < chordsEnd;
}
} // namespace orbelane::music
