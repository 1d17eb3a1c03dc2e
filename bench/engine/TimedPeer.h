/*
 * Connects to a local port, sends one framed identify message, then on a background thread reads
 * length-prefixed frames and stamps the steady-clock time each payload has fully arrived. Stamps
 * go into a ring of 65536 slots, and a count is published with release ordering so that a caller
 * seeing count n through received() can read receipt(n - 1). Call identify before startReceiving;
 * the destructor closes the socket so the blocking read fails and the thread can be joined.
 */
#pragma once

#include "engine/link/Frame.h"
#include "engine/link/LinkMessage.h"
#include "engine/link/LinkPayloads.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace orbelane::music::track_plugins
{
// A Track plugin stand-in that stamps each frame when its last byte has arrived.
class TimedPeer
{
public:
    using Clock = std::chrono::steady_clock;
    // Stamp i shares a slot with stamp i + 65536, so older stamps are overwritten.
    static constexpr std::size_t capacity = 1 << 16;

    explicit TimedPeer(int port) : receipts(capacity) { socket.connect("127.0.0.1", port, 1000); }

    ~TimedPeer()
    {
        socket.close();
        if (receiver.joinable())
            receiver.join();
    }

    void identify(const std::string& id)
    {
        const auto frame = make_frame(encode(identify_message(id)));
        socket.write(frame.getData(), static_cast<int>(frame.getSize()));
    }

    void startReceiving()
    {
        receiver = std::thread([this] {
            std::uint8_t header[frameHeaderSize];
            std::vector<char> payload;
            while (socket.read(header, frameHeaderSize, true) == frameHeaderSize)
            {
                // The payload length is the little-endian 32-bit value at header offset 4.
                payload.resize(juce::ByteOrder::littleEndianInt(header + 4));
                if (socket.read(payload.data(), static_cast<int>(payload.size()), true) != static_cast<int>(payload.size()))
                    return;
                // Only the receiver thread writes count, so a relaxed load suffices; the release
                // store publishes the stamp written before it.
                const auto at = count.load(std::memory_order_relaxed);
                receipts[at % capacity] = Clock::now();
                count.store(at + 1, std::memory_order_release);
            }
        });
    }

    std::size_t received() const { return count.load(std::memory_order_acquire); }
    Clock::time_point receipt(std::size_t index) const { return receipts[index % capacity]; }

    void waitUntilReceived(std::size_t frames) const
    {
        // Busy-waits with no timeout, so it never returns if fewer frames arrive.
        while (received() < frames)
        {
        }
    }

private:
    juce::StreamingSocket socket;
    std::thread receiver;
    std::vector<Clock::time_point> receipts;
    std::atomic<std::size_t> count{0};
};
} // namespace orbelane::music::track_plugins
