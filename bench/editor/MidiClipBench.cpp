// From a press on the MIDI clip box to the file offered for dragging: collecting the current
// track's 10 000 notes, naming the clip and writing "clip.mid" through its temporary file.
#include "editor/clip/MidiClip.h"

#include <benchmark/benchmark.h>

namespace orbelane::music::ui
{
namespace
{
constexpr std::uint32_t trackId = 1;
constexpr int noteCount = 10000;

Song song_with_one_full_track()
{
    Song song;
    song.tracks.push_back(Track{{}, "Melody", trackId});
    Section section;
    section.length = durations::sixteenth_note * noteCount;
    auto& notes = std::get<Clips>(section.children).clipByTrack[trackId];
    for (int i = 0; i < noteCount; ++i)
        notes.push_back(Note{durations::sixteenth_note * i, durations::sixteenth_note, 48 + i % 24, 0.8f});
    song.sections.push_back(std::move(section));
    return song;
}

void BM_WriteClipOfTenThousandNotes(benchmark::State& state)
{
    Project project;
    project.replaceSong(song_with_one_full_track());
    SelectionModel selection(project);
    CurrentTrack currentTrack(project);
    currentTrack.set(trackId);
    const auto folder = juce::File::createTempFile("clip-bench");
    folder.createDirectory();
    const auto target = folder.getChildFile("clip.mid");

    for (auto _ : state)
    {
        const auto notes = collect_clip_notes(project, selection, currentTrack);
        const auto written = write_clip_file(
            make_clip_midi_file(notes, describe_clip(project, selection, currentTrack)), target);
        benchmark::DoNotOptimize(written);
    }
    folder.deleteRecursively();
}
BENCHMARK(BM_WriteClipOfTenThousandNotes)->Unit(benchmark::kMillisecond);
} // namespace
} // namespace orbelane::music::ui
