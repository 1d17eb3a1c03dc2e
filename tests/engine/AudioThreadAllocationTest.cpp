// The audio callback's share of the queue and the SoundFont instruments must not allocate.

#include "engine/MidiOutputQueue.h"
#include "engine/SoundfontEffects.h"
#include "engine/SoundfontInstruments.h"
#include "model/Project.h"
#include "model/TrackCommands.h"
#include "tests/support/AllocationCount.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace orbelane::music
{
namespace
{
using orbelane::testing::AllocationCount;

TEST(AudioThread, TheCountSeesAnAllocation)
{
    // One make_unique counts as exactly one allocation while this count lives.
    const AllocationCount count;
    const auto allocated = std::make_unique<int>(1);
    EXPECT_EQ(count.get(), 1);
}

// FluidSynth and the libraries under it allocate through C.
TEST(AudioThread, TheCountSeesCAllocationsAndFrees)
{
    struct Case
    {
        const char* name;
        std::function<void*()> allocate;
    };
    const std::vector<Case> cases{
        {"malloc", [] { return std::malloc(16); }},
        {"calloc", [] { return std::calloc(2, 16); }},
        {"realloc", [] { return std::realloc(nullptr, 16); }},
        {"memalign", [] { return memalign(64, 64); }},
        {"aligned_alloc", [] { return std::aligned_alloc(64, 64); }},
        {"posix_memalign",
         [] {
             void* memory = nullptr;
             return posix_memalign(&memory, 64, 64) == 0 ? memory : nullptr;
         }},
    };
    for (const auto& [name, allocate] : cases)
    {
        SCOPED_TRACE(name);
        // volatile keeps the compiler from dropping the allocation and the free as unused.
        void* volatile memory = nullptr;
        {
            const AllocationCount count;
            memory = allocate();
            EXPECT_GE(count.get(), 1);
        }
        ASSERT_NE(memory, nullptr);
        const AllocationCount count;
        std::free(memory);
        EXPECT_EQ(count.get(), 1) << "free";
    }
}

TEST(AudioThread, DrainingTheMidiQueueAllocatesNothing)
{
    MidiOutputQueue queue;
    const auto block = BlockWindow::endingAt(10'000.0, 512, 48000.0);
    for (auto i = 0; i < 200; ++i)
    {
        // The 200 pairs run from 5 ms before the block to about 15 ms into it. A 512-sample block
        // at 48 kHz lasts about 10.7 ms, so some messages are late, some fall inside the block and
        // some come after it.
        const auto timeMs = block.startMs + i * 0.1 - 5.0; // late, in the block and after it
        queue.push(juce::MidiMessage::noteOn(1, 60, 0.5f).withTimeStamp(timeMs));
        queue.push(juce::MidiMessage::noteOff(1, 60).withTimeStamp(timeMs));
    }
    juce::MidiBuffer midiOut;
    // Reserved before counting, so placing the events does not grow the buffer during the drain.
    midiOut.ensureSize(16384);

    // Only the drain is counted; the pushes above fall outside the count.
    const AllocationCount count;
    queue.drainIntoBlock(midiOut, block);
    EXPECT_EQ(count.get(), 0);
    EXPECT_FALSE(midiOut.isEmpty());
}

class SoundfontRendering : public ::testing::TestWithParam<double>
{
};

TEST_P(SoundfontRendering, AllocatesNothing)
{
    const auto sampleRate = GetParam();
    constexpr int blockSize = 512;
    Project project;
    project.history.apply(set_instrument{std::nullopt, "built_in_grand_piano"}, false);
    SoundfontInstruments instruments{project, juce::File{}};
    instruments.prepare(blockSize, sampleRate);
    juce::AudioBuffer<float> buffer{2, blockSize};

    // At 48 kHz, blockMs is 1000 × 512 / 48000 ≈ 10.67. Note-ons reach 99/7 ≈ 14 blocks past
    // blockEnd and note-offs 99/5 ≈ 20, so the 30 rendered blocks take in every one.
    auto blockEnd = 100'000.0;
    const auto blockMs = 1000.0 * blockSize / sampleRate;
    instruments.withSource("built_in_grand_piano", [&](SoundfontAudioSource& source) {
        EXPECT_GT(source.effectSends().reverb, 0.0f) << "the render would skip the reverb";
        for (auto i = 0; i < 100; ++i)
        {
            source.noteOn(40 + i % 40, 100, blockEnd + i * blockMs / 7.0);
            source.noteOff(40 + i % 40, blockEnd + i * blockMs / 5.0);
        }
    });

    // Preparing the instruments and scheduling the notes happen before the count starts; only
    // rendering is counted.
    const AllocationCount count;
    for (auto i = 0; i < 30; ++i, blockEnd += blockMs)
        instruments.renderNextBlock({&buffer, 0, blockSize}, BlockWindow::endingAt(blockEnd, blockSize, sampleRate));
    EXPECT_EQ(count.get(), 0);
    // A nonzero magnitude shows the notes were rendered rather than skipped.
    EXPECT_GT(buffer.getMagnitude(0, blockSize), 0.0f);
}

// The same render at 48 kHz and at 192 kHz, four times as many samples per millisecond.
INSTANTIATE_TEST_SUITE_P(FullAndHalfRate, SoundfontRendering, ::testing::Values(48000.0, 192000.0));

// The built-in piano sends nothing to the chorus; other SoundFonts do.
TEST(AudioThread, TheReverbAndTheChorusAllocateNothing)
{
    SoundfontEffects effects;
    effects.prepare(48000.0);
    // Both sends are nonzero, so the reverb and the chorus both run.
    effects.setSends({0.3f, 0.3f});
    std::vector<float> left(SoundfontEffects::maxRun);
    std::vector<float> right(SoundfontEffects::maxRun);

    const AllocationCount count;
    for (auto i = 0; i < 50; ++i)
    {
        // The sign of the left input flips on each run, so the effects get a changing signal.
        std::fill(left.begin(), left.end(), i % 2 == 0 ? 0.5f : -0.5f);
        std::fill(right.begin(), right.end(), 0.25f);
        effects.process(left.data(), right.data(), SoundfontEffects::maxRun);
    }
    EXPECT_EQ(count.get(), 0);
}
} // namespace
} // namespace orbelane::music
