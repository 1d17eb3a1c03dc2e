// Tessaro Main's audio callback must not allocate. This program counts every operator new of
// the thread that asks for it (FluidSynth, in C, would allocate with malloc; that is not seen).

#include "PlayerTestSupport.h"
#include "TessaroMainFixtures.h"

#include "engine/TessaroMainAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

namespace
{
thread_local bool countingAllocations = false;
thread_local int allocations = 0;

void* allocate(std::size_t size)
{
    if (countingAllocations)
        ++allocations;
    if (auto* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc{};
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace orbelane::music
{
namespace
{
struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(true);
        info.setBpm(120.0);
        return info;
    }
};

TEST(TessaroMainAudioThread, TheCountSeesAnAllocation)
{
    allocations = 0;
    countingAllocations = true;
    const auto allocated = std::make_unique<int>(1);
    countingAllocations = false;
    EXPECT_EQ(allocations, 1);
}

TEST(TessaroMainAudioThread, ProcessBlockAllocatesNothingWhilePianoAndMidiPlay)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480; // 10 ms
    testing::ManualClock clock;
    PlayingHead playHead;
    TessaroMainAudioProcessor processor;
    processor.player.stopTimer();
    processor.setPlayHead(&playHead);
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    auto song = testing::quarter_note_song("direct_midi_out");
    auto piano = song.tracks.front();
    piano.id = next_unique_id();
    piano.settings.instrument = "built_in_grand_piano";
    auto& clips = std::get<Clips>(song.sections.front().children);
    clips.clipByTrack[piano.id] = clips.clipByTrack.begin()->second;
    song.tracks.push_back(piano);
    processor.project.replaceSong(song);

    juce::AudioBuffer<float> audio(2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(16384);
    auto events = 0;
    auto allocated = 0;
    for (auto block = 1; block <= 200; ++block)
    {
        clock.now += 10.0;
        if (block % 2 == 0)
            processor.player.hiResTimerCallback();
        midi.clear();
        allocations = 0;
        countingAllocations = true;
        processor.processBlock(audio, midi);
        countingAllocations = false;
        allocated += allocations;
        events += midi.getNumEvents();
    }
    processor.releaseResources();

    EXPECT_EQ(allocated, 0);
    EXPECT_GE(events, 6) << "the song played";
    EXPECT_GT(audio.getMagnitude(0, blockSize), 0.0f) << "the piano sounded";
}
} // namespace
} // namespace orbelane::music
