#include "PlayerTestSupport.h"
#include "TessaroMainFixtures.h"

#include "engine/TessaroMainAudioProcessor.h"
#include "tests/support/HangingNotes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Built in one unit with the processor's other tests: names of its own.
namespace orbelane::music::host_silence
{
namespace
{
using orbelane::testing::hanging_notes;
using orbelane::testing::note_ons;

class HostTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(playing);
        info.setBpm(120.0);
        return info;
    }

    bool playing = false;
};

// Tessaro Main on a clock the test moves, its player's periods run by the test, playing a note
// eight seconds long on its direct MIDI output while the host plays. The host may stop calling
// Main's blocks, or deactivate it, while the periods go on.
class TessaroMainWithoutBlocks : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 480; // 10 ms
    static constexpr int periodMs = HighResProjectPlayer::periodMs;
    static constexpr int key = 64;

    TessaroMainWithoutBlocks()
    {
        processor.player.stopTimer();
        processor.setPlayHead(&host);
        processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
        processor.project.replaceSong(testing::single_note_song("direct_midi_out", key, durations::four_whole_notes));
    }

    ~TessaroMainWithoutBlocks() override { processor.releaseResources(); }

    // durationMs of the player's periods, with the host's blocks unless it calls none.
    void run(int durationMs, bool withBlocks = true)
    {
        juce::AudioBuffer<float> audio(2, blockSize);
        for (auto ms = 0; ms < durationMs; ++ms)
        {
            clock.now += 1.0;
            if (++msSincePeriod == periodMs)
            {
                msSincePeriod = 0;
                processor.player.hiResTimerCallback();
            }
            if (withBlocks && ++msSinceBlock >= 10)
            {
                msSinceBlock = 0;
                juce::MidiBuffer midi;
                processor.processBlock(audio, midi);
                for (const auto event : midi)
                    output.push_back(event.getMessage());
            }
        }
    }

    void startPlaying()
    {
        host.playing = true;
        run(500);
        ASSERT_TRUE(processor.player.playing);
        ASSERT_EQ(hanging_notes(output), " channel 1 key 64 ×1");
    }

    testing::ManualClock clock;
    HostTransport host;
    TessaroMainAudioProcessor processor;
    std::vector<juce::MidiMessage> output;
    int msSincePeriod = 0;
    int msSinceBlock = 0;
};

// The host stops calling Main's blocks while its transport plays, then stops its transport:
// after a second without a block the player counts the transport as stopped and ends its
// notes; the next block shows the stop, and a later one the next start.
TEST_F(TessaroMainWithoutBlocks, AfterASecondWithoutABlockThePlayerStopsUntilABlockSaysTheHostPlays)
{
    startPlaying();

    run(990, false);
    EXPECT_TRUE(processor.player.playing) << "a second without a block is not yet a stop";
    run(2 * periodMs, false);
    EXPECT_FALSE(processor.player.playing);
    const auto stoppedAt = processor.player.position.load();
    run(1000, false);
    EXPECT_EQ(processor.player.position.load(), stoppedAt);

    host.playing = false;
    run(100);
    EXPECT_EQ(hanging_notes(output), "");
    EXPECT_FALSE(processor.player.playing);
    EXPECT_EQ(processor.player.position.load(), MusicalTime{0}) << "as at any stop of the host";

    host.playing = true;
    run(100);
    EXPECT_TRUE(processor.player.playing);
    EXPECT_EQ(note_ons(output), 2);
}

// A host whose audio stalled for a while and plays on: the player goes on from where the
// silence stopped it.
TEST_F(TessaroMainWithoutBlocks, AfterASilenceAHostThatPlaysOnTakesThePlayerOnFromWhereItStopped)
{
    startPlaying();

    run(1500, false);
    ASSERT_FALSE(processor.player.playing);
    const auto stoppedAt = processor.player.position.load();
    run(100);

    EXPECT_TRUE(processor.player.playing);
    EXPECT_GT(processor.player.position.load(), stoppedAt);
    EXPECT_EQ(note_ons(output), 1) << "the song does not start over";
}

// Deactivated, Main hears nothing of the host: its player stops at once, and the direct output
// ends its notes in the first block after Main is activated again.
TEST_F(TessaroMainWithoutBlocks, DeactivatedMainStopsItsPlayerAtOnceAndEndsTheDirectOutputsNotes)
{
    startPlaying();

    processor.releaseResources();
    EXPECT_FALSE(processor.player.playing);
    run(3000, false);
    host.playing = false;
    processor.prepareToPlay(sampleRate, blockSize);
    run(20);

    EXPECT_EQ(hanging_notes(output), "");
    EXPECT_EQ(note_ons(output), 1);
    host.playing = true;
    run(100);
    EXPECT_TRUE(processor.player.playing) << "the host's next start";
}

// Main activated again while the host still plays, as after a change of the sample rate, plays
// on from where it stopped.
TEST_F(TessaroMainWithoutBlocks, ActivatedAgainWhileTheHostPlaysMainPlaysOn)
{
    startPlaying();

    processor.releaseResources();
    run(100, false);
    const auto stoppedAt = processor.player.position.load();
    processor.prepareToPlay(sampleRate, blockSize);
    run(100);

    EXPECT_TRUE(processor.player.playing);
    EXPECT_GT(processor.player.position.load(), stoppedAt);
    EXPECT_EQ(note_ons(output), 1);
}

// Not linked to the host, the player plays as the user started it, blocks or none.
TEST_F(TessaroMainWithoutBlocks, UnlinkedThePlayerPlaysOnWithoutBlocks)
{
    host.playing = true;
    processor.transport.setLinkedToHost(false);
    processor.transport.setPlaying(true);
    run(500);

    run(3000, false);

    EXPECT_TRUE(processor.player.playing);
}
} // namespace
} // namespace orbelane::music::host_silence
