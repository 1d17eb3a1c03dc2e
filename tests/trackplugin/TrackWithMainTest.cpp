#include "tests/engine/link/LinkTestSupport.h"
#include "tests/host/PluginHost.h"
#include "tests/support/HangingNotes.h"
#include "tests/trackplugin/MainInTheHost.h"
#include "tests/trackplugin/MainSongs.h"
#include "tests/trackplugin/PairedRun.h"
#include "tests/trackplugin/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <span>
#include <string>
#include <utility>

namespace orbelane::music::track_plugins
{
namespace
{
using orbelane::testing::hanging_notes;
using test_host::PluginHost;
using testing::bundle_of;
using testing::pump_for;
using testing::pump_until;
using testing::settleMs;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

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
class TrackWithMainTest : public testing::MainInTheHost
{
protected:
    void loadTrack(const std::optional<juce::Uuid>& restoredId = std::nullopt)
    {
        track = std::make_unique<PluginHost>(bundle_of(TRACK_PLUGIN_FILE));
        if (restoredId)
            track->setPluginState(state_of(*restoredId));
    }

    Song mainSong() { return testing::song_in_main_state(main->pluginState()); }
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

std::vector<juce::MidiMessage> messages_of(const std::vector<testing::TimedMidiEvent>& events)
{
    std::vector<juce::MidiMessage> messages;
    for (const auto& event : events)
        messages.push_back(event.message);
    return messages;
}

// By channel and key, the notes that an instrument behind the output cannot play as written: a
// note-on while the key still sounds, whose note-off then ends the new note, and a note cut to a
// sample or two. A host that stalls puts what it owes at the start of its next block, a note-on
// and its note-off at one sample, and drops note-ons that came too late: neither is a fault here.
std::string faults_of_repeated_notes(const std::vector<testing::TimedMidiEvent>& events)
{
    constexpr double cutToASampleMs = 2.5 * 1000.0 / sampleRate;
    std::map<std::pair<int, int>, double> soundingSince;
    std::string faults;
    for (const auto& event : events)
    {
        const auto& message = event.message;
        const std::pair key{message.getChannel(), message.getNoteNumber()};
        const auto at = " channel " + std::to_string(key.first) + " key " + std::to_string(key.second) + " at "
                        + std::to_string(event.atMs) + " ms;";
        const auto sounding = soundingSince.find(key);
        if (message.isNoteOn())
        {
            if (sounding != soundingSince.end())
                faults += " struck again while sounding:" + at;
            soundingSince[key] = event.atMs;
        }
        else if (message.isNoteOff() && sounding != soundingSince.end())
        {
            if (const auto length = event.atMs - sounding->second; length > 0.0 && length < cutToASampleMs)
                faults += " cut to a sample:" + at;
            soundingSince.erase(sounding);
        }
    }
    return faults;
}

double rms_between(const std::vector<float>& signal, double fromSeconds, double toSeconds)
{
    const auto from = std::min(signal.size(), static_cast<std::size_t>(fromSeconds * sampleRate));
    const auto to = std::min(signal.size(), static_cast<std::size_t>(toSeconds * sampleRate));
    if (to <= from)
        return 0.0;
    const auto part = std::span(signal).subspan(from, to - from);
    const auto sum = std::accumulate(part.begin(), part.end(), 0.0, [](double total, float sample) {
        return total + static_cast<double>(sample) * sample;
    });
    return std::sqrt(sum / static_cast<double>(part.size()));
}

// On each output: 8 keys struck every 16th note; 48 more every 32nd note from 5 s to 11 s,
// which fill every queue while the host stalls and play on after it; long notes of two whole
// notes, one every half note. On the MIDI outputs they lie high above the others, so that every
// note-on there has a note-off of its own; on the piano they hold keys that are struck again.
Song stalling_song(const std::string& trackId)
{
    auto song = testing::one_section_song();
    auto& section = song.sections[0];
    section.length = durations::whole_note * 8;
    const auto strike = [](std::vector<Note>& notes, MusicalTime from, MusicalTime to, MusicalTime step,
                           int firstPitch, int numPitches) {
        for (auto at = from; at < to; at += step)
            for (auto pitch = firstPitch; pitch < firstPitch + numPitches; ++pitch)
                notes.push_back({at, step / 2, pitch, 0.5f});
    };
    for (const auto& instrument : {trackId, std::string("direct_midi_out"), std::string("built_in_grand_piano")})
    {
        Track struck;
        struck.name = "Struck";
        struck.settings.instrument = instrument;
        Track held;
        held.name = "Held";
        held.settings.instrument = instrument;
        auto& clips = std::get<Clips>(section.children).clipByTrack;
        auto& notes = clips[struck.id];
        strike(notes, 0, section.length, durations::sixteenth_note, 60, 8);
        strike(notes, durations::whole_note * 5 / 2, durations::whole_note * 11 / 2, durations::thirty_second_note,
               10, 48);
        std::sort(notes.begin(), notes.end());
        const auto onPiano = instrument == "built_in_grand_piano";
        for (MusicalTime at = 0; at < section.length; at += durations::half_note)
        {
            const auto index = static_cast<int>((at / durations::half_note).ticks());
            clips[held.id].push_back(
                {at, durations::whole_note * 2, onPiano ? 60 + index % 4 : 100 + index % 8, 0.5f});
        }
        song.tracks.push_back(std::move(struck));
        song.tracks.push_back(std::move(held));
    }
    return song;
}

// A host whose audio stalls while its transport plays (an overloaded machine, a stalled sound
// server): four short stalls, then one long enough for every queue to fill while long notes
// still sound, whose note-offs come after that. After the stop nothing may sound on.
TEST_F(TrackWithMainTest, AfterAStalledHostStopsNothingTheSongStartedSoundsOn)
{
    const juce::Uuid trackId;
    main->setPluginState(testing::main_state_with(stalling_song(trackId.toString().toStdString())));
    loadTrack(trackId);
    pump_for(settleMs);
    main->prepare(sampleRate, blockSize);
    track->prepare(sampleRate, blockSize);

    const auto at = [](double seconds) { return static_cast<juce::int64>(seconds * sampleRate); };
    const auto within = [](juce::int64 blockStart, juce::int64 sample) {
        return sample >= blockStart && sample < blockStart + blockSize;
    };
    constexpr double stopAt = 4.9;
    testing::HostScript host;
    host.transport = [&](juce::int64 blockStart) {
        return std::optional<test_host::TransportState>(
            test_host::TransportState{blockStart < at(stopAt), 120.0, true, blockStart});
    };
    host.stallMsBefore = [&](juce::int64 blockStart) {
        // Each starts 25 ms into a 16th note, while the struck notes sound.
        for (const auto seconds : {0.525, 0.875, 1.225, 1.575})
            if (within(blockStart, at(seconds)))
                return 400.0;
        return within(blockStart, at(3.4)) ? 5000.0 : 0.0;
    };
    const auto recording = testing::run_together(main->plugin(), track->plugin(), 7.4, sampleRate, blockSize, host);

    EXPECT_EQ(hanging_notes(messages_of(recording.main)), "");
    EXPECT_EQ(hanging_notes(messages_of(recording.track)), "");
    const auto playing = rms_between(recording.mainLeft, 3.9, stopAt);
    const auto stopped = rms_between(recording.mainLeft, stopAt + 1.5, stopAt + 2.5);
    EXPECT_GT(playing, 0.01);
    EXPECT_LT(stopped, 0.01 * playing) << "playing " << playing << ", stopped " << stopped;
}

// Thirty-second notes without a gap on 96 keys of each MIDI output, each key three ticks later
// than the one below it: wherever one of Main's timer periods ends, a note of some key often
// ends and the next one starts. On both outputs the note-off comes first, whatever the timer's
// periods.
TEST_F(TrackWithMainTest, RepeatedNotesOfAKeyLeaveEveryOutputWholeAndInOrder)
{
    const juce::Uuid trackId;
    auto song = testing::one_section_song();
    auto& section = song.sections[0];
    section.length = durations::whole_note * 2;
    const auto step = durations::thirty_second_note;
    for (const auto& instrument : {trackId.toString().toStdString(), std::string("direct_midi_out")})
    {
        Track repeated;
        repeated.name = "Repeated";
        repeated.settings.instrument = instrument;
        auto& notes = std::get<Clips>(section.children).clipByTrack[repeated.id];
        for (auto key = 0; key < 96; ++key)
            for (auto at = MusicalTime{3 * key}; at + step <= section.length; at += step)
                notes.push_back({at, step, 20 + key, 0.8f});
        std::sort(notes.begin(), notes.end());
        song.tracks.push_back(std::move(repeated));
    }
    main->setPluginState(testing::main_state_with(song));
    loadTrack(trackId);
    pump_for(settleMs);
    main->prepare(sampleRate, blockSize);
    track->prepare(sampleRate, blockSize);

    testing::HostScript host;
    const auto stopAt = static_cast<juce::int64>(3.0 * sampleRate);
    host.transport = [stopAt](juce::int64 blockStart) {
        return std::optional<test_host::TransportState>(
            test_host::TransportState{blockStart < stopAt, 120.0, true, blockStart});
    };
    const auto recording = testing::run_together(main->plugin(), track->plugin(), 3.5, sampleRate, blockSize, host);

    EXPECT_GT(recording.track.size(), 5000u);
    EXPECT_GT(recording.main.size(), 5000u);
    EXPECT_EQ(hanging_notes(messages_of(recording.main)), "");
    EXPECT_EQ(hanging_notes(messages_of(recording.track)), "");
    EXPECT_EQ(faults_of_repeated_notes(recording.main), "");
    EXPECT_EQ(faults_of_repeated_notes(recording.track), "");
}
} // namespace
} // namespace orbelane::music::track_plugins
