#pragma once

#include "engine/link/Frame.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <optional>
#include <string>

namespace orbelane::music::track_plugins::testing
{
// A Track plugin stand-in that speaks the link byte by byte over a plain socket.
class RawPeer
{
public:
    // The connect waits up to 1000 ms and does not throw; a failed connect shows only through
    // isConnected.
    explicit RawPeer(int port) { socket.connect("127.0.0.1", port, 1000); }

    bool isConnected() const { return socket.isConnected(); }
    int handle() const { return socket.getRawSocketHandle(); }
    void close() { socket.close(); }

    bool sendBytes(const void* data, size_t size)
    {
        // MSG_NOSIGNAL turns a send to a closed peer into a failed call instead of SIGPIPE. A
        // partial send also counts as failure.
        return ::send(handle(), data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    }
    bool sendBytes(const std::string& bytes) { return sendBytes(bytes.data(), bytes.size()); }
    bool sendFrame(const std::string& payload)
    {
        const auto frame = make_frame(payload);
        return sendBytes(frame.getData(), frame.getSize());
    }
    bool send(const nlohmann::json& message) { return sendFrame(message.dump()); }

    // The next frame's payload, or nothing when none arrives in time or the link closes.
    std::optional<std::string> receivePayload(int timeoutMs = 5000)
    {
        // One deadline covers both the header and the payload, so a frame that trickles in still
        // gets timeoutMs in total.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::uint8_t header[frameHeaderSize];
        if (!readExactly(header, frameHeaderSize, deadline))
            return std::nullopt;
        // For example, a header whose bytes 4 to 7 are 0x10 0 0 0 announces a 16-byte payload.
        const auto length = juce::ByteOrder::littleEndianInt(header + 4);
        std::string payload(length, '\0');
        if (!readExactly(payload.data(), length, deadline))
            return std::nullopt;
        // Set only once a whole frame has been read, so a timeout leaves the previous header in
        // place.
        lastHeader = std::string(reinterpret_cast<const char*>(header), frameHeaderSize);
        return payload;
    }

    // nlohmann::json::parse throws on a payload that is not valid JSON, rather than returning
    // nullopt.
    std::optional<nlohmann::json> receive(int timeoutMs = 5000)
    {
        if (auto payload = receivePayload(timeoutMs))
            return nlohmann::json::parse(*payload);
        return std::nullopt;
    }

    // Skips frames until the other end closes; false when it stays open that long.
    bool waitUntilClosed(int timeoutMs = 5000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buffer[4096];
        while (waitReadable(deadline))
        {
            const auto received = ::recv(handle(), buffer, sizeof buffer, 0);
            // recv returns 0 on an orderly close and less than 0 on an error; both count as
            // closed. Any data read before that is discarded.
            if (received <= 0)
                return true;
        }
        return false;
    }

    // The eight header bytes of the last frame received.
    std::string lastHeader;

private:
    bool waitReadable(std::chrono::steady_clock::time_point deadline) const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd status{handle(), POLLIN, 0};
        // The time left is truncated to whole milliseconds; once it reaches 0, no poll is made and
        // the wait fails. A hangup also makes poll return more than 0, and the recv that follows
        // then sees the close.
        return left.count() > 0 && ::poll(&status, 1, static_cast<int>(left.count())) > 0;
    }

    // Loops over short reads until `size` bytes have arrived. It fails on the deadline, on close
    // or on error, and may leave some bytes written into `destination`.
    bool readExactly(void* destination, size_t size, std::chrono::steady_clock::time_point deadline)
    {
        auto* bytes = static_cast<char*>(destination);
        while (size > 0)
        {
            if (!waitReadable(deadline))
                return false;
            const auto received = ::recv(handle(), bytes, size, 0);
            if (received <= 0)
                return false;
            bytes += received;
            size -= static_cast<size_t>(received);
        }
        return true;
    }

    juce::StreamingSocket socket;
};
} // namespace orbelane::music::track_plugins::testing
