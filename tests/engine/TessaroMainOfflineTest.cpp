#include "SignalMeasures.h"
#include "TessaroMainFixtures.h"

#include "tests/host/PluginHost.h"
#include "tests/support/HangingNotes.h"
#include "tests/support/PortLockEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace orbelane::music
{
namespace
{
// Every test here starts a Tessaro Main, which serves the Track link's port.
[[maybe_unused]] const auto* const linkPortLock = orbelane::testing::add_port_lock_environment(9010);

using namespace testing;
using test_host::Pacing;
using test_host::PluginHost;
using test_host::Recording;
using test_host::TransportState;

const juce::File bundle{TESSARO_MAIN_BUNDLE};

constexpr double sampleRate = 48000.0;
constexpr int preparedBlockSize = 512;
constexpr double songBpm = 120.0;
constexpr juce::int64 quarterSamples = 24000; // at 120 bpm and 48 kHz
constexpr juce::int64 chordSamples = 4 * quarterSamples;
const std::vector<int> chordPitches{48, 52, 55};

// Quarter notes on the direct MIDI output (pitches rising from firstFixturePitch, an eighth
// long) and a chord on the built-in piano at the start of every whole note, a half note long.
Song quarters_and_chords(int numQuarters)
{
    auto song = quarter_note_song("direct_midi_out", numQuarters);
    Track piano;
    piano.settings.instrument = "built_in_grand_piano";
    piano.settings.volume = 1.0f;
    std::vector<Note> chords;
    for (auto bar = 0; bar * 4 < numQuarters; ++bar)
        for (const auto pitch : chordPitches)
            chords.push_back({durations::whole_note * MusicalTime{bar}, durations::half_note, pitch, 0.8f});
    std::get<Clips>(song.sections.front().children).clipByTrack[piano.id] = std::move(chords);
    song.tracks.push_back(std::move(piano));
    return song;
}

test_host::PlayHeadScript playing_from_the_start()
{
    return [](juce::int64 blockStart) {
        return std::optional<TransportState>(TransportState{true, songBpm, true, blockStart});
    };
}

std::vector<juce::int64> samples_where(const Recording& recording, bool noteOns)
{
    std::vector<juce::int64> found;
    for (const auto& [sample, message] : recording.midi)
        if (noteOns ? message.isNoteOn() : message.isNoteOff())
            found.push_back(sample);
    return found;
}

std::vector<juce::MidiMessage> messages_of(const Recording& recording)
{
    std::vector<juce::MidiMessage> messages;
    for (const auto& timed : recording.midi)
        messages.push_back(timed.message);
    return messages;
}

std::span<const float> left_of(const Recording& recording)
{
    return {recording.audio.getReadPointer(0), static_cast<std::size_t>(recording.audio.getNumSamples())};
}

float peak_of(std::span<const float> signal)
{
    float peak = 0.0f;
    for (const auto sample : signal)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

class TessaroMainOffline : public ::testing::Test
{
protected:
    void load(const Song& song)
    {
        host.setPluginState(bytes_of(plugin_state(song)));
        host.prepare(sampleRate, preparedBlockSize);
        host.setNonRealtime(true);
    }

    PluginHost host{bundle};
};

// The host's start, stop and tempo act offline as in real time: a render started from a
// stopped transport plays from where a real-time start would, at the host's tempo; a stop ends
// the sounding note where the stop falls and rewinds; the next start plays from the beginning.
TEST_F(TessaroMainOffline, FollowsTheHostsStartStopAndTempo)
{
    load(quarters_and_chords(8));
    constexpr juce::int64 start = 29 * preparedBlockSize;
    constexpr juce::int64 stop = start + 118 * preparedBlockSize; // inside the second note
    constexpr juce::int64 restart = 250 * preparedBlockSize;
    constexpr juce::int64 quarterAt60 = 48000;
    const auto recording = host.process(restart + 4 * preparedBlockSize, [=](juce::int64 blockStart) {
        const auto playing = (blockStart >= start && blockStart < stop) || blockStart >= restart;
        return std::optional<TransportState>(TransportState{playing, 60.0, true, blockStart});
    });

    // Where a note falls exactly on a sample, the rounding of its time decides which side of
    // it the note goes: within a sample.
    struct Expected
    {
        juce::int64 sample;
        int pitch;
        bool on;
    };
    const std::vector<Expected> expected{
        {start + 1, firstFixturePitch, true},
        {start + quarterAt60 / 2 - 1, firstFixturePitch, false},
        {start + quarterAt60 + 1, firstFixturePitch + 1, true},
        {stop, firstFixturePitch + 1, false},
        {restart + 1, firstFixturePitch, true},
    };
    ASSERT_EQ(recording.midi.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const auto& [sample, message] = recording.midi[i];
        EXPECT_NEAR(static_cast<double>(sample), static_cast<double>(expected[i].sample), 1.0) << "event " << i;
        EXPECT_EQ(message.getNoteNumber(), expected[i].pitch) << "event " << i;
        EXPECT_EQ(message.isNoteOn(), expected[i].on) << "event " << i;
    }
}

struct RenderCase
{
    const char* name;
    Pacing pacing;
    std::vector<int> blockLengths;
    int numQuarters;

    friend std::ostream& operator<<(std::ostream& out, const RenderCase& c) { return out << c.name; }
};

class TessaroMainOfflineRender : public TessaroMainOffline, public ::testing::WithParamInterface<RenderCase>
{
};

// However fast or slowly the host renders, and in whatever blocks, every note lands on its
// sample: the direct MIDI output's note-ons a sample after their exact place and note-offs a
// sample before it, and each piano chord starts where its notes do, once, as loud as the first.
TEST_P(TessaroMainOfflineRender, PlacesEveryNoteOnItsSample)
{
    const auto& param = GetParam();
    load(quarters_and_chords(param.numQuarters));
    // Up to just before the song would start over.
    const auto length = param.numQuarters * quarterSamples - quarterSamples / 4;
    const auto recording = host.process(length, playing_from_the_start(), param.pacing, param.blockLengths);

    const auto ons = samples_where(recording, true);
    const auto offs = samples_where(recording, false);
    ASSERT_EQ(ons.size(), static_cast<std::size_t>(param.numQuarters));
    ASSERT_EQ(offs.size(), static_cast<std::size_t>(param.numQuarters));
    for (std::size_t i = 0; i < ons.size(); ++i)
    {
        const auto due = static_cast<juce::int64>(i) * quarterSamples;
        EXPECT_NEAR(static_cast<double>(ons[i]), static_cast<double>(due + 1), 1.0) << "note-on " << i;
        EXPECT_NEAR(static_cast<double>(offs[i]), static_cast<double>(due + quarterSamples / 2 - 1), 1.0)
            << "note-off " << i;
        EXPECT_EQ(recording.midi[2 * i].message.getNoteNumber(), firstFixturePitch + static_cast<int>(i));
    }

    // Each chord as loud as the first, and rising at the same sample of its bar: the attack's
    // first sample above a third of the peak, which the chord before has long fallen below.
    const auto left = left_of(recording);
    const auto bar = static_cast<std::size_t>(chordSamples);
    const auto firstPeak = peak_of(left.subspan(0, bar));
    ASSERT_GT(firstPeak, 0.01f);
    const auto firstRise = onset(left.subspan(0, bar), firstPeak / 3.0f);
    ASSERT_TRUE(firstRise.has_value());
    EXPECT_LT(*firstRise, 2400);
    for (auto from = bar; from < left.size(); from += bar)
    {
        const auto stretch = left.subspan(from, std::min(bar, left.size() - from));
        EXPECT_NEAR(peak_of(stretch), firstPeak, 0.05f * firstPeak) << "bar at " << from;
        const auto rise = onset(stretch, firstPeak / 3.0f);
        ASSERT_TRUE(rise.has_value()) << "bar at " << from;
        EXPECT_NEAR(*rise, *firstRise, 1) << "bar at " << from;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Renders, TessaroMainOfflineRender,
    ::testing::Values(RenderCase{"asFastAsPossible", Pacing::asFastAsPossible, {preparedBlockSize}, 16},
                      RenderCase{"atHalfRealTimeSpeed", Pacing::halfRealTime, {preparedBlockSize}, 4},
                      RenderCase{"inOddBlocks", Pacing::asFastAsPossible, {441}, 8},
                      RenderCase{"inChangingBlocks", Pacing::asFastAsPossible, {512, 17, 333, 1, 96, 500}, 8}),
    [](const auto& info) { return std::string{info.param.name}; });

struct PreRollCase
{
    const char* name;
    // The blocks of the pre-roll, before the one where the host's timeline starts.
    std::vector<int> blockLengths;

    friend std::ostream& operator<<(std::ostream& out, const PreRollCase& c) { return out << c.name; }
};

class TessaroMainOfflinePreRoll : public TessaroMainOffline, public ::testing::WithParamInterface<PreRollCase>
{
};

// A host may pre-roll an export before its timeline starts, as Ardour does by its latency: it
// says that it plays, for blocks at the start position whose output it throws away. The song
// starts with the last of them, on the host's timeline: every note on its sample, and the first
// chord rising as the next one does, nothing of what the pre-roll struck sounding on.
TEST_P(TessaroMainOfflinePreRoll, StartsTheSongOnTheHostsTimeline)
{
    constexpr int numQuarters = 8;
    constexpr int hostBlockSize = 1024;
    load(quarters_and_chords(numQuarters));
    host.prepare(sampleRate, hostBlockSize);
    const auto& blocks = GetParam().blockLengths;
    const auto atTheStart = [](juce::int64) {
        return std::optional<TransportState>(TransportState{true, songBpm, true, 0});
    };
    const auto preRoll = host.process(std::accumulate(blocks.begin(), blocks.end(), juce::int64{0}), atTheStart,
                                      Pacing::asFastAsPossible, blocks);
    const auto length = numQuarters * quarterSamples - quarterSamples / 4;
    const auto recording = host.process(length, playing_from_the_start());
    const auto end = host.process(hostBlockSize, test_host::steady_transport(false, songBpm));

    const auto ons = samples_where(recording, true);
    ASSERT_EQ(ons.size(), static_cast<std::size_t>(numQuarters));
    for (std::size_t i = 0; i < ons.size(); ++i)
        EXPECT_NEAR(static_cast<double>(ons[i]), static_cast<double>(static_cast<juce::int64>(i) * quarterSamples + 1),
                    1.0)
            << "note-on " << i;
    auto all = messages_of(preRoll);
    for (const auto* part : {&recording, &end})
        for (const auto& timed : part->midi)
            all.push_back(timed.message);
    EXPECT_EQ(orbelane::testing::hanging_notes(all), "");

    const auto left = left_of(recording);
    const auto bar = static_cast<std::size_t>(chordSamples);
    const auto first = left.subspan(0, bar);
    const auto second = left.subspan(bar, bar);
    const auto peak = peak_of(second);
    ASSERT_GT(peak, 0.01f);
    EXPECT_NEAR(peak_of(first), peak, 0.05f * peak);
    // The attack's first trace, and where it grows loud.
    for (const auto level : {peak / 100.0f, peak / 3.0f})
    {
        const auto firstRise = onset(first, level);
        const auto secondRise = onset(second, level);
        ASSERT_TRUE(firstRise.has_value() && secondRise.has_value());
        EXPECT_NEAR(*firstRise, *secondRise, 1) << "level " << level;
    }
}

INSTANTIATE_TEST_SUITE_P(PreRolls, TessaroMainOfflinePreRoll,
                         ::testing::Values(PreRollCase{"inOneBlock", {768}},
                                           PreRollCase{"inSeveralBlocks", {512, 256}}),
                         [](const auto& info) { return std::string{info.param.name}; });

// A host whose position stands still while it plays is not pre-rolling for ever: after a
// second the song plays on from its start, each note once.
TEST_F(TessaroMainOffline, PlaysForAHostWhosePositionStandsStill)
{
    load(quarters_and_chords(8));
    const auto standingStill = [](juce::int64) {
        return std::optional<TransportState>(TransportState{true, songBpm, true, 0});
    };
    const auto recording = host.process(2 * 48000, standingStill);
    const auto stop = host.process(preparedBlockSize, test_host::steady_transport(false, songBpm));

    std::vector<juce::int64> afterASecond;
    for (const auto sample : samples_where(recording, true))
        if (sample >= 48000 - preparedBlockSize)
            afterASecond.push_back(sample);
    // The last restart falls on the block that starts within a block of the second.
    ASSERT_EQ(afterASecond.size(), 3u) << ::testing::PrintToString(afterASecond);
    EXPECT_LE(afterASecond[0], 48000 + preparedBlockSize);
    for (std::size_t i = 1; i < afterASecond.size(); ++i)
        EXPECT_NEAR(static_cast<double>(afterASecond[i] - afterASecond[i - 1]), static_cast<double>(quarterSamples), 1.0);
    auto all = messages_of(recording);
    for (const auto& timed : stop.midi)
        all.push_back(timed.message);
    EXPECT_EQ(orbelane::testing::hanging_notes(all), "");
}

// Hosts render offline around an export and go back to real time after it. What sounded at
// the end of the render ends, nothing of it comes again, and the song plays on in real time
// from where the render left it.
TEST_F(TessaroMainOffline, BackInRealTimeLeavesNoKeyOnAndPlaysOn)
{
    load(quarters_and_chords(16));
    // Ends while the seventh quarter note (at 3 s) sounds.
    const auto offline = host.process(3 * 48000 + 2400, playing_from_the_start());
    ASSERT_EQ(samples_where(offline, true).size(), 7u);

    host.setNonRealtime(false);
    const auto realTime = host.process(38400, playing_from_the_start(), Pacing::realTime);
    const auto stopped = host.process(preparedBlockSize, test_host::steady_transport(false, songBpm));

    auto all = messages_of(offline);
    for (const auto* part : {&realTime, &stopped})
        for (const auto& timed : part->midi)
            all.push_back(timed.message);
    EXPECT_EQ(orbelane::testing::hanging_notes(all), "");

    // The sounding note ends at once; the next one of the song follows, on time.
    ASSERT_FALSE(realTime.midi.empty());
    EXPECT_TRUE(realTime.midi.front().message.isNoteOff());
    EXPECT_EQ(realTime.midi.front().message.getNoteNumber(), firstFixturePitch + 6);
    EXPECT_LT(realTime.midi.front().sample, preparedBlockSize);
    std::vector<int> realTimeOns;
    for (const auto& [sample, message] : realTime.midi)
        if (message.isNoteOn())
            realTimeOns.push_back(message.getNoteNumber());
    // Nothing of the render comes again; a loaded machine that calls the blocks late may let
    // the note after the next one in too.
    ASSERT_FALSE(realTimeOns.empty());
    EXPECT_EQ(realTimeOns.front(), firstFixturePitch + 7);
    for (const auto pitch : realTimeOns)
        EXPECT_GT(pitch, firstFixturePitch + 6);
    const auto nextOn = std::find_if(realTime.midi.begin(), realTime.midi.end(),
                                     [](const auto& timed) { return timed.message.isNoteOn(); });
    // Due half a second into the song after the render's end (at 3.05 s), a timer period late at
    // most: the real-time player takes the song up from where it stands, due now.
    const auto sinceSwitch = realTime.clockSpanOf(nextOn->sample) - realTime.clockSpanOf(0);
    EXPECT_TRUE(test_host::lies_in(450.0, sinceSwitch.widenedBy(latePeriodToleranceMs)));
}
} // namespace
} // namespace orbelane::music
