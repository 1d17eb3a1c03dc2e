/*
 * Benchmarks the frame's per-mouse-move work: horizontal zoom, wheel zoom anchored at a fixed
 * mouse event, and the piano roll's insertion hover over a song read from a JSON file. Each zoom
 * benchmark feeds its result frame into the next call and reverses direction once the whole-note
 * width reaches either SongFrame bound, so the width swings between the limits. The hover
 * benchmark steps the mouse across the frame, floors its time to the snapping grid, asks the song
 * whether notes can go there on one track, and hands that point to the hover.
 */
#include "model/NoteQueries.h"
#include "model/Project.h"
#include "model/Query.h"
#include "model/Snapping.h"
#include "model/SongJson.h"
#include "views/frame/InsertionHover.h"
#include "views/frame/SongFrame.h"

#include <benchmark/benchmark.h>

#include <fstream>

// The frame's work on every mouse move: zooming, and the piano roll's insertion hover.
namespace orbelane::music::ui
{
namespace
{
std::unique_ptr<Project> sketch_project()
{
    // The song's path comes from the TESSARO_BENCH_SKETCH_SONG build definition; a missing or
    // malformed file makes json::parse throw before any benchmark runs.
    std::ifstream file{TESSARO_BENCH_SKETCH_SONG};
    auto project = std::make_unique<Project>();
    project->replaceSong(nlohmann::json::parse(file).get<Song>());
    return project;
}

SongFrame wide_frame()
{
    SongFrame frame;
    frame.x = 480;
    frame.width = 1400;
    frame.height = 600;
    return frame;
}

void BM_ZoomHorizontally(benchmark::State& state)
{
    auto frame = wide_frame();
    bool zoomingIn = true;
    for (auto _ : state)
    {
        frame = zoom_horizontally(frame, zoomingIn ? zoom_in_factor : zoom_out_factor);
        // Reversing at a bound keeps every zoom step within the frame's width limits instead of
        // piling up at one end.
        if (frame.wholeNoteWidth >= SongFrame::maxWholeNoteWidth || frame.wholeNoteWidth <= SongFrame::minWholeNoteWidth)
            zoomingIn = !zoomingIn;
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_ZoomHorizontally);

void BM_WheelZoomAtMouse(benchmark::State& state)
{
    // The mouse event names the desktop's mouse source.
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::Component view;
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event{juce::Desktop::getInstance().getMainMouseSource(),
                                 {640.0f, 300.0f},
                                 {},
                                 juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY,
                                 &view,
                                 &view,
                                 now,
                                 {640.0f, 300.0f},
                                 now,
                                 1,
                                 false};
    auto frame = wide_frame();
    float delta = 0.05f;
    for (auto _ : state)
    {
        frame = zoom_at_mouse(frame, event, wheel_zoom_factor(delta));
        if (frame.wholeNoteWidth >= SongFrame::maxWholeNoteWidth || frame.wholeNoteWidth <= SongFrame::minWholeNoteWidth)
            delta = -delta;
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_WheelZoomAtMouse);

// A mouse sweeping over the piano roll: the pixel's time floored to the grid, whether a note
// could go there (under the song's read lock), and the hover written when that changed, with
// one subscriber (the timeline asking for a repaint).
void BM_InsertionHoverPerMouseMove(benchmark::State& state)
{
    const auto project = sketch_project();
    const auto frame = wide_frame();
    const Snapping snapping;
    const TrackHandle bass{11};
    InsertionHover hover;
    int repaints = 0;
    hover.subscribePermanently([&] { ++repaints; });
    float mouseX = 0.0f;
    for (auto _ : state)
    {
        // The sweep advances 3 px a move and wraps only after passing 1400, so it runs 0, 3, …,
        // 1398, 1401, then 0 again.
        mouseX = mouseX >= 1400.0f ? 0.0f : mouseX + 3.0f;
        const auto time = floor_to_grid(time_at_x(frame, mouseX + static_cast<float>(frame.x)), snapping.width);
        const auto canInsert = query<bool>(project->song, can_insert_notes{bass, time});
        benchmark::DoNotOptimize(hover.setIfChanged(InsertionHoverPoint{time, canInsert}));
    }
    // Keeps the subscriber's counter observable so its increments aren't dropped.
    benchmark::DoNotOptimize(repaints);
}
BENCHMARK(BM_InsertionHoverPerMouseMove);
} // namespace
} // namespace orbelane::music::ui
