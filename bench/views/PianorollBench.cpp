// What painting the piano roll's note grid and one step of a note drag cost, with a song of
// many notes on many tracks. Painting goes into an image with the software renderer.

#include "bench/views/ViewSongs.h"

#include "engine/NotePreviewPlayer.h"
#include "engine/Outputs.h"
#include "model/CurrentTrack.h"
#include "model/NoteQueries.h"
#include "model/Query.h"
#include "model/SelectionModel.h"
#include "views/pianoroll/NoteDragging.h"
#include "views/pianoroll/PianorollComponent.h"
#include "views/tracklist/TrackListComponent.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
constexpr int viewWidth = 1600;
constexpr int viewHeight = 900;

// An editor's piano roll and track list on the project, as they are subscribed in the editor.
struct Panels
{
    explicit Panels(Project& project)
        : outputs(project),
          currentTrack(project),
          selection(project),
          notePreviewPlayer(outputs.callbacks()),
          pianoroll(project, currentTrack, selection, frame, snapping, insertionHover, notePreviewPlayer,
                    commandManager),
          trackList(project, outputs, currentTrack, selection, inChordPalette)
    {
        pianoroll.setBounds(0, 0, viewWidth, viewHeight + 74);
        trackList.setBounds(0, 0, 270, 800);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::ApplicationCommandManager commandManager;
    Outputs outputs;
    CurrentTrack currentTrack;
    SelectionModel selection;
    Observable<Snapping> snapping;
    Observable<SongFrame> frame;
    InsertionHover insertionHover;
    Observable<bool> inChordPalette{false};
    NotePreviewPlayer notePreviewPlayer;
    PianorollComponent pianoroll;
    TrackListComponent trackList;
};

void paint_view(benchmark::State& state, Song song)
{
    Project project;
    project.replaceSong(std::move(song));
    Panels panels(project);
    panels.currentTrack.set(bench::current_track_id);
    // Rows 100 down to 40 at the default zoom, from the start of the song.
    panels.frame.modify([](SongFrame& f) { f.y = (127 - 100) * 15; });
    auto& content = panels.pianoroll.getContent();
    const juce::Rectangle<int> visible{0, panels.frame.get().y, viewWidth, viewHeight};
    const auto region = query<std::vector<Note>>(
        project.song, notes_in_region{bench::current_track_id, 0, 12 * 10368 + 3000, 40, 100});
    state.counters["visible_notes"] = static_cast<double>(region.size());

    juce::Image image(juce::Image::ARGB, viewWidth, viewHeight, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.setOrigin(-visible.getPosition());
        g.reduceClipRegion(visible);
        content.paint(g);
    }
}

void BM_PaintPianoroll(benchmark::State& state)
{
    paint_view(state, bench::paint_song(1));
}

// The same view with ten times as many notes outside of it.
void BM_PaintPianorollTenTimesTheNotesOutside(benchmark::State& state)
{
    paint_view(state, bench::paint_song(10));
}

// One step of a drag of 1000 selected notes in a leaf of 10 000, with 32 tracks: the remove
// and insert commands and every subscriber of the change (selection, current track, piano
// roll and track list). No track row may be built anew.
void BM_NoteDragStep(benchmark::State& state)
{
    Project project;
    project.replaceSong(bench::drag_song());
    Panels panels(project);
    panels.currentTrack.set(bench::current_track_id);
    const auto& rowsBefore = panels.trackList.getContent().standardTracks.getRows();
    std::vector<const void*> rowAddresses;
    for (const auto& row : rowsBefore)
        rowAddresses.push_back(row.get());

    auto notes = query<std::vector<Note>>(project.song, all_notes_in_track{bench::current_track_id});
    const std::vector<Note> selected(notes.begin() + 4000, notes.begin() + 5000);
    panels.selection.selectNotes(selected, bench::current_track_id);
    panels.snapping.set(Snapping{"1/4 ", 2592});
    const auto hit = selected.front();
    Dragging<WholeNote> drag(project, panels.selection, panels.snapping, bench::current_track_id,
                             std::set<Note>(selected.begin(), selected.end()), hit, hit.position);
    MusicalTime target = hit.position;
    bool right = true;
    for (auto _ : state)
    {
        target += right ? 2592 : -2592;
        right = !right;
        drag.dragTo(target, hit.pitch);
    }
    std::size_t index = 0;
    for (const auto& row : panels.trackList.getContent().standardTracks.getRows())
        if (index >= rowAddresses.size() || rowAddresses[index++] != row.get())
            state.SkipWithError("a track row was built anew");
    const auto selectedAfter = panels.selection.selectedNotes();
    state.counters["selected_notes"] = selectedAfter ? static_cast<double>(selectedAfter->notes.size()) : 0.0;
}

BENCHMARK(BM_PaintPianoroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPianorollTenTimesTheNotesOutside)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoteDragStep)->Unit(benchmark::kMillisecond);
} // namespace
} // namespace orbelane::music::ui
