// What the song content view costs: painting the visible region, a mouse move over it, a
// step of a drag over it and a step of a resize, with a song of 1 000 top-level sections and
// 10 000 chord entries. Painting goes into an image with the software renderer.

#include "model/Project.h"
#include "model/SelectionModel.h"
#include "model/Snapping.h"
#include "views/song/DragDescriptions.h"
#include "views/song/ResizeDrag.h"
#include "views/song/SongContentComponent.h"
#include "views/song/SongContentGeometry.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace orbelane::music::ui
{
namespace
{
constexpr int viewWidth = 1600;
constexpr int chordsPerSection = 10;

// Leaves of ten one-whole-note chords of the four qualities and roots, each with a scale of
// its own every other section.
Song song_of_sections(int sectionCount)
{
    Song song;
    for (int s = 0; s < sectionCount; ++s)
    {
        Section section;
        section.name = "Section " + std::to_string(s);
        section.color = section_colour_table[static_cast<std::size_t>(s) % section_colour_table.size()];
        section.length = chordsPerSection * ticks_per_whole_note;
        if (s % 2 == 1)
            section.scale = Scale{s % 12, ScaleType{"Minor", {2, 1, 2, 2, 1, 2, 2}}};
        Clips clips;
        for (int c = 0; c < chordsPerSection; ++c)
            clips.chords.push_back(
                {Chord{(s + c) % 12, c % 2 == 0 ? std::set<std::uint16_t>{3, 7, 10} : std::set<std::uint16_t>{4, 7}},
                 ticks_per_whole_note,
                 {}});
        section.children = std::move(clips);
        song.sections.push_back(std::move(section));
    }
    return song;
}

// The view over the song, scrolled to its middle.
struct View
{
    View(int sectionCount, float wholeNoteWidth) : selection(project)
    {
        project.replaceSong(song_of_sections(sectionCount));
        SongFrame f;
        f.wholeNoteWidth = wholeNoteWidth;
        const auto middle = static_cast<MusicalTime>(sectionCount / 2 * chordsPerSection * ticks_per_whole_note);
        f.x = song_content::x_of_time(middle, wholeNoteWidth);
        frame.set(f);
        content = std::make_unique<SongContentComponent>(project, frame, selection, chordSymbolStyle, snapping,
                                                         [](std::optional<Chord>) {}, commandManager);
        content->setBounds(0, 0, f.x + 2 * viewWidth, song_content::height);
    }

    juce::Rectangle<int> visible() const { return {frame.get().x, 0, viewWidth, song_content::height}; }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::ApplicationCommandManager commandManager;
    Project project;
    SelectionModel selection;
    Observable<SongFrame> frame;
    Observable<int> chordSymbolStyle{0};
    Observable<Snapping> snapping;
    std::unique_ptr<SongContentComponent> content;
};

juce::MouseEvent mouse_event(juce::Component& component, juce::Point<float> position)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return {source, position, {}, juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component,
            now, position, now, 1, false};
}

// Arguments: whole-note width, number of top-level sections.
void BM_PaintSongContent(benchmark::State& state)
{
    View view(static_cast<int>(state.range(1)), static_cast<float>(state.range(0)));
    const auto visible = view.visible();
    juce::Image image(juce::Image::ARGB, viewWidth, song_content::height, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.setOrigin(-visible.getPosition());
        g.reduceClipRegion(visible);
        view.content->paint(g);
    }
    const auto position = song_content_position(view.project, view.frame.get().wholeNoteWidth,
                                                {static_cast<float>(visible.getCentreX()), 50.0f});
    state.counters["items_at_mouse"] = static_cast<double>(position.items.content.size());
}

void BM_MouseMoveOverSongContent(benchmark::State& state)
{
    View view(static_cast<int>(state.range(1)), static_cast<float>(state.range(0)));
    const auto visible = view.visible();
    auto x = static_cast<float>(visible.getX());
    for (auto _ : state)
    {
        x = x + 7.0f > static_cast<float>(visible.getRight()) ? static_cast<float>(visible.getX()) : x + 7.0f;
        view.content->mouseMove(mouse_event(*view.content, {x, 50.0f}));
    }
}

// A palette chord dragged over the view: the drop handlers decide at every move.
void BM_ChordDragMoveOverSongContent(benchmark::State& state)
{
    View view(static_cast<int>(state.range(1)), static_cast<float>(state.range(0)));
    const auto visible = view.visible();
    juce::Component source;
    const auto description =
        chord_entries_drag_description({ChordEntry{Chord{2, {3, 7}}, ticks_per_whole_note, {}}});
    auto x = visible.getX();
    for (auto _ : state)
    {
        x = x + 7 > visible.getRight() ? visible.getX() : x + 7;
        view.content->itemDragMove({description, &source, {x, 50}});
    }
}

// One step of dragging the end of ten selected chords: ten length commands as one undo step
// and every subscriber of the change.
void BM_ResizeStepOfTenChords(benchmark::State& state)
{
    View view(1000, 130.0f);
    std::vector<Path> paths;
    for (unsigned c = 0; c < chordsPerSection; ++c)
        paths.push_back({500, c});
    view.selection.set(chord_selection({paths.begin(), paths.end()}));
    const MusicalTime edge = 500 * chordsPerSection * ticks_per_whole_note + ticks_per_whole_note;
    ResizeDrag drag(view.project, edge, edge, paths, Snapping{"1/4 ", 2592});
    MusicalTime mouse = edge;
    bool longer = true;
    for (auto _ : state)
    {
        mouse += longer ? 2592 : -2592;
        longer = !longer;
        drag.step(mouse);
    }
}

BENCHMARK(BM_PaintSongContent)
    ->Args({20, 1000})
    ->Args({1600, 1000})
    ->Args({20, 100})
    ->Args({1600, 100})
    ->Args({20, 10000})
    ->Args({1600, 10000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MouseMoveOverSongContent)->Args({20, 1000})->Args({1600, 1000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChordDragMoveOverSongContent)->Args({20, 1000})->Args({1600, 1000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResizeStepOfTenChords)->Unit(benchmark::kMicrosecond);
} // namespace
} // namespace orbelane::music::ui
