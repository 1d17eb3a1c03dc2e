// What the chord palette costs when the song's key changes and when it paints.

#include "engine/Outputs.h"
#include "model/ChordSymbols.h"
#include "model/Scales.h"
#include "model/SelectionModel.h"
#include "model/TrackCommands.h"
#include "views/palette/ChordPalette.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
namespace
{
struct Palette
{
    Palette()
    {
        palette.setBounds(0, 0, 900, 600);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    Project project;
    Outputs outputs{project};
    Observable<int> chordSymbolisation{static_cast<int>(ChordSymbolisation::pitch_names)};
    SelectionModel selection{project};
    ChordPalette palette{project, outputs, chordSymbolisation, selection};
};

// The song's key steps a fifth while the palette follows it: the grid's tiles are destroyed
// and built anew, named and laid out.
void BM_PaletteRebuildOnSongKeyChange(benchmark::State& state)
{
    Palette palette;
    Scale scale = c_major;
    for (auto _ : state)
    {
        scale = fifth_up(scale);
        palette.project.history.apply(set_song_scale{scale, {}}, false);
    }
    if (palette.palette.content.columns.scale != scale)
        state.SkipWithError("the grid did not follow the song's key");
    state.counters["tiles"] = static_cast<double>(palette.palette.content.getNumChildComponents());
}

// The whole palette, grid and toolbar, painted into an image by the software renderer.
void BM_PalettePaint900x600(benchmark::State& state)
{
    Palette palette;
    palette.palette.content.selectedChord.set(Chord{0, {4, 7}});
    juce::Image image(juce::Image::ARGB, 900, 600, true, juce::SoftwareImageType{});
    for (auto _ : state)
    {
        juce::Graphics g(image);
        palette.palette.paintEntireComponent(g, false);
    }
}

BENCHMARK(BM_PaletteRebuildOnSongKeyChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PalettePaint900x600)->Unit(benchmark::kMicrosecond);
} // namespace
} // namespace orbelane::music::ui
