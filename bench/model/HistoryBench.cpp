/*
 * Times one note insertion through the project's command history, measuring apply, undo and redo
 * each alone with manual timing while the step that restores the song runs off the clock.
 * HistoryFixture hands a Project a song of 100 000 notes on four tracks, in 100 sections or in
 * one, and picks the second track and a time just past the middle of the content. insert_one_note
 * finds the leaf under that absolute time, turns the position into one relative to the leaf, and
 * adds or erases the note there.
 */
#include "model/NoteVectors.h"
#include "model/Project.h"
#include "model/SectionTree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace orbelane::music
{
namespace
{
constexpr int totalNotes = 100000;
constexpr int trackCount = 4;

// A song of 100 000 notes spread over the given number of sections and four tracks.
Song song_with_notes(int sectionCount)
{
    Song song;
    for (int t = 0; t < trackCount; ++t)
        song.tracks.push_back(Track{});
    // Integer division: 100 sections give 250 notes per track, 1000 per section, and one section
    // gives 25 000 per track; a count that does not divide evenly drops the remainder.
    const int notesPerTrack = totalNotes / sectionCount / trackCount;
    for (int s = 0; s < sectionCount; ++s)
    {
        Section section;
        // Four whole notes for every 64 notes, rounded down but at least one: 25 000 notes per
        // track give 390 of them.
        section.length = durations::four_whole_notes * std::max(1, notesPerTrack / 64);
        auto& clips = std::get<Clips>(section.children);
        for (const auto& track : song.tracks)
        {
            auto& notes = clips.clipByTrack[track.id];
            for (int n = 0; n < notesPerTrack; ++n)
                notes.push_back(Note{durations::sixteenth_note * n, durations::sixteenth_note, 48 + n % 24, 0.8f});
            // Each track's vector is kept in Note order, which the binary search in undo depends
            // on.
            std::sort(notes.begin(), notes.end());
        }
        song.sections.push_back(std::move(section));
    }
    return song;
}

// Puts one note into the leaf under its absolute position and takes it out again.
struct insert_one_note
{
    std::uint32_t track;
    Note note;

    std::vector<Note>& notes_at(Song& song, Note& relative) const
    {
        // When no leaf covers the note's time, the command throws instead of adding the note
        // anywhere.
        const auto leaf = leaf_at_time_for_edit(note.position, song);
        if (!leaf)
            throw std::out_of_range("no section at the note");
        relative = note;
        // The leaf stores positions relative to its own start: a note at tick 1000 in a leaf
        // starting at 600 is stored at 400.
        relative.position -= leaf->start;
        return track_notes(*leaf->clips, track);
    }

    void apply(Song& song)
    {
        Note relative;
        auto& notes = notes_at(song, relative);
        add_notes(notes, {relative});
    }

    void undo(Song& song)
    {
        Note relative;
        auto& notes = notes_at(song, relative);
        // Binary search over the leaf's sorted vector, using the same relative note that apply
        // added.
        notes.erase(std::lower_bound(notes.begin(), notes.end(), relative));
    }
};

class HistoryFixture
{
public:
    explicit HistoryFixture(int sectionCount)
    {
        project.replaceSong(song_with_notes(sectionCount));
        project.song.read([&](const Song& song) {
            track = song.tracks[1].id;
            // Half the content length plus five ticks, so every iteration edits the same time in
            // the middle of the song.
            middle = content_length_of(Path{}, song) / 2 + 5;
        });
    }

    // Builds a new command on each call from the fixture's track and time.
    CommandHistory::SongCommand command() const { return insert_one_note{track, Note{middle, 648, 61, 0.7f}}; }

    Project project;
    // An empty listener on the project's change event, so each edit notifies a subscriber as it
    // would with a view open, while the handler itself costs nothing.
    Event::Subscription viewRepaint = project.changed.subscribe([] {});
    std::uint32_t track = 0;
    MusicalTime middle;
};

template <typename F>
double seconds_of(F&& f)
{
    // Measures the wall time of one call on the steady clock, in seconds, for SetIterationTime.
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Apply(benchmark::State& state)
{
    HistoryFixture fixture{static_cast<int>(state.range(0))};
    auto& history = fixture.project.history;
    for (auto _ : state)
    {
        // With UseManualTime only this span counts; the undo that restores the song runs outside
        // it.
        state.SetIterationTime(seconds_of([&] { history.apply(fixture.command(), false); }));
        history.undo();
    }
}

void BM_Undo(benchmark::State& state)
{
    HistoryFixture fixture{static_cast<int>(state.range(0))};
    auto& history = fixture.project.history;
    for (auto _ : state)
    {
        history.apply(fixture.command(), false);
        state.SetIterationTime(seconds_of([&] { history.undo(); }));
    }
}

void BM_Redo(benchmark::State& state)
{
    HistoryFixture fixture{static_cast<int>(state.range(0))};
    auto& history = fixture.project.history;
    // One apply and one undo before the loop leave a command to redo; each round's undo puts that
    // command back.
    history.apply(fixture.command(), false);
    history.undo();
    for (auto _ : state)
    {
        state.SetIterationTime(seconds_of([&] { history.redo(); }));
        history.undo();
    }
}

// Sections: 100 sections of 1000 notes each, or all 100 000 notes in one section.
BENCHMARK(BM_Apply)->UseManualTime()->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Undo)->UseManualTime()->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Redo)->UseManualTime()->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
} // namespace orbelane::music
