#include "PlayerTestSupport.h"
#include "TessaroMainFixtures.h"

#include "engine/TessaroMainAudioProcessor.h"
#include "tests/support/HangingNotes.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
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

// How the host calls Main meanwhile.
enum class Blocks
{
    played,
    bypassed,
    none
};

// Tessaro Main on clocks the test moves, the wall clock and the steady one, its player's periods
// run by the test, playing a note eight seconds long on its direct MIDI output while the host
// plays. The host may stop calling Main's blocks, bypass Main, or deactivate it, while the
// periods go on.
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

    // durationMs of the player's periods, and of the host's blocks unless it calls none.
    void run(int durationMs, Blocks blocks = Blocks::played)
    {
        juce::AudioBuffer<float> audio(2, blockSize);
        for (auto ms = 0; ms < durationMs; ++ms)
        {
            clock.now += 1.0;
            steadyClock.now += 1.0;
            if (++msSincePeriod == periodMs)
            {
                msSincePeriod = 0;
                processor.player.hiResTimerCallback();
            }
            if (blocks != Blocks::none && ++msSinceBlock >= 10)
            {
                msSinceBlock = 0;
                juce::MidiBuffer midi;
                if (blocks == Blocks::played)
                    processor.processBlock(audio, midi);
                else
                    processor.processBlockBypassed(audio, midi);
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
    testing::ManualSteadyClock steadyClock;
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

    run(990, Blocks::none);
    EXPECT_TRUE(processor.player.playing) << "a second without a block is not yet a stop";
    run(2 * periodMs, Blocks::none);
    EXPECT_FALSE(processor.player.playing);
    const auto stoppedAt = processor.player.position.load();
    run(1000, Blocks::none);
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

    run(1500, Blocks::none);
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
    run(3000, Blocks::none);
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
    run(100, Blocks::none);
    const auto stoppedAt = processor.player.position.load();
    processor.prepareToPlay(sampleRate, blockSize);
    run(100);

    EXPECT_TRUE(processor.player.playing);
    EXPECT_GT(processor.player.position.load(), stoppedAt);
    EXPECT_EQ(note_ons(output), 1);
}

// Bypassed, Main still gets a block for every one the host plays: the player plays on, and
// the held note sounds on when the host takes Main back.
TEST_F(TessaroMainWithoutBlocks, BypassedWhileTheHostPlaysMainPlaysOn)
{
    startPlaying();
    const auto before = processor.player.position.load();

    run(3000, Blocks::bypassed);
    EXPECT_TRUE(processor.player.playing);
    run(100);

    EXPECT_TRUE(processor.player.playing);
    EXPECT_GT(processor.player.position.load(), before + 3 * durations::whole_note / 2);
    EXPECT_EQ(hanging_notes(output), " channel 1 key 64 ×1") << "neither ended nor struck again";
}

class WallClockStep : public TessaroMainWithoutBlocks, public ::testing::WithParamInterface<double>
{
};

// Time is set by hand or by the network while the host plays on: no block is missing, so
// nothing stops and the held note sounds on.
TEST_P(WallClockStep, WhileTheHostPlaysStopsNothing)
{
    startPlaying();

    clock.now += GetParam();
    run(2000);

    EXPECT_TRUE(processor.player.playing);
    EXPECT_EQ(hanging_notes(output), " channel 1 key 64 ×1");
    EXPECT_EQ(note_ons(output), 1);
}

INSTANTIATE_TEST_SUITE_P(ForwardAndBack, WallClockStep, ::testing::Values(2000.0, 3'600'000.0, -2000.0));

// What the user does with Main's own transport while the host has Main deactivated.
struct WhileDeactivated
{
    const char* name;
    std::function<void(TessaroMainAudioProcessor&)> act;
    bool playsOn;

    friend std::ostream& operator<<(std::ostream& out, const WhileDeactivated& c) { return out << c.name; }
};

class UnlinkedAndActivatedAgain : public TessaroMainWithoutBlocks,
                                  public ::testing::WithParamInterface<WhileDeactivated>
{
};

// Not linked to the host, Main plays on its own transport; a change of sample rate or block size
// deactivates it for a moment. As a host that plays on takes the linked player on, the first
// block after it takes the player on from where it stood, its notes ended in between, unless
// the user started, stopped or linked it meanwhile.
TEST_P(UnlinkedAndActivatedAgain, PlaysOnFromWhereItStoodUnlessTheUserDecidedOtherwise)
{
    processor.transport.setLinkedToHost(false);
    processor.transport.setPlaying(true);
    run(500);
    ASSERT_EQ(hanging_notes(output), " channel 1 key 64 ×1");

    processor.releaseResources();
    EXPECT_FALSE(processor.player.playing);
    run(3000, Blocks::none);
    const auto stoppedAt = processor.player.position.load();
    GetParam().act(processor);
    processor.prepareToPlay(sampleRate, blockSize);
    run(100);

    EXPECT_EQ(processor.player.playing, GetParam().playsOn);
    if (GetParam().playsOn)
    {
        EXPECT_GT(processor.player.position.load(), stoppedAt);
    }
    EXPECT_EQ(hanging_notes(output), "");
    EXPECT_EQ(note_ons(output), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnlinkedAndActivatedAgain,
    ::testing::Values(WhileDeactivated{"nothing", [](TessaroMainAudioProcessor&) {}, true},
                      WhileDeactivated{"deactivatedTwice",
                                       [](TessaroMainAudioProcessor& main) { main.releaseResources(); }, true},
                      WhileDeactivated{"stopped",
                                       [](TessaroMainAudioProcessor& main) { main.transport.setPlaying(false); },
                                       false},
                      WhileDeactivated{"linkedToTheStoppedHost",
                                       [](TessaroMainAudioProcessor& main) { main.transport.setLinkedToHost(true); },
                                       false}),
    [](const auto& info) { return std::string{info.param.name}; });

// Unlinked and stopped by the user, Main stays stopped through a deactivation.
TEST_F(TessaroMainWithoutBlocks, UnlinkedAndStoppedByTheUserItStaysStoppedThroughADeactivation)
{
    processor.transport.setLinkedToHost(false);
    processor.transport.setPlaying(true);
    run(500);
    processor.transport.setPlaying(false);
    run(100);

    processor.releaseResources();
    run(1000, Blocks::none);
    processor.prepareToPlay(sampleRate, blockSize);
    run(100);

    EXPECT_FALSE(processor.player.playing);
    EXPECT_EQ(hanging_notes(output), "");
}

// Not linked to the host, the player plays as the user started it, blocks or none.
TEST_F(TessaroMainWithoutBlocks, UnlinkedThePlayerPlaysOnWithoutBlocks)
{
    host.playing = true;
    processor.transport.setLinkedToHost(false);
    processor.transport.setPlaying(true);
    run(500);

    run(3000, Blocks::none);

    EXPECT_TRUE(processor.player.playing);
}
} // namespace
} // namespace orbelane::music::host_silence
