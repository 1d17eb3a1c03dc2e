/*
 * Times building the chord palette of a scale and ranking every chord in it against a bar of
 * melody, then the same again with both chord symbols of each chord formatted, as a repaint would.
 * The benchmark argument, 0 to 8, picks the scale through scale_of. ranked gathers each degree
 * column's triad, extended and suspended chords into one list, scores each by match_score of the
 * melody's chroma against the chord's pitch classes, and sorts the list best first.
 */
#include "model/ChordPalette.h"
#include "model/ChordSymbols.h"
#include "model/Chroma.h"
#include "model/Scales.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace
{
using namespace orbelane::music;

// A bar of melody to harmonise: what the palette matches its chords against.
std::set<Note> notes_to_match()
{
    std::set<Note> notes;
    const int pitches[] = {64, 67, 69, 72, 71, 67, 64, 62};
    // Eight eighth notes back to back from position 0, one for each pitch in the array.
    for (std::size_t i = 0; i < std::size(pitches); ++i)
        notes.insert(Note{static_cast<std::int64_t>(i) * durations::eighth_note.ticks(), durations::eighth_note,
                          pitches[i], 0.8f});
    return notes;
}

Scale scale_of(const benchmark::State& state)
{
    const auto mode = static_cast<std::size_t>(state.range(0));
    // The argument indexes scale_types, so it must stay below that array's size; the root moves by
    // five per step modulo 12: argument 3 gives 15 % 12 = 3, and argument 8 gives 40 % 12 = 4.
    return Scale{static_cast<int>(mode * 5 % 12), scale_types[mode]};
}

struct RankedChord
{
    // Points into the palette it was ranked from, and stays valid only while that palette lives.
    const chords::Entry* entry;
    double score;
};

std::vector<RankedChord> ranked(const std::vector<chords::DegreeChords>& palette, const std::optional<Chroma>& target)
{
    std::vector<RankedChord> ranking;
    const auto add = [&](const chords::Entry& entry) {
        ranking.push_back({&entry, match_score(target, chroma_of_pitch_classes(entry.pitchClasses))});
    };
    for (const auto& column : palette)
    {
        add(column.triad);
        std::for_each(column.extended.begin(), column.extended.end(), add);
        std::for_each(column.suspended.begin(), column.suspended.end(), add);
    }
    // Highest score first; equal scores come out in no fixed order, because std::sort is not
    // stable.
    std::sort(ranking.begin(), ranking.end(), [](const RankedChord& a, const RankedChord& b) { return a.score > b.score; });
    return ranking;
}

// Goal: at most 1 ms for one palette, built and ranked against the notes to match.
void BM_BuildAndRankPalette(benchmark::State& state)
{
    const auto key = scale_of(state);
    const auto notes = notes_to_match();
    for (auto _ : state)
    {
        const auto palette = chords::palette_entries(key);
        const auto ranking = ranked(palette, chroma_of_notes(notes));
        benchmark::DoNotOptimize(ranking.front().score);
    }
}
BENCHMARK(BM_BuildAndRankPalette)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

// The same with both chord symbols of every tile, as a palette repaint labels them.
void BM_BuildRankAndLabelPalette(benchmark::State& state)
{
    const auto key = scale_of(state);
    const auto notes = notes_to_match();
    for (auto _ : state)
    {
        const auto palette = chords::palette_entries(key);
        const auto ranking = ranked(palette, chroma_of_notes(notes));
        for (const auto& chord : ranking)
            benchmark::DoNotOptimize(chord_symbols(chord.entry->chord, key));
    }
}
BENCHMARK(BM_BuildRankAndLabelPalette)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);
} // namespace
