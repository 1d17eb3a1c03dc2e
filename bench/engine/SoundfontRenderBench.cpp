// A dense stream of notes rendered by a SoundFont source, which places every note at its
// sample, beside FluidSynth alone playing the same notes at the start of each block; both with
// reverb and chorus, the source's own and FluidSynth's.

#include "engine/SoundfontAudioSource.h"
#include "platform/SoundfontFolder.h"

#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <array>

namespace orbelane::music
{
namespace
{
constexpr double renderSampleRate = 48000.0;
constexpr int notesPerBlock = 4;
// Each note lasts this many blocks, so some 30 notes sound at any time.
constexpr int noteLengthInBlocks = 8;

struct NoteAt
{
    int key;
    int offset;
};

// Debian's General MIDI SoundFont, the one the built-in piano is made from.
juce::String soundfont_path()
{
    return platform::default_soundfont_folder().getChildFile("TimGM6mb.sf2").getFullPathName();
}

// The note of a block's slot, and where in the block it falls.
NoteAt note_of(int block, int slot, int blockSize)
{
    return {36 + (block * notesPerBlock + slot) % 48, slot * blockSize / notesPerBlock};
}

void BM_SoundfontSourceWithPlacedNotes(benchmark::State& state)
{
    const auto blockSize = static_cast<int>(state.range(0));
    SoundfontAudioSource source;
    source.loadSoundfont(soundfont_path());
    source.prepareToPlay(blockSize, renderSampleRate);
    juce::AudioBuffer<float> buffer{2, blockSize};
    const auto blockMs = 1000.0 * blockSize / renderSampleRate;
    auto block = 0;
    for (auto _ : state)
    {
        const auto window = BlockWindow::endingAt(1'000'000.0 + (block + 1) * blockMs, blockSize, renderSampleRate);
        for (auto slot = 0; slot < notesPerBlock; ++slot)
        {
            const auto starting = note_of(block, slot, blockSize);
            if (block >= noteLengthInBlocks)
            {
                const auto ending = note_of(block - noteLengthInBlocks, slot, blockSize);
                source.noteOff(ending.key, window.startMs + ending.offset * window.msPerSample);
            }
            source.noteOn(starting.key, 100, window.startMs + starting.offset * window.msPerSample);
        }
        buffer.clear();
        source.renderNextBlock({&buffer, 0, blockSize}, window);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        ++block;
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_SoundfontSourceWithPlacedNotes)->Arg(64)->Arg(512);

void BM_FluidSynthAlone(benchmark::State& state)
{
    const auto blockSize = static_cast<int>(state.range(0));
    auto* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", renderSampleRate);
    auto* synth = new_fluid_synth(settings);
    fluid_synth_set_polyphony(synth, 256);
    fluid_synth_set_gain(synth, 0.55f);
    fluid_synth_sfload(synth, soundfont_path().toRawUTF8(), 1);
    juce::AudioBuffer<float> buffer{2, blockSize};
    auto block = 0;
    for (auto _ : state)
    {
        for (auto slot = 0; slot < notesPerBlock; ++slot)
        {
            if (block >= noteLengthInBlocks)
                fluid_synth_noteoff(synth, 0, note_of(block - noteLengthInBlocks, slot, blockSize).key);
            fluid_synth_noteon(synth, 0, note_of(block, slot, blockSize).key, 100);
        }
        buffer.clear();
        std::array<float*, 2> dry{buffer.getWritePointer(0), buffer.getWritePointer(1)};
        std::array<float*, 4> effects{dry[0], dry[1], dry[0], dry[1]};
        fluid_synth_process(synth, blockSize, 4, effects.data(), 2, dry.data());
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        ++block;
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}
BENCHMARK(BM_FluidSynthAlone)->Arg(64)->Arg(512);
} // namespace
} // namespace orbelane::music
