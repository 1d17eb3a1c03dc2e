// What one repaint of the timeline costs: a 1600 px strip in the middle of a song of 1 000
// sections, at the narrowest, the default and the widest zoom, with the most ruler lines
// (snapping "none"), the loop region, the play position and the insertion point showing.
// Painting goes into an image with the software renderer.

#include "toolkit/TessaroLookAndFeel.h"
#include "engine/TransportControl.h"
#include "model/Project.h"
#include "model/SelectionModel.h"
#include "model/TrackCommands.h"
#include "views/frame/InsertionHover.h"
#include "views/frame/SongFrame.h"
#include "views/timeline/TimelineComponent.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace orbelane::music::ui
{
namespace
{
constexpr int stripWidth = 1600;
constexpr int stripHeight = 13;

Song song_of_sections(int count)
{
    Song song;
    for (int i = 0; i < count; ++i)
    {
        Section section;
        section.length = durations::four_whole_notes;
        song.sections.push_back(section);
    }
    return song;
}

void BM_TimelinePaint(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const SharedLookAndFeel lookAndFeel;
    Project project;
    project.replaceSong(song_of_sections(static_cast<int>(state.range(1))));

    SelectionModel selection{project};
    Observable<SongFrame> frame;
    frame.value.wholeNoteWidth = static_cast<float>(state.range(0));
    Observable<Snapping> snapping{Snapping{"none", 1}};
    InsertionHover insertionHover;
    TransportControl transport;
    const auto songLength = static_cast<std::int64_t>(state.range(1)) * durations::four_whole_notes.ticks();
    const auto middle = songLength / 2;
    transport.getPosition = [middle] { return MusicalTime{middle}; };
    insertionHover.set(InsertionHoverPoint{middle + 1296, true});
    project.history.apply(set_loop_region{{true, middle - 10368, middle + 10368}, {}}, false);

    TimelineComponent timeline{project, selection, transport, frame, snapping, insertionHover};
    const auto contentWidth = content_width(project, frame.get());
    timeline.setSize(contentWidth, stripHeight);
    const auto left = static_cast<int>(x_at_time(frame.get(), middle)) - stripWidth / 2;
    const juce::Rectangle<int> visible{std::max(0, left), 0, stripWidth, stripHeight};

    juce::Image image(juce::Image::ARGB, stripWidth, stripHeight, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.setOrigin(-visible.getPosition());
        g.reduceClipRegion(visible);
        timeline.paint(g);
        benchmark::DoNotOptimize(image.getPixelAt(0, 0));
    }
}
// {whole-note width, top-level sections}
BENCHMARK(BM_TimelinePaint)
    ->Args({20, 1000})
    ->Args({130, 1000})
    ->Args({1600, 1000})
    ->Args({130, 10})
    ->Unit(benchmark::kMicrosecond);
} // namespace
} // namespace orbelane::music::ui
