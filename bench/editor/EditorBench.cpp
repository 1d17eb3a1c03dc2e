// What opening Tessaro Main's editor costs, from createEditor to its first finished paint,
// what asking one command's enabling rule costs, as the menu and the key mappings do after
// every change of the editing state, and what the editor state costs, which the open window
// writes into the processor's cache every few hundred milliseconds. The song has 64 sections and 16 tracks; the argument is
// the number of notes on each track.
#include "bench/support/BigSong.h"
#include "editor/EditingCommands.h"
#include "editor/EditorComponent.h"
#include "editor/TessaroMainAudioProcessorEditor.h"
#include "engine/TessaroMainAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace orbelane::music::ui
{
namespace
{
using bench::big_song;

// Opens the editor as the host asks for it and paints it whole, as its first frame, into an
// image with the software renderer.
void BM_CreateEditorToFirstPaint(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TessaroMainAudioProcessor processor(make_main_editor);
    processor.project.replaceSong(big_song(static_cast<int>(state.range(0))));
    // The editor reopens at 900 x 600 with a standard track current, so that the piano roll
    // paints its notes.
    nlohmann::json reopened;
    {
        std::unique_ptr<juce::AudioProcessorEditor> first(processor.createEditor());
        dynamic_cast<TessaroMainAudioProcessorEditor&>(*first).editor.currentTrack.set(1u);
    }
    processor.uiStateCache.read([&](const nlohmann::json& cached) { reopened = cached; });

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true,
                          juce::SoftwareImageType());
        juce::Graphics g(image);
        editor->paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));

        state.PauseTiming();
        editor.reset();
        processor.uiStateCache.write([&](nlohmann::json& cached) { cached = reopened; });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateEditorToFirstPaint)->Arg(1000)->Arg(64000)->Unit(benchmark::kMillisecond);

struct CommandEnv
{
    explicit CommandEnv(int notesPerTrack)
    {
        processor.project.replaceSong(big_song(notesPerTrack));
        editor.currentTrack.set(1u);
        editor.commandManager.invokeDirectly(selectAllNotes, false);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TessaroMainAudioProcessor processor;
    EditorComponent editor{processor.project, processor.outputs, processor.transport, nullptr};
};

// One command's rule, as getCommandInfo asks it, with every note of the current track
// selected.
void enabling_refresh(benchmark::State& state, juce::CommandID command)
{
    CommandEnv env(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        juce::ApplicationCommandInfo info(command);
        env.editor.menu.getCommandInfo(command, info);
        benchmark::DoNotOptimize(info.flags);
    }
}

BENCHMARK_CAPTURE(enabling_refresh, select_all_notes, juce::CommandID{selectAllNotes})
    ->Arg(1000)
    ->Arg(64000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(enabling_refresh, transpose_up, juce::CommandID{transposeUp})
    ->Arg(1000)
    ->Arg(64000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(enabling_refresh, paste, juce::CommandID{paste})->Arg(1000)->Arg(64000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(enabling_refresh, undo, juce::CommandID{undo})->Arg(1000)->Unit(benchmark::kMicrosecond);

// The editor state with every note of the current track selected.
void BM_EditorState(benchmark::State& state)
{
    CommandEnv env(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(env.editor.getUiState());
}
BENCHMARK(BM_EditorState)->Arg(1000)->Arg(64000)->Unit(benchmark::kMicrosecond);
} // namespace
} // namespace orbelane::music::ui
