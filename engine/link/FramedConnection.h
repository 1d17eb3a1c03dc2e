#pragma once

#include "engine/link/LinkSocket.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>

namespace orbelane::music::track_plugins
{
// One TCP connection of the Track link. Its own thread reads the frames that come in and
// writes the frames that senders queue, so that no sender ever waits for the peer. Stands in
// for juce::InterprocessConnection, whose reader ends its thread silently on a bad frame and
// leaves a dead connection behind: here a wrong magic, an oversized length, a frame that stalls,
// a peer that leaves too much unread or a broken socket close the connection and report it
// lost.
//
// A derived class must call disconnect() in its destructor, before its callbacks go away.
class FramedConnection
{
public:
    using Clock = std::chrono::steady_clock;

    // A frame that has begun must be whole within this; a peer that stalls inside a frame is
    // dropped.
    static constexpr int frameTimeLimitMs = 2000;
    // Bytes waiting for a peer to read them; a peer that leaves more unread is dropped.
    static constexpr std::size_t maxQueuedBytes = 1u << 20;

    FramedConnection();
    virtual ~FramedConnection();

    FramedConnection(const FramedConnection&) = delete;
    FramedConnection& operator=(const FramedConnection&) = delete;

    // Connects to 127.0.0.1 and, on success, calls connectionMade on this thread before the
    // connection's thread starts.
    bool connectToLoopback(int port, int timeoutMs);
    // Takes over a connected socket; connectionMade runs on this thread before the
    // connection's thread starts.
    void initialiseWithSocket(LinkSocket socket);
    // Closes the socket and waits for the connection thread to end; connectionLost is not
    // called and frames still queued are dropped. Not to be called from the connection's own
    // callbacks.
    void disconnect();

    bool isConnected() const noexcept;
    // True once the other end has closed or broken the connection, even before the
    // connection thread has noticed.
    bool peerHasHungUp() const;

    // Queues payload as one frame for the connection's thread to write; never waits for the
    // peer. False when the connection is closed, or when the peer has left so much unread that
    // the frame does not fit, which ends the connection.
    bool sendMessage(std::string_view payload);

protected:
    virtual void connectionMade() = 0;
    // On the connection thread, in the order the frames arrived; empty frames are skipped.
    virtual void messageReceived(const juce::MemoryBlock& payload) = 0;
    // On the connection thread, when the peer closed, the socket broke, a bad or stalled frame
    // came, the peer left too much unread or the deadline passed.
    virtual void connectionLost() = 0;

    // The connection ends as lost at `deadline` unless cancelDeadline comes first. Any thread.
    void endAt(Clock::time_point deadline);
    void cancelDeadline();

private:
    class ConnectionThread;
    struct IncomingFrame;

    void start(LinkSocket newSocket);
    void serveUntilClosed();
    bool serveOnce();
    int msUntilNextDeadline(Clock::time_point now) const;
    bool deadlinePassed(Clock::time_point now) const;
    bool readAvailable();
    bool completeFrame();
    bool writeQueued();
    void wake() const;
    void emptyWakeCounter() const;

    std::unique_ptr<ConnectionThread> thread;
    std::unique_ptr<IncomingFrame> incoming;
    LinkSocket socket;
    // An event counter that tells the connection's thread there is something to write or to stop.
    int wakeHandle = -1;
    // The socket's handle, read by other threads to see a hung-up peer.
    std::atomic<int> handle{-1};
    std::atomic<bool> connected{false};
    std::atomic<Clock::rep> deadlineTicks;

    // Frames queued by senders, guarded by queueLock.
    std::mutex queueLock;
    std::deque<juce::MemoryBlock> queued;
    std::size_t queuedBytes = 0;
    bool accepting = false;
    bool overflowed = false;

    // Taken from the queue by the connection's thread alone.
    std::deque<juce::MemoryBlock> writing;
    std::size_t writtenOfFirst = 0;
};
} // namespace orbelane::music::track_plugins
