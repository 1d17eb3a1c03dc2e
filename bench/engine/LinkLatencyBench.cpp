// Time from a Track link send on the server to the moment a raw peer, blocked in its own
// receiving thread as a Track plugin's connection thread is, holds the whole frame.

#include "engine/link/Connections.h"
#include "engine/link/Frame.h"
#include "engine/link/LinkPayloads.h"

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
using Clock = std::chrono::steady_clock;

// A Track plugin stand-in that stamps each frame when its last byte has arrived.
class TimedPeer
{
public:
    explicit TimedPeer(int port) { socket.connect("127.0.0.1", port, 1000); }

    ~TimedPeer()
    {
        socket.close();
        if (receiver.joinable())
            receiver.join();
    }

    bool identify(const std::string& id)
    {
        const auto frame = make_frame(encode(identify_message(id)));
        return socket.write(frame.getData(), static_cast<int>(frame.getSize())) == static_cast<int>(frame.getSize());
    }

    void startReceiving()
    {
        receiver = std::thread([this] {
            std::uint8_t header[frameHeaderSize];
            std::vector<char> payload;
            while (socket.read(header, frameHeaderSize, true) == frameHeaderSize)
            {
                payload.resize(juce::ByteOrder::littleEndianInt(header + 4));
                if (socket.read(payload.data(), static_cast<int>(payload.size()), true) != static_cast<int>(payload.size()))
                    return;
                received.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
            }
        });
    }

    Clock::time_point waitForFrameAfter(Clock::time_point sent) const
    {
        for (;;)
        {
            const Clock::time_point at{Clock::duration{received.load(std::memory_order_acquire)}};
            if (at >= sent)
                return at;
        }
    }

private:
    juce::StreamingSocket socket;
    std::thread receiver;
    std::atomic<Clock::rep> received{0};
};

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

void BM_ServerSendToPeerReceipt(benchmark::State& state)
{
    Connections connections(0);
    TimedPeer peer(connections.port());
    const std::string id = juce::Uuid().toString().toStdString();
    peer.identify(id);
    while (connections.connectedInstances().empty())
        std::this_thread::yield();
    peer.startReceiving();

    std::vector<double> latenciesUs;
    double timestamp = 1.7e12;
    for (auto _ : state)
    {
        const auto note = note_on_message({60, 100, timestamp += 17.0});
        const auto sent = Clock::now();
        if (!connections.sendTo(id, note))
        {
            state.SkipWithError("send failed");
            break;
        }
        const auto latency = std::chrono::duration<double>(peer.waitForFrameAfter(sent) - sent);
        state.SetIterationTime(latency.count());
        latenciesUs.push_back(latency.count() * 1e6);
    }
    if (latenciesUs.empty())
        return;
    state.counters["p50_us"] = percentile(latenciesUs, 0.50);
    state.counters["p99_us"] = percentile(latenciesUs, 0.99);
    state.counters["max_us"] = *std::max_element(latenciesUs.begin(), latenciesUs.end());
}

BENCHMARK(BM_ServerSendToPeerReceipt)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);
} // namespace
} // namespace orbelane::music::track_plugins
