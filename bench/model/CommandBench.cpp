// Inserting and removing 1 000 notes in a leaf of 10 000: each command edits the leaf's note
// vector once, however many notes it carries.
#include "model/NoteCommands.h"
#include "model/Song.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace orbelane::music
{
namespace
{
constexpr std::uint32_t trackId = 1;
constexpr int storedCount = 10000;
constexpr int editedCount = 1000;
constexpr MusicalTime spacing = durations::sixteenth_note;

Note stored_note(int index)
{
    return Note{spacing * index, spacing, 48 + index % 24, 0.8f};
}

// One leaf holding 10 000 notes of the track, one every sixteenth note.
Song song_with_one_full_leaf()
{
    Song song;
    song.tracks.push_back(Track{{}, "Track", trackId});
    Section section;
    section.length = spacing * storedCount;
    auto& notes = std::get<Clips>(section.children).clipByTrack[trackId];
    for (int i = 0; i < storedCount; ++i)
        notes.push_back(stored_note(i));
    std::sort(notes.begin(), notes.end());
    song.sections.push_back(std::move(section));
    return song;
}

// 1 000 new notes scattered over the leaf, on pitches the stored notes do not use.
std::set<Note> new_notes()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int64_t> position(0, spacing.ticks() * storedCount - 1);
    std::set<Note> notes;
    while (notes.size() < editedCount)
        notes.insert(Note{position(random), spacing, 90, 0.5f});
    return notes;
}

// 1 000 of the stored notes, every tenth.
std::set<Note> stored_notes_to_remove()
{
    std::set<Note> notes;
    for (int i = 0; i < storedCount; i += storedCount / editedCount)
        notes.insert(stored_note(i));
    return notes;
}

// Times apply alone (timed = apply) or undo alone (timed = undo); the other half of each
// round trip runs with the clock stopped, so every round starts from the same song.
template <typename Command>
void time_half(benchmark::State& state, Command command, bool timeApply)
{
    auto song = song_with_one_full_leaf();
    for (auto _ : state)
    {
        if (timeApply)
        {
            command.apply(song);
            state.PauseTiming();
            command.undo(song);
            state.ResumeTiming();
        }
        else
        {
            state.PauseTiming();
            command.apply(song);
            state.ResumeTiming();
            command.undo(song);
        }
        benchmark::DoNotOptimize(song);
    }
}

void BM_InsertNotesApply(benchmark::State& state)
{
    time_half(state, insert_notes{trackId, new_notes()}, true);
}

void BM_InsertNotesUndo(benchmark::State& state)
{
    time_half(state, insert_notes{trackId, new_notes()}, false);
}

void BM_RemoveNotesApply(benchmark::State& state)
{
    time_half(state, remove_notes{trackId, stored_notes_to_remove()}, true);
}

void BM_RemoveNotesUndo(benchmark::State& state)
{
    time_half(state, remove_notes{trackId, stored_notes_to_remove()}, false);
}

BENCHMARK(BM_InsertNotesApply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertNotesUndo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveNotesApply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveNotesUndo)->Unit(benchmark::kMillisecond);
} // namespace
} // namespace orbelane::music
