#include "engine/link/LinkPayloads.h"
#include "tests/engine/link/LinkTestSupport.h"
#include "tests/host/PluginHost.h"
#include "tests/support/HangingNotes.h"
#include "tests/trackplugin/FakeMain.h"
#include "tests/trackplugin/MainInTheHost.h"
#include "tests/trackplugin/MainSongs.h"
#include "tests/trackplugin/PairedRun.h"
#include "tests/trackplugin/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orbelane::music::track_plugins
{
namespace
{
using test_host::PluginHost;
using orbelane::testing::hanging_notes;
using orbelane::testing::note_ons;
using testing::bundle_of;
using testing::linkPort;
using testing::pump_until;
using testing::settleMs;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Runs blocks of the plugin, one at a time with the message loop in between, until its output
// holds no note that sounds, or gives up after timeoutMs.
bool play_until_no_note_sounds(PluginHost& host, std::vector<juce::MidiMessage>& output, int timeoutMs = 5000)
{
    return pump_until(
        [&] {
            for (const auto& event : host.process(blockSize, test_host::steady_transport(false, 120.0)).midi)
                output.push_back(event.message);
            return hanging_notes(output).empty();
        },
        timeoutMs);
}

void append(std::vector<juce::MidiMessage>& output, const std::vector<testing::TimedMidiEvent>& events)
{
    for (const auto& event : events)
        output.push_back(event.message);
}

// Each way a Track loses what would end its notes: the link to Main drops, the host
// deactivates the plugin, or the host pauses its processing.
struct Ending
{
    std::string name;
    std::function<void(testing::FakeMain& main, PluginHost& track)> end;
};

class TrackEndingItsNotes : public testing::HoldingTheLinkPort<::testing::TestWithParam<Ending>>
{
};

// Main sent three note-ons, the note-offs would follow later: the Track ends the three notes in
// its next block.
TEST_P(TrackEndingItsNotes, EndsEveryNoteItHoldsInItsNextBlock)
{
    testing::FakeMain main(linkPort);
    PluginHost track(bundle_of(TRACK_PLUGIN_FILE));
    ASSERT_TRUE(main.waitFor("identify"));
    track.prepare(sampleRate, blockSize);
    for (const std::int16_t key : {52, 59, 64})
        main.send(note_on_message({key, 100, 0.0}));
    std::vector<juce::MidiMessage> output;
    ASSERT_TRUE(pump_until([&] {
        for (const auto& event : track.process(blockSize, test_host::no_transport()).midi)
            output.push_back(event.message);
        return note_ons(output) == 3;
    }));
    ASSERT_EQ(hanging_notes(output), " channel 1 key 52 ×1 channel 1 key 59 ×1 channel 1 key 64 ×1");

    GetParam().end(main, track);

    EXPECT_TRUE(play_until_no_note_sounds(track, output)) << hanging_notes(output);
    EXPECT_EQ(note_ons(output), 3);
}

INSTANTIATE_TEST_SUITE_P(
    EveryEnd, TrackEndingItsNotes,
    ::testing::Values(Ending{"TheLinkToMainDrops", [](testing::FakeMain& main, PluginHost&) { main.dropConnections(); }},
                      Ending{"TheHostDeactivatesIt",
                             [](testing::FakeMain&, PluginHost& track) { track.prepare(sampleRate, blockSize); }},
                      Ending{"TheHostPausesItsProcessing",
                             [](testing::FakeMain&, PluginHost& track) { track.pauseProcessing(); }}),
    [](const auto& info) { return info.param.name; });

// Tessaro Main and a Tessaro Track in one host, Main playing long notes on the Track and on its
// own MIDI output, and a short note every eighth note on the Track.
class TrackWithMainGoing : public testing::MainInTheHost
{
protected:
    void SetUp() override
    {
        MainInTheHost::SetUp();
        if (IsSkipped())
            return;
        main->setPluginState(testing::main_state_with(song()));
        track = std::make_unique<PluginHost>(bundle_of(TRACK_PLUGIN_FILE));
        track->setPluginState({trackId.getRawData(), 16});
        testing::pump_for(settleMs);
        main->prepare(sampleRate, blockSize);
        track->prepare(sampleRate, blockSize);
    }

    Song song() const
    {
        auto song = testing::one_section_song();
        auto& section = song.sections[0];
        for (const auto& instrument : {trackId.toString().toStdString(), std::string("direct_midi_out")})
        {
            Track held;
            held.name = "Held";
            held.settings.instrument = instrument;
            auto& notes = std::get<Clips>(section.children).clipByTrack[held.id];
            for (const auto key : {52, 59, 64})
                notes.push_back({MusicalTime{0}, section.length, key, 0.8f});
            song.tracks.push_back(std::move(held));
        }
        song.tracks.push_back(testing::evenly_spaced_track("Struck", trackId.toString().toStdString(), section, 72, 16,
                                                           durations::eighth_note));
        return song;
    }

    // Both play for a second while the host's transport plays; the Track holds the three long
    // notes then, and Main's own output too.
    void playASecond()
    {
        const auto recording = testing::run_together(main->plugin(), track->plugin(), 1.0, sampleRate, blockSize);
        append(mainOutput, recording.main);
        append(trackOutput, recording.track);
        ASSERT_EQ(hanging_notes(mainOutput), " channel 1 key 52 ×1 channel 1 key 59 ×1 channel 1 key 64 ×1");
        ASSERT_NE(hanging_notes(trackOutput).find("channel 1 key 52 ×1 channel 1 key 59 ×1 channel 1 key 64 ×1"),
                  std::string::npos)
            << hanging_notes(trackOutput);
    }

    const juce::Uuid trackId;
    std::vector<juce::MidiMessage> mainOutput;
    std::vector<juce::MidiMessage> trackOutput;
};

TEST_F(TrackWithMainGoing, RemovingMainEndsTheNotesItsTrackHolds)
{
    playASecond();

    main.reset();

    EXPECT_TRUE(play_until_no_note_sounds(*track, trackOutput)) << hanging_notes(trackOutput);
}

// Deactivated, Main stops its player: the Track's notes end, it starts no more, and Main's own
// output ends its notes in the first block after Main is activated again.
TEST_F(TrackWithMainGoing, DeactivatingMainEndsTheNotesOfItsTrackAndOfItsOwnOutput)
{
    playASecond();

    main->plugin().releaseResources();

    EXPECT_TRUE(play_until_no_note_sounds(*track, trackOutput)) << hanging_notes(trackOutput);
    const auto noteOnsAtTheEnd = note_ons(trackOutput);
    for (const auto& event :
         track->process(static_cast<juce::int64>(0.3 * sampleRate), test_host::no_transport(), test_host::Pacing::realTime)
             .midi)
        trackOutput.push_back(event.message);
    EXPECT_EQ(note_ons(trackOutput), noteOnsAtTheEnd) << "the Track plays on";
    main->prepare(sampleRate, blockSize);
    EXPECT_TRUE(play_until_no_note_sounds(*main, mainOutput)) << hanging_notes(mainOutput);
}
} // namespace
} // namespace orbelane::music::track_plugins
