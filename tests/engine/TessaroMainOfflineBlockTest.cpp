#include "PlayerTestSupport.h"
#include "TessaroMainFixtures.h"

#include "engine/TessaroMainAudioProcessor.h"
#include "platform/Clock.h"
#include "tests/support/HangingNotes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// Built in one unit with the processor's other tests: names of its own.
namespace orbelane::music::offline_blocks
{
namespace
{
using namespace std::chrono_literals;

// Another thread of the plugin holds a lock from the moment this is built until it is released,
// or for holdAtMost: take runs on that thread and calls its argument while it holds the lock.
class HeldElsewhere
{
public:
    using WhileHeld = std::function<void()>;

    HeldElsewhere(std::function<void(const WhileHeld&)> take, std::chrono::milliseconds holdAtMost)
        : thread([this, take = std::move(take), holdAtMost] {
              take([this, holdAtMost] {
                  held.set_value();
                  released.wait_for(holdAtMost);
              });
          })
    {
        held.get_future().wait();
    }

    ~HeldElsewhere()
    {
        release();
        thread.join();
    }

    void release()
    {
        if (!std::exchange(isReleased, true))
            releasing.set_value();
    }

private:
    std::promise<void> held;
    std::promise<void> releasing;
    std::shared_future<void> released = releasing.get_future().share();
    bool isReleased = false;
    std::thread thread;
};

// Tessaro Main on clocks the test moves, its player's periods run by the test, rendering
// offline or playing in real time as the host says, at 120 bpm.
class TessaroMainRendering : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 480; // 10 ms
    static constexpr int periodMs = HighResProjectPlayer::periodMs;
    static constexpr juce::int64 quarterSamples = 24000;

    TessaroMainRendering()
    {
        processor.player.stopTimer();
        processor.setPlayHead(&host);
        processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
    }

    ~TessaroMainRendering() override { processor.releaseResources(); }

    // One block; its MIDI joins output, by sample of all the blocks so far.
    void block(bool bypassed = false)
    {
        juce::AudioBuffer<float> audio(2, blockSize);
        juce::MidiBuffer midi;
        if (bypassed)
            processor.processBlockBypassed(audio, midi);
        else
            processor.processBlock(audio, midi);
        for (const auto event : midi)
            output.emplace_back(blocks * blockSize + event.samplePosition, event.getMessage());
        ++blocks;
    }

    // What holds a lock of the plugin during the block of the given index, if anything does.
    using HeldDuring = std::function<std::unique_ptr<HeldElsewhere>(int index)>;

    // As fast as the host can: the clock stands still.
    void render(int numBlocks, const HeldDuring& heldDuring = {})
    {
        processor.setNonRealtime(true);
        for (auto i = 0; i < numBlocks; ++i)
        {
            const auto held = heldDuring ? heldDuring(i) : nullptr;
            block();
        }
    }

    std::unique_ptr<HeldElsewhere> songHeldByAnEdit(std::chrono::milliseconds holdAtMost)
    {
        return std::make_unique<HeldElsewhere>(
            [this](const HeldElsewhere::WhileHeld& whileHeld) {
                processor.project.song.write([&](Song&) { whileHeld(); });
            },
            holdAtMost);
    }

    // The host's blocks and the player's periods side by side, on the clock.
    void playInRealTime(int durationMs, bool bypassed = false)
    {
        processor.setNonRealtime(false);
        for (auto ms = 1; ms <= durationMs; ++ms)
        {
            clock.now += 1.0;
            if (ms % periodMs == 0)
                processor.player.hiResTimerCallback();
            if (ms % 10 == 0)
                block(bypassed);
        }
    }

    std::vector<juce::int64> samplesOf(bool noteOns) const
    {
        std::vector<juce::int64> samples;
        for (const auto& [sample, message] : output)
            if (noteOns ? message.isNoteOn() : message.isNoteOff())
                samples.push_back(sample);
        return samples;
    }

    std::vector<juce::MidiMessage> messages() const
    {
        std::vector<juce::MidiMessage> all;
        for (const auto& timed : output)
            all.push_back(timed.second);
        return all;
    }

    testing::ManualClock clock;
    testing::PlayingHead host;
    TessaroMainAudioProcessor processor;
    std::vector<std::pair<juce::int64, juce::MidiMessage>> output;
    juce::int64 blocks = 0;
};

void expect_near_each(const std::vector<juce::int64>& actual, const std::vector<juce::int64>& expected)
{
    ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(static_cast<double>(actual[i]), static_cast<double>(expected[i]), 1.0) << "event " << i;
}

// The host waits for an offline block: one that meets an edit holding the song (a tempo typed
// in the editor, an undo, a Track assigned over the link) waits for it and plays every note due
// in it, as the export would sound without the edit.
TEST_F(TessaroMainRendering, AnOfflineBlockWaitsForAnEditThatHoldsTheSong)
{
    processor.project.replaceSong(testing::quarter_note_song("direct_midi_out", 4));

    // Block 50 starts with the second note, half a second into the render.
    render(150, [this](int index) { return index == 50 ? songHeldByAnEdit(50ms) : nullptr; });

    expect_near_each(samplesOf(true), {0, quarterSamples, 2 * quarterSamples});
    expect_near_each(samplesOf(false), {quarterSamples / 2, 3 * quarterSamples / 2, 5 * quarterSamples / 2});
}

// Asked for the time while it pushes, a producer of the MIDI queue (a preview, say) holds the
// queue's lock until the test lets it go.
thread_local HeldElsewhere::WhileHeld pauseInTheClock;

// Offline, a block whose MIDI queue a producer holds waits for it: a note queued for that block
// sounds on its sample, not a block late.
TEST_F(TessaroMainRendering, AnOfflineBlockWaitsForAProducerThatHoldsTheMidiQueue)
{
    host.playing = false;
    const platform::ScopedClockOverride pausingClock{[this] {
        if (pauseInTheClock)
            std::exchange(pauseInTheClock, {})();
        return clock.now;
    }};
    // The render's time counts from the clock, which stands still while it renders.
    auto queued = juce::MidiMessage::noteOn(1, 70, 0.5f);
    queued.setTimeStamp(clock.now + 505.01);
    processor.midiOut.push(queued);

    render(100, [this](int index) -> std::unique_ptr<HeldElsewhere> {
        if (index != 50)
            return nullptr;
        return std::make_unique<HeldElsewhere>(
            [this](const HeldElsewhere::WhileHeld& whileHeld) {
                pauseInTheClock = whileHeld;
                processor.midiOut.push(juce::MidiMessage::controllerEvent(16, 7, 100));
            },
            50ms);
    });

    expect_near_each(samplesOf(true), {50 * blockSize + 241});
}

// The timer's period never waits for an offline block, which may itself wait for an edit (or,
// of lower priority than the timer, not be running at all): it skips the period.
TEST_F(TessaroMainRendering, TheTimerNeverWaitsForAnOfflineBlock)
{
    processor.project.replaceSong(testing::quarter_note_song("direct_midi_out", 4));
    render(10);

    const auto edit = songHeldByAnEdit(20s);
    std::thread rendering{[this] { block(); }};
    // By now the block waits for the edit, holding the player; on a loaded machine it may not
    // be there yet, and the period then shows less, but it never waits either.
    std::this_thread::sleep_for(100ms);
    auto period = std::async(std::launch::async, [this] { processor.player.hiResTimerCallback(); });
    const auto periodEnded = period.wait_for(10s) == std::future_status::ready;
    edit->release();
    rendering.join();

    EXPECT_TRUE(periodEnded) << "the timer waited for the render";
}

// Hosts often bypass a plugin after an export: the bypassed real-time blocks hand Main's time
// back to the timer, and the song plays on from where the render left it.
TEST_F(TessaroMainRendering, BypassedRealTimeBlocksAfterARenderPlayOn)
{
    processor.project.replaceSong(testing::quarter_note_song("direct_midi_out", 16));
    render(100);
    const auto renderedTo = processor.player.position.load();

    playInRealTime(3000, true);

    EXPECT_FALSE(processor.player.isOffline());
    EXPECT_GT(processor.player.position.load(), renderedTo + durations::quarter_note * MusicalTime{5});
}

// A note that sounds in real time when the next render starts ends with the render's first
// sample: the second render counts its time from the clock anew, not on from the first.
TEST_F(TessaroMainRendering, ASecondRenderCountsItsTimeAnew)
{
    constexpr int key = 64;
    processor.project.replaceSong(testing::single_note_song("direct_midi_out", key, durations::four_whole_notes));
    render(100);
    playInRealTime(1000);
    // Struck again in real time, eight seconds long.
    processor.transport.setPosition(MusicalTime{0});
    playInRealTime(1000);
    ASSERT_EQ(orbelane::testing::hanging_notes(messages()), " channel 1 key 64 ×1");
    const auto secondRenderStart = blocks * blockSize;

    render(200);

    std::vector<juce::int64> offsInTheRender;
    for (const auto sample : samplesOf(false))
        if (sample >= secondRenderStart)
            offsInTheRender.push_back(sample - secondRenderStart);
    ASSERT_EQ(offsInTheRender.size(), 1u) << "the held note ends once";
    EXPECT_LT(offsInTheRender.front(), blockSize) << "a note of the real-time playback sounds on into the render";
}
} // namespace
} // namespace orbelane::music::offline_blocks
