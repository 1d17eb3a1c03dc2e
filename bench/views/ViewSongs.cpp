/*
 * Builds the fixed songs the view benchmarks run against: a long song of many leaves for painting,
 * one leaf with a dense current track for dragging, and 64 sparsely filled tracks for the track
 * list. Each builder seeds its own std::mt19937 with a fixed value, so every run gets the same
 * song. The helpers make random notes, a ten-chord progression, a named piano track and a leaf
 * section holding chords and per-track notes, and the public builders combine them.
 */
#include "bench/views/ViewSongs.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace orbelane::music::ui::bench
{
namespace
{
// Four times 10368 ticks; the eight 3888-tick and two 5184-tick chords of ten_chords add up to
// 41472, exactly this length.
constexpr MusicalTime leafLength = 4 * 10368;
constexpr int leavesPerCopy = 20;
constexpr int currentNotesPerLeaf = 500;
constexpr int otherNotesPerLeaf = 250;
constexpr int otherTracks = 7;

// Notes are half, one or two eighth notes long, with pitches 40 to 99 and velocities 0.3 to 1.0.
std::vector<Note> random_notes(std::mt19937& random, int count, MusicalTime span)
{
    const std::vector<MusicalTime> lengths{648, 1296, 2592};
    // The latest start is span − 2593, so even a 2592-tick note ends inside the span: with span
    // 41472 it starts by 38879 and ends by 41471.
    std::uniform_int_distribution<std::int64_t> position(0, span.ticks() - 2593);
    std::uniform_int_distribution<int> pitch(40, 99);
    std::uniform_int_distribution<std::size_t> length(0, lengths.size() - 1);
    std::uniform_real_distribution<float> velocity(0.3f, 1.0f);
    std::vector<Note> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back(Note{position(random), lengths[length(random)], pitch(random), velocity(random)});
    std::sort(notes.begin(), notes.end());
    // Sorting and dropping equal notes may leave fewer than count notes when the generator draws
    // the same note twice.
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    return notes;
}

std::vector<ChordEntry> ten_chords(std::mt19937& random)
{
    std::uniform_int_distribution<int> root(0, 11);
    std::vector<ChordEntry> chords;
    for (int i = 0; i < 10; ++i)
    {
        const auto r = root(random);
        // Even entries get intervals {3, 7} and odd ones {4, 7, 10}, and each carries two
        // 1296-tick notes, root + 48 and root + 55.
        chords.push_back(ChordEntry{Chord{r, i % 2 == 0 ? std::set<std::uint16_t>{3, 7} : std::set<std::uint16_t>{4, 7, 10}},
                                    i < 8 ? MusicalTime{3888} : MusicalTime{5184},
                                    {Note{0, 1296, 48 + r, 0.7f}, Note{0, 1296, 55 + r, 0.7f}}});
    }
    return chords;
}

Track standard_track(std::uint32_t id)
{
    Track track;
    track.id = id;
    track.name = "Track " + std::to_string(id);
    track.settings.instrument = "built_in_grand_piano";
    return track;
}

Section leaf(MusicalTime length, std::vector<ChordEntry> chords, std::map<std::uint32_t, std::vector<Note>> notes)
{
    Section section;
    section.name = "Leaf";
    section.length = length;
    section.children = Clips{std::move(chords), std::move(notes)};
    return section;
}
} // namespace

// Tracks get ids 1000 to 1007. One generator draws every leaf's notes, current track first, then
// its chords, so changing that order changes every later leaf.
Song paint_song(int copies)
{
    std::mt19937 random(16);
    Song song;
    song.tracks.push_back(standard_track(current_track_id));
    for (std::uint32_t t = 1; t <= otherTracks; ++t)
        song.tracks.push_back(standard_track(current_track_id + t));
    for (int index = 0; index < leavesPerCopy * copies; ++index)
    {
        std::map<std::uint32_t, std::vector<Note>> notes;
        notes[current_track_id] = random_notes(random, currentNotesPerLeaf, leafLength);
        for (std::uint32_t t = 1; t <= otherTracks; ++t)
            notes[current_track_id + t] = random_notes(random, otherNotesPerLeaf, leafLength);
        song.sections.push_back(leaf(leafLength, ten_chords(random), std::move(notes)));
    }
    return song;
}

Song drag_song()
{
    std::mt19937 random(17);
    Song song;
    std::map<std::uint32_t, std::vector<Note>> notes;
    // Distinct positions, so no two of the 10 000 notes are equal.
    std::vector<Note> current;
    for (int i = 0; i < 10000; ++i)
        current.push_back(Note{MusicalTime{i} * 103, 648, 40 + i % 60, 0.8f});
    notes[current_track_id] = std::move(current);
    song.tracks.push_back(standard_track(current_track_id));
    // Track ids 1001 to 1031, so with the current track the song has 32 tracks, each other one
    // with up to 100 random notes.
    for (std::uint32_t t = 1; t < 32; ++t)
    {
        song.tracks.push_back(standard_track(current_track_id + t));
        notes[current_track_id + t] = random_notes(random, 100, 100 * 10368);
    }
    song.sections.push_back(leaf(100 * 10368, ten_chords(random), std::move(notes)));
    return song;
}

Song track_list_song()
{
    std::mt19937 random(18);
    Song song;
    std::map<std::uint32_t, std::vector<Note>> notes;
    // Ids 1000 to 1063, up to 20 notes each, all in one leaf.
    for (std::uint32_t t = 0; t < 64; ++t)
    {
        song.tracks.push_back(standard_track(current_track_id + t));
        notes[current_track_id + t] = random_notes(random, 20, leafLength);
    }
    song.sections.push_back(leaf(leafLength, ten_chords(random), std::move(notes)));
    return song;
}
} // namespace orbelane::music::ui::bench
