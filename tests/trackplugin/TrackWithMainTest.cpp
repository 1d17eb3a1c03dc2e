#include "tests/engine/link/LinkTestSupport.h"
#include "tests/host/PluginHost.h"
#include "tests/support/PortLock.h"
#include "tests/trackplugin/MainSongs.h"
#include "tests/trackplugin/PairedRun.h"
#include "tests/trackplugin/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace orbelane::music::track_plugins
{
namespace
{
using test_host::PluginHost;
using testing::pump_for;
using testing::pump_until;

constexpr int linkPort = 9010;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// A Track plugin connects a second after it is built, plus an attempt; Main answers at once.
constexpr int settleMs = 2500;

juce::File bundle_of(const char* moduleFile)
{
    return juce::File(moduleFile).getParentDirectory().getParentDirectory().getParentDirectory();
}

std::string id_text(const juce::MemoryBlock& state)
{
    return juce::Uuid(static_cast<const juce::uint8*>(state.getData())).toString().toStdString();
}

juce::MemoryBlock state_of(const juce::Uuid& id)
{
    return {id.getRawData(), 16};
}

int white_pixels(const juce::Image& image, int fromRow, int toRow)
{
    int count = 0;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.9f)
                ++count;
    return count;
}

// Tessaro Main and Tessaro Track loaded in one host, talking over the link's port.
class TrackWithMainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testing::wait_until_port_free(linkPort))
            GTEST_SKIP() << "port 9010 stays in use by another program";
        main = std::make_unique<PluginHost>(bundle_of(MAIN_PLUGIN_FILE));
    }

    void loadTrack(const std::optional<juce::Uuid>& restoredId = std::nullopt)
    {
        track = std::make_unique<PluginHost>(bundle_of(TRACK_PLUGIN_FILE));
        if (restoredId)
            track->setPluginState(state_of(*restoredId));
    }

    Song mainSong() { return testing::song_in_main_state(main->pluginState()); }

    const orbelane::testing::PortLock portLock{linkPort};
    std::unique_ptr<PluginHost> main;
    std::unique_ptr<PluginHost> track;
};

TEST_F(TrackWithMainTest, AFreshTrackGetsOneNewTrackInMainAndShowsIt)
{
    loadTrack();
    const auto own = id_text(track->pluginState());

    ASSERT_TRUE(pump_until([&] { return !testing::tracks_played_by(mainSong(), own).empty(); }, 10000));
    pump_for(1000);

    const auto song = mainSong();
    ASSERT_EQ(song.tracks.size(), 1u);
    EXPECT_EQ(song.tracks[0].name, "New Track");
    EXPECT_EQ(song.tracks[0].settings.instrument, own);
    const auto editor = track->snapshotEditor(1000);
    EXPECT_GT(white_pixels(editor, 80, 110), 0) << "the track name";
    EXPECT_EQ(white_pixels(editor, 120, 150), 0) << "no help text";
}

TEST_F(TrackWithMainTest, ARestoredTrackTakesItsTrackBackAndAsksForNothing)
{
    const juce::Uuid saved;
    auto song = testing::one_section_song();
    song.tracks.push_back(testing::evenly_spaced_track("Bass", saved.toString().toStdString(), song.sections[0], 40,
                                                       8, durations::eighth_note));
    main->setPluginState(testing::main_state_with(song));
    const auto before = mainSong();

    loadTrack(saved);
    pump_for(settleMs);

    EXPECT_EQ(mainSong(), before);
    EXPECT_EQ(id_text(track->pluginState()), saved.toString().toStdString());
    const auto editor = track->snapshotEditor(1000);
    EXPECT_GT(white_pixels(editor, 80, 110), 0) << "the track name";
    EXPECT_EQ(white_pixels(editor, 120, 150), 0) << "no help text";
}

TEST_F(TrackWithMainTest, TwoTracksRestoredWithOneIdEndUpWithTwoIds)
{
    const juce::Uuid saved;
    loadTrack(saved);
    auto second = std::make_unique<PluginHost>(bundle_of(TRACK_PLUGIN_FILE));
    second->setPluginState(state_of(saved));

    ASSERT_TRUE(pump_until([&] { return id_text(track->pluginState()) != id_text(second->pluginState()); }, 10000));
    EXPECT_TRUE(id_text(track->pluginState()) == saved.toString().toStdString()
                || id_text(second->pluginState()) == saved.toString().toStdString());
}

std::vector<int> note_on_pitches(const std::vector<testing::TimedMidiEvent>& events)
{
    std::vector<int> pitches;
    for (const auto& event : events)
        if (event.message.isNoteOn())
            pitches.push_back(event.message.getNoteNumber());
    return pitches;
}

// The same notes on a track that Main plays through its own MIDI output mark where the player
// put them: both outputs place the player's time stamps by the same rule.
TEST_F(TrackWithMainTest, PlaysItsTrackOfMainAsMidiWithMainsOwnOutput)
{
    const juce::Uuid trackId;
    auto song = testing::one_section_song();
    for (const auto& [name, instrument] :
         {std::pair{"Bass", trackId.toString().toStdString()}, {"Direct", std::string("direct_midi_out")}})
        song.tracks.push_back(
            testing::evenly_spaced_track(name, instrument, song.sections[0], 40, 10, durations::eighth_note));
    main->setPluginState(testing::main_state_with(song));
    loadTrack(trackId);
    pump_for(settleMs);
    main->prepare(sampleRate, blockSize);
    track->prepare(sampleRate, blockSize);

    const auto recording = testing::run_together(main->plugin(), track->plugin(), 3.0, sampleRate, blockSize);

    const auto played = note_on_pitches(recording.track);
    EXPECT_EQ(played, (std::vector<int>{40, 41, 42, 43, 44, 45, 46, 47, 48, 49}));
    ASSERT_EQ(played, note_on_pitches(recording.main));
    std::vector<testing::TimedMidiEvent> mainOns;
    std::vector<testing::TimedMidiEvent> trackOns;
    for (const auto& event : recording.main)
        if (event.message.isNoteOn())
            mainOns.push_back(event);
    for (const auto& event : recording.track)
        if (event.message.isNoteOn())
            trackOns.push_back(event);
    for (size_t i = 0; i < trackOns.size(); ++i)
        EXPECT_NEAR(trackOns[i].atMs, mainOns[i].atMs, 10.0) << "note " << i;
    for (const auto& event : recording.track)
        EXPECT_EQ(event.message.getChannel(), 1);
}
} // namespace
} // namespace orbelane::music::track_plugins
