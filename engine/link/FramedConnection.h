#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace orbelane::music::track_plugins
{
// One TCP connection of the Track link: frames out (whole, one writer at a time) and frames
// in, read on the connection's own thread. Stands in for juce::InterprocessConnection, whose
// reader ends its thread silently on a bad frame and leaves a dead connection behind: here a
// wrong magic, an oversized length or a short read close the connection and report it lost.
//
// A derived class must call disconnect() in its destructor, before its callbacks go away.
class FramedConnection
{
public:
    FramedConnection();
    virtual ~FramedConnection();

    FramedConnection(const FramedConnection&) = delete;
    FramedConnection& operator=(const FramedConnection&) = delete;

    // Connects and, on success, calls connectionMade on this thread before reading starts.
    bool connectToSocket(const juce::String& hostName, int port, int timeoutMs);
    // Takes over an accepted socket; connectionMade runs on this thread before reading starts.
    void initialiseWithSocket(std::unique_ptr<juce::StreamingSocket> socket);
    // Closes the socket and waits for the connection thread to end; connectionLost is not
    // called. Not to be called from the connection's own callbacks.
    void disconnect();

    bool isConnected() const noexcept;
    // True once the other end has closed or broken the connection, even before the
    // connection thread has noticed.
    bool peerHasHungUp() const;

    static constexpr int sendTimeLimitMs = 250;

    // Writes payload as one frame. False when the connection is closed or the write fails;
    // a write that fails, or that the peer leaves unread for sendTimeLimitMs, ends the
    // connection.
    bool sendMessage(std::string_view payload);

protected:
    virtual void connectionMade() = 0;
    // On the connection thread, in the order the frames arrived; empty frames are skipped.
    virtual void messageReceived(const juce::MemoryBlock& payload) = 0;
    // On the connection thread, when the peer closed, the socket broke or a bad frame came.
    virtual void connectionLost() = 0;

private:
    class ReaderThread;

    void start(std::unique_ptr<juce::StreamingSocket> newSocket);
    void readUntilClosed();
    std::optional<juce::MemoryBlock> readFrame();
    bool readExactly(void* destination, int size);
    void shutdownSocket() const;
    static void limitSendTime(int fd);
    bool writeAll(const juce::MemoryBlock& frame);

    std::unique_ptr<ReaderThread> reader;
    // Guards the socket's lifetime and keeps frames of concurrent senders apart.
    std::mutex writeLock;
    std::unique_ptr<juce::StreamingSocket> socket;
    // The socket's handle, read without writeLock to wake a reader or a blocked writer.
    std::atomic<int> handle{-1};
    std::atomic<bool> connected{false};
};
} // namespace orbelane::music::track_plugins
