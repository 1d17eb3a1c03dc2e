#include "PlayerTestSupport.h"
#include "SignalMeasures.h"
#include "TessaroMainFixtures.h"

#include "engine/TessaroMainAudioProcessor.h"
#include "model/Query.h"
#include "model/SongQueries.h"
#include "platform/Clock.h"
#include "tests/support/PortLockEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <utility>

namespace orbelane::music
{
namespace
{
// Every test here starts a Tessaro Main, which serves the Track link's port.
[[maybe_unused]] const auto* const linkPortLock = orbelane::testing::add_port_lock_environment(9010);

// A play head whose answer the test sets between blocks.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (onAsked)
            onAsked();
        if (!hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying(playing);
        if (bpm)
            info.setBpm(*bpm);
        return info;
    }

    bool hasPosition = true;
    bool playing = false;
    std::optional<double> bpm = 60.0;
    // Runs whenever the processor asks, as another thread of the plugin could at that moment.
    std::function<void()> onAsked;
};

class TessaroMainProcessor : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 480;

    TessaroMainProcessor()
    {
        processor.setPlayHead(&playHead);
        processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
    }

    ~TessaroMainProcessor() override { processor.releaseResources(); }

    // One block; returns the MIDI it put out.
    juce::MidiBuffer block(int numSamples = blockSize)
    {
        juce::AudioBuffer<float> audio(2, numSamples);
        juce::MidiBuffer midi;
        processor.processBlock(audio, midi);
        return midi;
    }

    void hostPlays(bool playing)
    {
        playHead.playing = playing;
        block();
    }

    double tempoOfNextPeriod()
    {
        double bpm = -1.0;
        processor.player.bpmSource(bpm);
        return bpm;
    }

    // A song four whole notes long, so that the positions the tests set lie in the play range.
    void loadLongSong()
    {
        processor.project.replaceSong(testing::quarter_note_song("direct_midi_out"));
        waitForPlayRange({MusicalTime{0}, durations::four_whole_notes});
    }

    // The player follows a changed play range on its timer thread.
    void waitForPlayRange(const PlayRange& range)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (processor.player.readPlayRange() != range && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(processor.player.readPlayRange(), range);
    }

    FakePlayHead playHead;
    TessaroMainAudioProcessor processor;
    TransportControl& transport = processor.transport;
};

TEST_F(TessaroMainProcessor, OutsideAVst3HostTheChordTrackPlaysTheDirectMidiOutput)
{
    const auto song = query<Song>(processor.project.song, full_song{});
    EXPECT_EQ(song.chord_track.instrument, "direct_midi_out");
    EXPECT_TRUE(song.sections.empty());
    EXPECT_FALSE(processor.outputs.useBuiltInInstrumentByDefault);
    ASSERT_TRUE(processor.outputs.directMidiOut().has_value());
    EXPECT_EQ(processor.outputs.outputKind("direct_midi_out"), output_kind::directMidi);
}

TEST_F(TessaroMainProcessor, HostStartStartsThePlayerWhereItStands)
{
    loadLongSong();
    transport.setPosition(MusicalTime{5000});
    hostPlays(true);

    EXPECT_TRUE(transport.isPlaying());
    EXPECT_GE(transport.getPosition(), MusicalTime{5000});
}

TEST_F(TessaroMainProcessor, HostStopStopsThePlayerAtTheStartOfThePlayRange)
{
    auto song = testing::quarter_note_song("direct_midi_out");
    song.looping = {true, durations::whole_note, durations::whole_note * MusicalTime{2}};
    processor.project.replaceSong(song);
    waitForPlayRange({durations::whole_note, durations::whole_note * MusicalTime{2}});

    hostPlays(true);
    transport.setPosition(MusicalTime{15000});
    hostPlays(false);

    EXPECT_FALSE(transport.isPlaying());
    EXPECT_EQ(transport.getPosition(), durations::whole_note);
}

TEST_F(TessaroMainProcessor, OnlyEdgesOfTheHostTransportMoveThePlayer)
{
    loadLongSong();
    hostPlays(true);
    transport.setPlaying(false);
    hostPlays(true);
    EXPECT_FALSE(transport.isPlaying()) << "a host that keeps playing starts nothing";

    transport.setPosition(MusicalTime{3000});
    transport.setPlaying(true);
    hostPlays(false);
    transport.setPosition(MusicalTime{3000});
    hostPlays(false);
    EXPECT_EQ(transport.getPosition(), MusicalTime{3000}) << "a host that stays stopped moves nothing";
}

TEST_F(TessaroMainProcessor, LinkingWhileTheHostPlaysWaitsForTheNextHostStart)
{
    transport.setLinkedToHost(false);
    hostPlays(true);
    transport.setLinkedToHost(true);
    hostPlays(true);
    EXPECT_FALSE(transport.isPlaying());

    hostPlays(false);
    hostPlays(true);
    EXPECT_TRUE(transport.isPlaying());
}

TEST_F(TessaroMainProcessor, UnlinkedTheHostNeitherStartsStopsNorSetsTheTempo)
{
    loadLongSong();
    transport.setLinkedToHost(false);
    transport.setPosition(MusicalTime{3000});
    hostPlays(true);
    EXPECT_FALSE(transport.isPlaying());
    EXPECT_EQ(tempoOfNextPeriod(), 120.0);

    transport.setPlaying(true);
    hostPlays(false);
    EXPECT_TRUE(transport.isPlaying());
    EXPECT_GE(transport.getPosition(), MusicalTime{3000});
}

TEST_F(TessaroMainProcessor, TheHostTempoLeadsWhileLinkedAndTheSongTempoOtherwise)
{
    hostPlays(true);
    EXPECT_EQ(tempoOfNextPeriod(), 60.0);

    playHead.bpm.reset();
    block();
    EXPECT_EQ(tempoOfNextPeriod(), 120.0) << "a host without a tempo";

    playHead.bpm = 90.0;
    block();
    transport.setLinkedToHost(false);
    EXPECT_EQ(tempoOfNextPeriod(), 120.0) << "unlinked";
}

TEST_F(TessaroMainProcessor, AHostWithoutPositionChangesNothing)
{
    hostPlays(true);
    playHead.hasPosition = false;
    playHead.playing = false;
    block();
    EXPECT_TRUE(transport.isPlaying());
    EXPECT_EQ(tempoOfNextPeriod(), 60.0);

    processor.setPlayHead(nullptr);
    block();
    EXPECT_TRUE(transport.isPlaying());
}

TEST_F(TessaroMainProcessor, ClearsTheAudioAndKeepsTheHostsMidi)
{
    juce::AudioBuffer<float> audio(2, blockSize);
    for (auto channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(audio.getWritePointer(channel), 0.5f, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 10);

    processor.processBlock(audio, midi);

    EXPECT_EQ(audio.getMagnitude(0, blockSize), 0.0f);
    ASSERT_EQ(midi.getNumEvents(), 1);
    EXPECT_TRUE((*midi.begin()).getMessage().isController());
}

TEST_F(TessaroMainProcessor, AnEmptyBlockOrAnUnpreparedRateLeavesTheMidiQueued)
{
    processor.midiOut.push(juce::MidiMessage::noteOn(1, 60, juce::uint8{100}).withTimeStamp(platform::now_ms() - 1.0));

    EXPECT_TRUE(block(0).isEmpty());
    processor.setRateAndBufferSizeDetails(0.0, blockSize);
    EXPECT_TRUE(block().isEmpty());

    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    EXPECT_EQ(block().getNumEvents(), 1);
}

TEST_F(TessaroMainProcessor, RestoringNothingReportsItAndLeavesTheBaseSong)
{
    ::testing::internal::CaptureStderr();
    processor.setStateInformation(nullptr, 0);
    const auto errors = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(errors.starts_with("error reading state information [json.exception.parse_error.101]")) << errors;
    const auto song = query<Song>(processor.project.song, full_song{});
    EXPECT_EQ(song.sections.size(), 1u);
    EXPECT_EQ(song.chord_track.instrument, "");
}

TEST_F(TessaroMainProcessor, RestoringTakesTheSongTheLinkAndTheEditorStateAndAnnouncesTheSong)
{
    auto changes = 0;
    const auto subscription = processor.project.changed.subscribe([&changes] { ++changes; });
    const auto song = testing::quarter_note_song("direct_midi_out", 3);
    const auto state = testing::bytes_of(testing::plugin_state(song, false, {{"x", 1}}));

    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    EXPECT_EQ(changes, 1);
    EXPECT_EQ(query<Song>(processor.project.song, full_song{}), song);
    EXPECT_FALSE(transport.isLinkedToHost());
    processor.uiStateCache.read([](const nlohmann::json& cached) { EXPECT_EQ(cached, (nlohmann::json{{"x", 1}})); });
}

// The processor on a clock the test moves by hand, its player's periods run by the test:
// where every note lands follows from its time stamp alone.
class TessaroMainOnManualClock : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 480; // 10 ms
    static constexpr int periodMs = HighResProjectPlayer::periodMs;

    TessaroMainOnManualClock()
    {
        processor.player.stopTimer();
        processor.setPlayHead(&playHead);
        processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
    }

    ~TessaroMainOnManualClock() override { processor.releaseResources(); }

    // Runs the host's blocks and the player's periods side by side for durationMs from the
    // moment of construction; the MIDI it put out, by sample of the run. The left channel of
    // the audio goes to left.
    std::vector<std::pair<juce::int64, juce::MidiMessage>> run(int durationMs, std::vector<float>* left = nullptr)
    {
        std::vector<std::pair<juce::int64, juce::MidiMessage>> midi;
        const auto start = clock.now;
        juce::AudioBuffer<float> audio(2, blockSize);
        for (auto ms = 0; ms <= durationMs; ++ms)
        {
            clock.now = start + ms;
            if (ms % periodMs == 0 && ms > 0)
                processor.player.hiResTimerCallback();
            if (ms % 10 == 0)
            {
                juce::MidiBuffer block;
                processor.processBlock(audio, block);
                const juce::int64 blockStart = ms / 10 * blockSize;
                for (const auto event : block)
                    midi.emplace_back(blockStart + event.samplePosition, event.getMessage());
                if (left != nullptr)
                    left->insert(left->end(), audio.getReadPointer(0), audio.getReadPointer(0) + blockSize);
            }
        }
        return midi;
    }

    testing::ManualClock clock;
    FakePlayHead playHead;
    TessaroMainAudioProcessor processor;
};

TEST_F(TessaroMainOnManualClock, ThePianoSoundsInTimeWithTheMidiOutput)
{
    playHead.playing = true;
    processor.project.replaceSong(testing::quarter_notes_on_midi_and_piano(1));

    std::vector<float> left;
    const auto midi = run(300, &left);

    ASSERT_FALSE(midi.empty());
    ASSERT_TRUE(midi.front().second.isNoteOn());
    const auto sounding = testing::onset(left, 1.0e-6f);
    ASSERT_TRUE(sounding.has_value());
    // FluidSynth starts a note at the next step of its own 64-sample grid.
    EXPECT_GE(*sounding, midi.front().first - 1);
    EXPECT_LT(*sounding, midi.front().first + 64);
}

// The timer's period may fall in the first block of an offline render, while the block asks
// the host where it stands: the render's time is the block's own from then on, and the song
// starts on the render's first sample, its first note whole.
TEST_F(TessaroMainOnManualClock, ATimerPeriodInTheFirstOfflineBlockPlaysNothingOfTheRender)
{
    processor.linkTransportToHost = false;
    playHead.bpm = 120.0;
    processor.project.replaceSong(testing::quarter_note_song("direct_midi_out", 4));
    processor.player.playing = true;
    processor.setNonRealtime(true);
    auto periodDue = true;
    playHead.onAsked = [&] {
        if (!std::exchange(periodDue, false))
            return;
        clock.now += 5.0;
        processor.player.hiResTimerCallback();
    };

    std::vector<std::pair<juce::int64, juce::MidiMessage>> midi;
    juce::AudioBuffer<float> audio(2, blockSize);
    for (auto block = 0; block < 100; ++block)
    {
        juce::MidiBuffer events;
        processor.processBlock(audio, events);
        for (const auto event : events)
            midi.emplace_back(block * blockSize + event.samplePosition, event.getMessage());
    }

    // Two eighth notes a quarter apart at 120 bpm: on at 0 and 0.5 s, off at 0.25 and 0.75 s.
    const std::vector<std::pair<juce::int64, bool>> expected{{0, true}, {12000, false}, {24000, true}, {36000, false}};
    ASSERT_EQ(midi.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(static_cast<double>(midi[i].first), static_cast<double>(expected[i].first), 1.0) << "event " << i;
        EXPECT_EQ(midi[i].second.isNoteOn(), expected[i].second) << "event " << i;
    }
}

TEST_F(TessaroMainOnManualClock, DirectMidiNotesLandWhereTheirTimeStampsPutThem)
{
    playHead.playing = true;
    playHead.bpm = 120.0;
    processor.project.replaceSong(testing::quarter_note_song("direct_midi_out", 4));

    const auto midi = run(1900);

    // The host starts the player in the first block; its first period, one period later,
    // stamps the song's start. Block k stands for the 10 ms before its call, so a time lies
    // one block later in the run; a note-on goes a sample later, a note-off a sample earlier.
    const auto sampleOf = [](double songMs, int nudge) {
        return (periodMs + songMs) * sampleRate / 1000.0 + blockSize + nudge;
    };
    // The player counts whole ticks: a time stamp may come up to a tick late.
    const auto tolerance = testing::ms_of(MusicalTime{1}, 120.0) * sampleRate / 1000.0;
    ASSERT_EQ(midi.size(), 8u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        const auto& [onSample, on] = midi[2 * i];
        const auto& [offSample, off] = midi[2 * i + 1];
        const auto start = durations::quarter_note * MusicalTime{static_cast<std::int64_t>(i)};
        EXPECT_TRUE(on.isNoteOn());
        EXPECT_EQ(on.getNoteNumber(), testing::firstFixturePitch + static_cast<int>(i));
        EXPECT_NEAR(static_cast<double>(onSample), sampleOf(testing::ms_of(start, 120.0), 1), tolerance) << i;
        EXPECT_TRUE(off.isNoteOff());
        EXPECT_NEAR(static_cast<double>(offSample),
                    sampleOf(testing::ms_of(start + durations::eighth_note, 120.0), -1), tolerance)
            << i;
    }
}
// A held E3 on one track and a sixteenth-note E3 on another, both on instrument; without
// the second track for a control.
Song held_e3_beside_a_short_one(const std::string& instrument, bool withShortNote)
{
    constexpr int e3 = 52;
    auto song = testing::single_note_song(instrument, e3, durations::whole_note);
    if (withShortNote)
    {
        auto other = song.tracks.front();
        other.id = next_unique_id();
        song.tracks.push_back(other);
        auto& clips = std::get<Clips>(song.sections.front().children);
        clips.clipByTrack[other.id] = {{durations::quarter_note, durations::whole_note / MusicalTime{16}, e3, 1.0f}};
    }
    return song;
}

// Both tracks play on one channel of one output, where a note-off ends every note of its
// key: the short note's end must leave the held note sounding until its own end.
TEST_F(TessaroMainOnManualClock, AShortNoteOfOneTrackLeavesAnotherTracksHeldNoteOfThePitchSounding)
{
    playHead.playing = true;
    playHead.bpm = 120.0;
    processor.project.replaceSong(held_e3_beside_a_short_one("built_in_grand_piano", false));
    std::vector<float> alone;
    run(1500, &alone);
    playHead.playing = false;
    run(100);

    playHead.playing = true;
    processor.project.replaceSong(held_e3_beside_a_short_one("built_in_grand_piano", true));
    std::vector<float> shared;
    run(1500, &shared);

    // At 120 bpm the short note sounds from 500 to 625 ms, the held one to 2000 ms.
    const auto levelAfterTheShortNote = [](const std::vector<float>& signal) {
        return testing::rms(std::span<const float>{signal}.subspan(48000, 14400));
    };
    ASSERT_GT(levelAfterTheShortNote(alone), 1e-3);
    EXPECT_GT(levelAfterTheShortNote(shared), levelAfterTheShortNote(alone) / 2.0);
}

TEST_F(TessaroMainOnManualClock, TheDirectMidiOutputEndsASharedKeyWithTheLastNoteHoldingIt)
{
    playHead.playing = true;
    playHead.bpm = 120.0;
    processor.project.replaceSong(held_e3_beside_a_short_one("direct_midi_out", true));

    const auto midi = run(2300);

    std::vector<bool> noteOns;
    std::vector<juce::int64> noteOffSamples;
    for (const auto& [sample, message] : midi)
    {
        ASSERT_EQ(message.getNoteNumber(), 52);
        if (message.isNoteOn())
            noteOns.push_back(true);
        else if (message.isNoteOff())
            noteOffSamples.push_back(sample);
    }
    EXPECT_EQ(noteOns.size(), 2u);
    ASSERT_EQ(noteOffSamples.size(), 1u);
    // The held note's end, 2000 ms into the song: the song starts one period and one block
    // into the run.
    const auto expected = (periodMs + 2000.0) * sampleRate / 1000.0 + blockSize - 1;
    EXPECT_NEAR(static_cast<double>(noteOffSamples.front()), expected, sampleRate / 1000.0);
}

// FluidSynth takes queued events (a rate change is one per voice) off its queue only when it
// renders. Hosts prepare again and again, also while they keep Main bypassed: the queue must
// not fill, or a later rate change is lost and the piano plays at a stale rate.
TEST_F(TessaroMainOnManualClock, ABypassedMainFollowsEveryRateChangeAndPlaysAtTheRightPitch)
{
    processor.project.replaceSong(testing::single_note_song("built_in_grand_piano", 69, durations::whole_note));
    juce::AudioBuffer<float> audio(2, blockSize);
    juce::MidiBuffer midi;
    for (auto i = 0; i < 64; ++i)
        processor.prepareToPlay(44100.0, blockSize);
    for (auto i = 0; i < 40; ++i)
    {
        const auto rate = i % 2 == 0 ? 44100.0 : sampleRate;
        processor.setRateAndBufferSizeDetails(rate, blockSize);
        processor.prepareToPlay(rate, blockSize);
        for (auto b = 0; b < 3; ++b)
        {
            clock.now += 10.0;
            processor.processBlockBypassed(audio, midi);
            EXPECT_EQ(audio.getMagnitude(0, blockSize), 0.0f) << "bypassed means silent";
        }
    }

    processor.outputs.noteOn("built_in_grand_piano", 69, 1.0f, clock.now + 5.0);
    std::vector<float> left;
    for (auto b = 0; b < 50; ++b)
    {
        clock.now += 10.0;
        midi.clear();
        processor.processBlock(audio, midi);
        left.insert(left.end(), audio.getReadPointer(0), audio.getReadPointer(0) + blockSize);
    }
    const auto pitch = testing::fundamental_hz(std::span<const float>{left}.subspan(14400, 4800), sampleRate);
    ASSERT_TRUE(pitch.has_value());
    EXPECT_NEAR(*pitch, 440.0, 2.0);
}

// A host may stop calling a plugin once its input has been silent for the tail it reports: the
// piano's release and reverb after a chord as loud as the piano plays must have died away by
// then, down to the quietest step of 16-bit audio.
TEST_F(TessaroMainOnManualClock, TheReportedTailOutlastsThePianosReverb)
{
    processor.project.replaceSong(testing::single_note_song("built_in_grand_piano", 60, durations::whole_note));
    const std::vector<int> keys{24, 36, 43, 48, 55, 60, 64, 67, 72, 76, 84, 96};
    for (const auto key : keys)
        processor.outputs.noteOn("built_in_grand_piano", key, 1.0f, clock.now + 5.0);
    const auto noteOffMs = clock.now + 505.0;
    for (const auto key : keys)
        processor.outputs.noteOff("built_in_grand_piano", key, noteOffMs);
    const auto silence = juce::Decibels::decibelsToGain(-96.0f);
    juce::AudioBuffer<float> audio(2, blockSize);
    juce::MidiBuffer midi;
    auto loudest = 0.0f;
    auto lastAudibleMs = 0.0;
    for (auto b = 0; b < 400; ++b)
    {
        clock.now += 10.0;
        midi.clear();
        processor.processBlock(audio, midi);
        loudest = std::max(loudest, audio.getMagnitude(0, blockSize));
        if (audio.getMagnitude(0, blockSize) >= silence)
            lastAudibleMs = clock.now;
    }
    const auto tail = (lastAudibleMs - noteOffMs) / 1000.0;
    EXPECT_GT(loudest, 0.25f) << "not a loud chord";
    EXPECT_GE(processor.getTailLengthSeconds(), tail);
    EXPECT_LT(processor.getTailLengthSeconds(), tail + 0.5);
}
} // namespace
} // namespace orbelane::music
