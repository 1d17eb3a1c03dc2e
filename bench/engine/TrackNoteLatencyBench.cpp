// Time from the moment the project player emits a note of a track played by a Track plugin
// to the moment that plugin, blocked in its own receiving thread as a Track plugin's
// connection thread is, holds the whole "note_on" or "note_off" frame.

#include "engine/Outputs.h"
#include "engine/ProjectPlayer.h"
#include "engine/link/Frame.h"
#include "engine/link/LinkMessage.h"
#include "engine/link/TrackPluginLink.h"
#include "bench/engine/TimedPeer.h"

#include "bench/support/Percentile.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace orbelane::music::track_plugins
{
namespace
{
using Clock = TimedPeer::Clock;

using orbelane::bench::percentile;

void report(benchmark::State& state, const std::vector<double>& latenciesUs)
{
    if (latenciesUs.empty())
        return;
    state.counters["notes"] = static_cast<double>(latenciesUs.size());
    state.counters["p50_us"] = percentile(latenciesUs, 0.50);
    state.counters["p99_us"] = percentile(latenciesUs, 0.99);
    state.counters["max_us"] = *std::max_element(latenciesUs.begin(), latenciesUs.end());
}

// One track on the plugin's id, a 128th note after a 128th note for the whole song, so that
// nearly every player period emits a note-on and a note-off.
Song dense_song(const std::string& instrument)
{
    constexpr MusicalTime step{ticks_per_whole_note / 128};
    Track track;
    track.settings.instrument = instrument;
    Section section;
    section.length = durations::four_whole_notes * MusicalTime{8};
    std::vector<Note> notes;
    for (MusicalTime at{0}; at < section.length; at = at + step)
        notes.push_back({at, step, 60, 0.8f});
    Clips clips;
    clips.clipByTrack[track.id] = std::move(notes);
    section.children = std::move(clips);
    Song song;
    song.tracks.push_back(std::move(track));
    song.sections.push_back(std::move(section));
    return song;
}

// Tessaro Main's outputs with the Track link, and one identified Track plugin.
struct LinkedPlugin
{
    LinkedPlugin()
    {
        auto owned = std::make_unique<TrackPluginLink>(project, 0);
        link = owned.get();
        outputs = std::make_unique<Outputs>(project, std::move(owned));
        peer = std::make_unique<TimedPeer>(link->connections().port());
        peer->identify(id);
        while (!link->isConnected(id))
            std::this_thread::yield();
        peer->startReceiving();
    }

    Project project;
    TrackPluginLink* link = nullptr;
    std::unique_ptr<Outputs> outputs;
    const std::string id = juce::Uuid().toString().toStdString();
    std::unique_ptr<TimedPeer> peer;
};

// The player's periods as its timer runs them; each emitted note is stamped as the player
// hands it to the outputs.
void BM_PlayerEmitToTrackPluginReceipt(benchmark::State& state)
{
    LinkedPlugin linked;
    linked.project.replaceSong(dense_song(linked.id));
    ProjectPlayer player(linked.project);
    std::vector<Clock::time_point> emits;
    emits.reserve(TimedPeer::capacity);
    player.noteOn = [&](const std::string& instrument, int pitch, float velocity, double timeMs) {
        emits.push_back(Clock::now());
        linked.outputs->noteOn(instrument, pitch, velocity, timeMs);
    };
    player.noteOff = [&](const std::string& instrument, int pitch, double timeMs) {
        emits.push_back(Clock::now());
        linked.outputs->noteOff(instrument, pitch, timeMs);
    };
    player.playing = true;

    std::vector<double> latenciesUs;
    for (auto _ : state)
    {
        const auto first = emits.size();
        const auto start = Clock::now();
        player.advance(17.0);
        linked.peer->waitUntilReceived(emits.size());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        for (auto note = first; note < emits.size(); ++note)
            latenciesUs.push_back(std::chrono::duration<double, std::micro>(linked.peer->receipt(note) - emits[note]).count());
        if (emits.size() + 64 >= TimedPeer::capacity)
            break;
    }
    report(state, latenciesUs);
}

// The outputs alone: the call the player makes for each note, to the plugin's receipt.
void BM_OutputsNoteToTrackPluginReceipt(benchmark::State& state)
{
    LinkedPlugin linked;
    std::vector<double> latenciesUs;
    std::size_t sent = 0;
    double timestamp = 1.7e12;
    for (auto _ : state)
    {
        const auto emitted = Clock::now();
        linked.outputs->noteOn(linked.id, 60, 0.8f, timestamp += 17.0);
        linked.peer->waitUntilReceived(++sent);
        const auto latency = std::chrono::duration<double>(linked.peer->receipt(sent - 1) - emitted);
        state.SetIterationTime(latency.count());
        latenciesUs.push_back(latency.count() * 1e6);
    }
    report(state, latenciesUs);
}

BENCHMARK(BM_PlayerEmitToTrackPluginReceipt)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutputsNoteToTrackPluginReceipt)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);
} // namespace
} // namespace orbelane::music::track_plugins
