// Tessaro Main's audio callback must not allocate.

#include "PlayerTestSupport.h"
#include "TessaroMainFixtures.h"

#include "engine/TessaroMainAudioProcessor.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/PortLockEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace orbelane::music
{
namespace
{
// Every test here starts a Tessaro Main, which serves the Track link's port.
[[maybe_unused]] const auto* const linkPortLock = orbelane::testing::add_port_lock_environment(9010);

// Checks the counter itself: one make_unique inside the count's lifetime must read as exactly one.
// A zero below then means nothing was allocated, not that nothing was seen.
TEST(TessaroMainAudioThread, TheCountSeesAnAllocation)
{
    const orbelane::testing::AllocationCount count;
    const auto allocated = std::make_unique<int>(1);
    EXPECT_EQ(count.get(), 1);
}

TEST(TessaroMainAudioThread, ProcessBlockAllocatesNothingWhilePianoAndMidiPlay)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480; // 10 ms
    testing::ManualClock clock;
    testing::PlayingHead playHead;
    TessaroMainAudioProcessor processor;
    // With the player's own timer stopped, only the hiResTimerCallback calls below run periods, in
    // step with the manual clock.
    processor.player.stopTimer();
    processor.setPlayHead(&playHead);
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    processor.project.replaceSong(testing::quarter_notes_on_midi_and_piano());

    juce::AudioBuffer<float> audio(2, blockSize);
    juce::MidiBuffer midi;
    // Reserves room up front, so events added inside the counted processBlock need not grow the
    // buffer.
    midi.ensureSize(16384);
    auto events = 0;
    auto allocated = 0;
    for (auto block = 1; block <= 200; ++block)
    {
        // Each block of 480 samples at 48 kHz is 10 ms, so the clock moves by that much; a period
        // runs on every second block.
        clock.now += 10.0;
        if (block % 2 == 0)
            processor.player.hiResTimerCallback();
        midi.clear();
        {
            // The count spans only processBlock; the timer's period and the clock step outside it
            // are not measured.
            const orbelane::testing::AllocationCount count;
            processor.processBlock(audio, midi);
            allocated += count.get();
        }
        events += midi.getNumEvents();
    }
    processor.releaseResources();

    EXPECT_EQ(allocated, 0);
    EXPECT_GE(events, 6) << "the song played";
    EXPECT_GT(audio.getMagnitude(0, blockSize), 0.0f) << "the piano sounded";
}
// Offline the audio thread plays the song itself: once the first pass has met every track and
// note, a block allocates nothing, its notes included.
TEST(TessaroMainAudioThread, AnOfflineBlockAllocatesNothingOnceTheSongsTracksAreKnown)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    testing::PlayingHead playHead;
    TessaroMainAudioProcessor processor;
    processor.setPlayHead(&playHead);
    processor.setNonRealtime(true);
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    processor.project.replaceSong(testing::quarter_notes_on_midi_and_piano());

    juce::AudioBuffer<float> audio(2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(16384);
    // The 16-quarter-note song lasts 8 s at 120 bpm. That gives 8 × 48000 / 512 = 750 blocks, plus
    // one, so a pass covers the whole song. Only the second pass's blocks are counted.
    const auto blocksPerPass = static_cast<int>(8.0 * sampleRate / blockSize) + 1;
    auto allocated = 0;
    auto noteOns = 0;
    for (auto block = 0; block < 2 * blocksPerPass; ++block)
    {
        midi.clear();
        {
            const orbelane::testing::AllocationCount count;
            processor.processBlock(audio, midi);
            if (block >= blocksPerPass)
                allocated += count.get();
        }
        for (const auto event : midi)
            noteOns += block >= blocksPerPass && event.getMessage().isNoteOn() ? 1 : 0;
    }
    processor.releaseResources();

    EXPECT_EQ(allocated, 0);
    // 16 equals one track's notes, so the second pass played the whole song again on the MIDI
    // output.
    EXPECT_EQ(noteOns, 16) << "the second pass played";
}

// Instrument names longer than a string keeps inline, as the piano's is.
TEST(TessaroMainPlayer, APeriodAllocatesNothingOnceTheSongsTracksAreKnown)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 816; // 17 ms, one block a period
    testing::ManualClock clock;
    TessaroMainAudioProcessor processor;
    processor.player.stopTimer();
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    auto song = testing::quarter_notes_on_midi_and_piano();
    auto& clips = std::get<Clips>(song.sections.front().children);
    // Adds a chord on a piano with a long instrument name. It holds pitches 48 and 52, each a
    // whole note long, in a chord spanning four whole notes. If a period copied that name, the
    // copy would allocate.
    song.chord_track.instrument = "built_in_grand_piano";
    clips.chords.push_back({{0, {4, 7}}, durations::four_whole_notes,
                            {{0, durations::whole_note, 48, 0.8f}, {0, durations::whole_note, 52, 0.8f}}});
    processor.project.replaceSong(song);
    // No play head is attached here, so playing is set on the player directly.
    processor.player.playing = true;

    juce::AudioBuffer<float> audio(2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(16384);
    auto allocated = 0;
    auto events = 0;
    // The first pass through the song (8 s) meets every track and note; the second counts.
    const auto periodsPerPass = static_cast<int>(8000.0 / HighResProjectPlayer::periodMs) + 1;
    for (auto period = 0; period < 2 * periodsPerPass; ++period)
    {
        clock.now += HighResProjectPlayer::periodMs;
        {
            // This count wraps the player's period rather than processBlock. The test measures the
            // timer's work, while the block runs uncounted.
            const orbelane::testing::AllocationCount count;
            processor.player.hiResTimerCallback();
            if (period >= periodsPerPass)
                allocated += count.get();
        }
        midi.clear();
        processor.processBlock(audio, midi);
        events += period >= periodsPerPass ? midi.getNumEvents() : 0;
    }
    processor.releaseResources();

    EXPECT_EQ(allocated, 0);
    EXPECT_GE(events, 16) << "the second pass played";
}
} // namespace
} // namespace orbelane::music
