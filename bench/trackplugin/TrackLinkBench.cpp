// The Track plugin's side of the link, measured in one process with the real server.
//
// BM_ReconnectAfterMainReturns: Tessaro Main (its link server) goes away and comes back at a
//   different moment of the client's 500 ms retry cycle each time; the time from the server
//   listening again to the Track plugin being identified there. Counters in ms.
//
// BM_OnsetErrorFromMainSend: the server sends "note_on" as Tessaro Main's player does, every
//   17 ms a few notes due up to one period ahead; a Track processor receives them and a
//   real-time paced callback (48 kHz, 256-sample blocks, real-time priority when the system
//   grants it) plays them out. The error is the time the note's sample stands for minus the
//   note's time stamp; callback_late is how late the callback itself ran, and
//   onset_error_on_time counts only the notes of callbacks less than 0.5 ms late: the link's
//   own share on a loaded machine. Counters in ms.

#include "engine/link/Connections.h"
#include "engine/link/LinkPayloads.h"
#include "platform/Clock.h"
#include "trackplugin/TessaroConnection.h"
#include "trackplugin/TessaroTrackAudioProcessor.h"

#include "bench/support/Percentile.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace orbelane::music::track_plugins
{
namespace
{
using SteadyClock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr double blockMs = blockSize / sampleRate * 1000.0;
constexpr double playerPeriodMs = 17.0;
constexpr int notesPerPeriod = 4;

void pump_messages_until(const std::function<bool()>& condition)
{
    while (!condition())
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
}

void pump_messages_for(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

using orbelane::bench::percentile;

std::vector<double> magnitudes_of(const std::vector<double>& values)
{
    std::vector<double> magnitudes;
    for (const auto value : values)
        magnitudes.push_back(std::abs(value));
    return magnitudes;
}

void report(benchmark::State& state, const std::string& prefix, const std::vector<double>& values)
{
    if (values.empty())
        return;
    state.counters[prefix + "_p50"] = percentile(values, 0.50);
    state.counters[prefix + "_p99"] = percentile(values, 0.99);
    state.counters[prefix + "_max"] = *std::max_element(values.begin(), values.end());
}

void BM_ReconnectAfterMainReturns(benchmark::State& state)
{
    auto server = std::make_unique<Connections>(0);
    const int port = server->port();
    TessaroConnection client(port);
    client.startConnecting();
    pump_messages_until([&] { return !server->connectedInstances().empty(); });

    std::vector<double> reconnectMs;
    int round = 0;
    for (auto _ : state)
    {
        server.reset();
        // A different phase of the retry cycle each round.
        pump_messages_for(600 + (++round * 137) % 500);
        server = std::make_unique<Connections>(port);
        const auto listening = SteadyClock::now();
        pump_messages_until([&] { return !server->connectedInstances().empty(); });
        const std::chrono::duration<double> took = SteadyClock::now() - listening;
        state.SetIterationTime(took.count());
        reconnectMs.push_back(took.count() * 1000.0);
    }
    report(state, "reconnect_ms", reconnectMs);
}

BENCHMARK(BM_ReconnectAfterMainReturns)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The time stamp of the last note sent at each pitch; the pitch tells which note came out.
using StampsByPitch = std::array<std::atomic<double>, 128>;

void send_like_the_player(Connections& server, const std::string& id, StampsByPitch& stamps,
                          const std::atomic<bool>& running)
{
    int pitch = 0;
    auto next = SteadyClock::now();
    while (running)
    {
        const auto now = platform::now_ms();
        for (int i = 0; i < notesPerPeriod; ++i, pitch = (pitch + 1) % 128)
        {
            const double due = now + i * playerPeriodMs / notesPerPeriod;
            stamps[static_cast<size_t>(pitch)] = due;
            server.sendTo(id, note_on_message({static_cast<std::int16_t>(pitch), 100, due}));
        }
        next += std::chrono::microseconds(static_cast<int>(playerPeriodMs * 1000.0));
        std::this_thread::sleep_until(next);
    }
}

bool try_realtime_priority()
{
    sched_param parameter{};
    parameter.sched_priority = sched_get_priority_max(SCHED_FIFO) - 1;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) == 0;
}

constexpr double onTimeMs = 0.5;

struct PacedRun
{
    std::vector<double> errorsMs;
    std::vector<double> onTimeErrorsMs;
    std::vector<double> callbackLateMs;
    bool realtime = false;
};

// Runs the paced callback for the given time, as a host's audio thread does, and measures every
// note-on it plays.
PacedRun play_paced(TessaroTrackAudioProcessor& track, const StampsByPitch& stamps, double seconds)
{
    PacedRun run;
    run.realtime = try_realtime_priority();
    juce::AudioBuffer<float> audio(2, blockSize);
    juce::MidiBuffer midi;
    const auto blocks = static_cast<int>(seconds * 1000.0 / blockMs);
    const auto start = SteadyClock::now();
    double lateMs = 0.0;
    for (int block = 1; block <= blocks; ++block)
    {
        midi.clear();
        const double blockEnd = platform::now_ms();
        track.processBlock(audio, midi);
        for (const auto event : midi)
        {
            const double placedAt = blockEnd - blockMs + event.samplePosition * 1000.0 / sampleRate;
            const double error = placedAt - stamps[static_cast<size_t>(event.getMessage().getNoteNumber())];
            run.errorsMs.push_back(error);
            if (lateMs < onTimeMs)
                run.onTimeErrorsMs.push_back(error);
        }
        const auto deadline = start + std::chrono::microseconds(static_cast<long>(block * blockMs * 1000.0));
        std::this_thread::sleep_until(deadline);
        lateMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - deadline).count();
        run.callbackLateMs.push_back(lateMs);
    }
    return run;
}

void BM_OnsetErrorFromMainSend(benchmark::State& state)
{
    Connections server(0);
    TessaroTrackAudioProcessor::LinkSettings settings;
    settings.port = server.port();
    settings.firstAttemptDelayMs = 0;
    TessaroTrackAudioProcessor track(settings);
    track.setRateAndBufferSizeDetails(sampleRate, blockSize);
    track.prepareToPlay(sampleRate, blockSize);
    pump_messages_until([&] { return !server.connectedInstances().empty(); });
    const auto id = track.connection().instanceIdText();

    PacedRun run;
    for (auto _ : state)
    {
        StampsByPitch stamps{};
        std::atomic<bool> running = true;
        std::thread player([&] { send_like_the_player(server, id, stamps, running); });
        std::thread audio([&] { run = play_paced(track, stamps, 20.0); });
        audio.join();
        running = false;
        player.join();
    }
    state.counters["notes"] = static_cast<double>(run.errorsMs.size());
    state.counters["realtime_priority"] = run.realtime ? 1.0 : 0.0;
    report(state, "onset_error_ms", magnitudes_of(run.errorsMs));
    report(state, "onset_error_on_time_ms", magnitudes_of(run.onTimeErrorsMs));
    report(state, "callback_late_ms", run.callbackLateMs);
}

BENCHMARK(BM_OnsetErrorFromMainSend)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
} // namespace orbelane::music::track_plugins

// The link client posts its attempts to the message thread: the benchmarks' thread is it.
int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
