// Tessaro Main and Tessaro Track loaded in one host, as bundles.
//
// BM_OnsetErrorMainToTrack: Main plays a song in which two tracks hold the same sixteenth
//   notes, one played by the Track plugin, one through Main's own MIDI output. One audio
//   thread calls both plugins (48 kHz, 256-sample blocks, real-time paced). Both outputs place
//   the player's time stamps by the same rule, so Main's own output marks where each note
//   belongs; the error is the Track's note-on time minus Main's. callback_late is how late the
//   audio thread itself ran. Counters in ms.
//
// BM_ReconnectToReloadedMain: Main is unloaded and loaded again, at a different moment of the
//   Track plugin's retry cycle each round, with a song that has a free track; the time from
//   loading Main to the song showing the free track taken by the Track plugin (its reconnect,
//   identify, Main's track list and its "assign_track"). Counters in ms.
//
// Both hold the link's port against tests that use it, and wait for it to be free.

#include "model/SongJson.h"
#include "tests/host/PluginHost.h"
#include "tests/support/PortLock.h"
#include "tests/trackplugin/MainSongs.h"
#include "tests/trackplugin/PairedRun.h"

#include "bench/support/Percentile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace orbelane::music::track_plugins
{
namespace
{
using test_host::PluginHost;
using SteadyClock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int connectionSettleMs = 2500;
constexpr int linkPort = 9010;

juce::File bundle_of(const char* moduleFile)
{
    return juce::File(moduleFile).getParentDirectory().getParentDirectory().getParentDirectory();
}

void pump_messages_for(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Another program on the port would take the Track plugin's connections; wait a while for it.
bool link_port_is_free(benchmark::State& state)
{
    for (int tries = 0; tries < 200; ++tries)
    {
        if (orbelane::testing::is_port_free(linkPort))
            return true;
        pump_messages_for(50);
    }
    state.SkipWithError("port 9010 stays in use by another program");
    return false;
}

using orbelane::bench::percentile;

void report(benchmark::State& state, const std::string& prefix, const std::vector<double>& values)
{
    if (values.empty())
        return;
    state.counters[prefix + "_p50"] = percentile(values, 0.50);
    state.counters[prefix + "_p99"] = percentile(values, 0.99);
    state.counters[prefix + "_max"] = *std::max_element(values.begin(), values.end());
}

std::vector<testing::TimedMidiEvent> note_ons(const std::vector<testing::TimedMidiEvent>& events)
{
    std::vector<testing::TimedMidiEvent> ons;
    std::copy_if(events.begin(), events.end(), std::back_inserter(ons),
                 [](const auto& event) { return event.message.isNoteOn(); });
    return ons;
}

// Sixteenths over the whole section, which the player repeats.
Song twin_tracks_song(const std::string& trackPluginId)
{
    auto song = testing::one_section_song();
    constexpr int sixteenths = 64;
    for (const auto& [name, instrument] :
         {std::pair{"Track plugin", trackPluginId}, {"Main's output", std::string("direct_midi_out")}})
    {
        song.tracks.push_back(
            testing::evenly_spaced_track(name, instrument, song.sections[0], 30, sixteenths, durations::sixteenth_note));
    }
    return song;
}

void BM_OnsetErrorMainToTrack(benchmark::State& state)
{
    const orbelane::testing::PortLock portLock{linkPort};
    if (!link_port_is_free(state))
        return;
    PluginHost main(bundle_of(MAIN_PLUGIN_FILE));
    PluginHost track(bundle_of(TRACK_PLUGIN_FILE));
    const juce::Uuid trackId;
    track.setPluginState({trackId.getRawData(), 16});
    main.setPluginState(testing::main_state_with(twin_tracks_song(trackId.toString().toStdString())));
    pump_messages_for(connectionSettleMs);
    main.prepare(sampleRate, blockSize);
    track.prepare(sampleRate, blockSize);

    testing::PairedRecording recording;
    for (auto _ : state)
        recording = testing::run_together(main.plugin(), track.plugin(), 20.0, sampleRate, blockSize);

    const auto fromMain = note_ons(recording.main);
    const auto fromTrack = note_ons(recording.track);
    if (fromTrack.empty() || fromTrack.size() != fromMain.size())
    {
        state.SkipWithError("the Track plugin did not play the notes Main played");
        return;
    }
    std::vector<double> errors;
    for (size_t i = 0; i < fromTrack.size(); ++i)
        if (fromTrack[i].message.getNoteNumber() == fromMain[i].message.getNoteNumber())
            errors.push_back(std::abs(fromTrack[i].atMs - fromMain[i].atMs));
    state.counters["notes"] = static_cast<double>(fromTrack.size());
    state.counters["matched"] = static_cast<double>(errors.size());
    state.counters["realtime_priority"] = recording.realtimePriority ? 1.0 : 0.0;
    report(state, "onset_error_ms", errors);
    report(state, "callback_late_ms", recording.callbackLateMs);
}

BENCHMARK(BM_OnsetErrorMainToTrack)->Iterations(1)->Unit(benchmark::kSecond);

Song song_with_a_free_track()
{
    auto song = testing::one_section_song();
    song.tracks.push_back(testing::evenly_spaced_track("Free", "", song.sections[0], 40, 1, durations::quarter_note));
    return song;
}

bool free_track_taken_by(PluginHost& main, const std::string& id)
{
    return !testing::tracks_played_by(testing::song_in_main_state(main.pluginState()), id).empty();
}

void BM_ReconnectToReloadedMain(benchmark::State& state)
{
    const orbelane::testing::PortLock portLock{linkPort};
    if (!link_port_is_free(state))
        return;
    PluginHost track(bundle_of(TRACK_PLUGIN_FILE));
    const auto id = juce::Uuid(static_cast<const juce::uint8*>(track.pluginState().getData())).toString().toStdString();
    const auto freeSong = testing::main_state_with(song_with_a_free_track());
    auto main = std::make_unique<PluginHost>(bundle_of(MAIN_PLUGIN_FILE));
    main->setPluginState(freeSong);
    pump_messages_for(connectionSettleMs);

    std::vector<double> reconnectMs;
    int round = 0;
    for (auto _ : state)
    {
        main.reset();
        pump_messages_for(600 + (++round * 137) % 500);
        if (!orbelane::testing::is_port_free(linkPort))
        {
            state.SkipWithError("another program took port 9010");
            break;
        }
        const auto loading = SteadyClock::now();
        main = std::make_unique<PluginHost>(bundle_of(MAIN_PLUGIN_FILE));
        main->setPluginState(freeSong);
        while (!free_track_taken_by(*main, id) && SteadyClock::now() - loading < std::chrono::seconds(5))
            pump_messages_for(2);
        const std::chrono::duration<double> took = SteadyClock::now() - loading;
        state.SetIterationTime(took.count());
        reconnectMs.push_back(took.count() * 1000.0);
    }
    report(state, "reconnect_ms", reconnectMs);
}

BENCHMARK(BM_ReconnectToReloadedMain)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
} // namespace
} // namespace orbelane::music::track_plugins

// The plugins' windows and the link's posts need JUCE's message thread: this one.
int main(int argc, char** argv)
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
