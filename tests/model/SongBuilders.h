#pragma once

#include "model/Song.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Small builders for the songs the query and JSON tests read.
namespace orbelane::music::testing
{
// Runs a query on a song and returns what it wrote.
template <typename R, typename Query>
R ask(const Song& song, const Query& question)
{
    R result{};
    question(song, result);
    return result;
}

inline Note note(MusicalTime position, MusicalTime length, std::int32_t pitch = 60, float velocity = 0.5f)
{
    return Note{position, length, pitch, velocity};
}

inline ChordEntry entry(MusicalTime length, std::vector<Note> voicing = {}, Chord chord = Chord{0, {4, 7}})
{
    return ChordEntry{std::move(chord), length, std::move(voicing)};
}

inline Section leaf(MusicalTime length, std::vector<ChordEntry> chords = {},
                    std::map<std::uint32_t, std::vector<Note>> notesByTrack = {}, std::string name = "leaf")
{
    Section section;
    section.name = std::move(name);
    section.length = length;
    section.children = Clips{std::move(chords), std::move(notesByTrack)};
    return section;
}

inline Section branch(MusicalTime length, std::vector<Section> subsections, std::string name = "branch")
{
    Section section;
    section.name = std::move(name);
    section.length = length;
    section.children = std::move(subsections);
    return section;
}

// depth sections, each but the innermost holding the next; the innermost an empty leaf. All
// are four whole notes long.
inline Section nested_sections(int depth)
{
    auto section = leaf(41472);
    for (int level = 1; level < depth; ++level)
        section = branch(41472, {section});
    return section;
}

inline Song song_of(std::vector<Section> sections, std::vector<Track> tracks = {})
{
    Song song;
    song.sections = std::move(sections);
    song.tracks = std::move(tracks);
    return song;
}

inline Track track(std::uint32_t id, std::string name = "track", TrackSettings settings = {})
{
    Track made;
    made.id = id;
    made.name = std::move(name);
    made.settings = std::move(settings);
    return made;
}
} // namespace orbelane::music::testing
