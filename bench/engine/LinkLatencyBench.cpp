// Time from a Track link send on the server to the moment a raw peer, blocked in its own
// receiving thread as a Track plugin's connection thread is, holds the whole frame.

#include "engine/link/Connections.h"
#include "engine/link/Frame.h"
#include "engine/link/LinkPayloads.h"
#include "bench/engine/TimedPeer.h"

#include "bench/support/Percentile.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace orbelane::music::track_plugins
{
namespace
{
using Clock = TimedPeer::Clock;

using orbelane::bench::percentile;

// Times each send until the peer holds that frame, reporting the interval as the iteration's
// manual time and the p50, p99 and max latencies in microseconds.
void BM_ServerSendToPeerReceipt(benchmark::State& state)
{
    Connections connections(0);
    TimedPeer peer(connections.port());
    const std::string id = juce::Uuid().toString().toStdString();
    peer.identify(id);
    // Waits until the server lists the identified peer, so that the first sendTo has a target.
    while (connections.connectedInstances().empty())
        std::this_thread::yield();
    peer.startReceiving();

    std::vector<double> latenciesUs;
    // Each note's time stamp rises by 17 from the one before.
    double timestamp = 1.7e12;
    std::size_t sentFrames = 0;
    for (auto _ : state)
    {
        const auto note = note_on_message({60, 100, timestamp += 17.0});
        const auto sent = Clock::now();
        if (!connections.sendTo(id, note))
        {
            state.SkipWithError("send failed");
            break;
        }
        // Waiting counts frames from 1, while receipt indexes from 0: the third frame waits on 3
        // and reads receipt(2).
        peer.waitUntilReceived(++sentFrames);
        const auto latency = std::chrono::duration<double>(peer.receipt(sentFrames - 1) - sent);
        state.SetIterationTime(latency.count());
        latenciesUs.push_back(latency.count() * 1e6);
    }
    // Empty when the first send fails, leaving the percentiles nothing to read.
    if (latenciesUs.empty())
        return;
    state.counters["p50_us"] = percentile(latenciesUs, 0.50);
    state.counters["p99_us"] = percentile(latenciesUs, 0.99);
    state.counters["max_us"] = *std::max_element(latenciesUs.begin(), latenciesUs.end());
}

BENCHMARK(BM_ServerSendToPeerReceipt)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);
} // namespace
} // namespace orbelane::music::track_plugins
