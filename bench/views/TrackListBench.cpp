// What the track list costs when the song changes in a way that leaves its tracks alone.

#include "bench/views/ViewSongs.h"

#include "engine/Outputs.h"
#include "model/CurrentTrack.h"
#include "model/SelectionModel.h"
#include "model/TrackCommands.h"
#include "views/tracklist/TrackListComponent.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace orbelane::music::ui
{
namespace
{
// A change of the tempo with 64 tracks: every row is refreshed, none built or destroyed.
void BM_TrackListRefreshOnAnUnrelatedChange(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Project project;
    project.replaceSong(bench::track_list_song());
    Outputs outputs(project);
    CurrentTrack currentTrack(project);
    SelectionModel selection(project);
    Observable<bool> inChordPalette{true};
    TrackListComponent trackList(project, outputs, currentTrack, selection, inChordPalette);
    trackList.setBounds(0, 0, 270, 800);

    std::vector<const void*> rows;
    for (const auto& row : trackList.getContent().standardTracks.getRows())
        rows.push_back(row.get());
    double bpm = 120.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        bpm = bpm == 120.0 ? 121.0 : 120.0;
        project.song.write([&](Song& song) { song.bpm = bpm; });
        state.ResumeTiming();
        project.changed.notify();
    }
    std::size_t index = 0;
    for (const auto& row : trackList.getContent().standardTracks.getRows())
        if (index >= rows.size() || rows[index++] != row.get())
            state.SkipWithError("a track row was built anew");
    state.counters["rows"] = static_cast<double>(rows.size());
}

BENCHMARK(BM_TrackListRefreshOnAnUnrelatedChange)->Unit(benchmark::kMicrosecond);
} // namespace
} // namespace orbelane::music::ui
