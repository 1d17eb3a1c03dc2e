#include "engine/link/FramedConnection.h"

#include "engine/link/Frame.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <limits>

namespace orbelane::music::track_plugins
{
namespace
{
constexpr auto noDeadline = std::numeric_limits<FramedConnection::Clock::rep>::max();
// Reads per wake-up, so that a peer that keeps sending cannot keep its frames from going out.
constexpr int readsPerTurn = 16;

int ms_until(FramedConnection::Clock::time_point deadline, FramedConnection::Clock::time_point now)
{
    if (deadline <= now)
        return 0;
    // Rounded up: waking a little late is harmless, waking early only turns the loop once more.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
}
} // namespace

class FramedConnection::ConnectionThread : public juce::Thread
{
public:
    explicit ConnectionThread(FramedConnection& connection)
        : juce::Thread("Track link connection"), owner(connection)
    {
    }

    void run() override { owner.serveUntilClosed(); }

private:
    FramedConnection& owner;
};

// The frame being read: its header, then its payload, and when its first byte came.
struct FramedConnection::IncomingFrame
{
    static constexpr std::size_t headerSize = frameHeaderSize;

    std::uint8_t header[frameHeaderSize] = {};
    std::size_t headerRead = 0;
    juce::MemoryBlock payload;
    std::size_t payloadRead = 0;
    Clock::time_point began;

    bool hasBegun() const { return headerRead > 0; }
    bool headerIsWhole() const { return headerRead == headerSize; }
    void reset()
    {
        headerRead = 0;
        payloadRead = 0;
        payload.reset();
    }
};

FramedConnection::FramedConnection()
    : thread(std::make_unique<ConnectionThread>(*this)), incoming(std::make_unique<IncomingFrame>()),
      wakeHandle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), deadlineTicks(noDeadline)
{
}

FramedConnection::~FramedConnection()
{
    // The derived class has disconnected already; its callbacks are gone.
    jassert(!thread->isThreadRunning());
    disconnect();
    if (wakeHandle >= 0)
        ::close(wakeHandle);
}

bool FramedConnection::connectToLoopback(int port, int timeoutMs)
{
    disconnect();
    auto newSocket = LinkSocket::connectToLoopback(port, timeoutMs);
    if (!newSocket.isOpen())
        return false;
    start(std::move(newSocket));
    return true;
}

void FramedConnection::initialiseWithSocket(LinkSocket newSocket)
{
    disconnect();
    start(std::move(newSocket));
}

void FramedConnection::start(LinkSocket newSocket)
{
    // The connection's thread waits in poll and never blocks in a read or a write.
    ::fcntl(newSocket.handle(), F_SETFL, ::fcntl(newSocket.handle(), F_GETFL) | O_NONBLOCK);
    handle = newSocket.handle();
    socket = std::move(newSocket);
    incoming->reset();
    emptyWakeCounter();
    {
        const std::lock_guard lock(queueLock);
        accepting = true;
        overflowed = false;
    }
    connected = true;
    connectionMade();
    thread->startThread();
}

void FramedConnection::disconnect()
{
    thread->signalThreadShouldExit();
    wake();
    thread->stopThread(-1);
    connected = false;
    {
        const std::lock_guard lock(queueLock);
        accepting = false;
        queued.clear();
        queuedBytes = 0;
    }
    writing.clear();
    writtenOfFirst = 0;
    deadlineTicks = noDeadline;
    handle = -1;
    socket.close();
}

bool FramedConnection::isConnected() const noexcept
{
    return connected;
}

bool FramedConnection::peerHasHungUp() const
{
    pollfd status{handle.load(), POLLRDHUP, 0};
    if (status.fd < 0)
        return true;
    return ::poll(&status, 1, 0) != 0;
}

bool FramedConnection::sendMessage(std::string_view payload)
{
    auto frame = make_frame(payload);
    bool fits = false;
    {
        const std::lock_guard lock(queueLock);
        if (!accepting)
            return false;
        fits = queuedBytes + frame.getSize() <= maxQueuedBytes;
        if (fits)
        {
            queuedBytes += frame.getSize();
            queued.push_back(std::move(frame));
        }
        else
        {
            // The peer has stopped reading: it is dropped rather than served late.
            accepting = false;
            overflowed = true;
        }
    }
    wake();
    return fits;
}

void FramedConnection::endAt(Clock::time_point deadline)
{
    deadlineTicks = deadline.time_since_epoch().count();
    wake();
}

void FramedConnection::cancelDeadline()
{
    deadlineTicks = noDeadline;
}

void FramedConnection::wake() const
{
    if (wakeHandle >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeHandle, &one, sizeof one);
    }
}

void FramedConnection::emptyWakeCounter() const
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wakeHandle, &count, sizeof count);
}

void FramedConnection::serveUntilClosed()
{
    while (!thread->threadShouldExit() && serveOnce())
    {
    }
    connected = false;
    {
        const std::lock_guard lock(queueLock);
        accepting = false;
    }
    // The peer learns at once that we stopped, also after a bad frame.
    socket.shutdown();
    if (!thread->threadShouldExit())
        connectionLost();
}

// One wait for the socket, the wake-up counter or the nearest deadline, and the work that
// is due; false once the connection is to end.
bool FramedConnection::serveOnce()
{
    bool somethingToWrite = !writing.empty();
    {
        const std::lock_guard lock(queueLock);
        if (overflowed)
            return false;
        somethingToWrite = somethingToWrite || !queued.empty();
    }
    pollfd waits[2] = {{socket.handle(), static_cast<short>(POLLIN | (somethingToWrite ? POLLOUT : 0)), 0},
                       {wakeHandle, POLLIN, 0}};
    const int ready = ::poll(waits, 2, msUntilNextDeadline(Clock::now()));
    if (ready < 0 && errno != EINTR)
        return false;
    if (waits[1].revents != 0)
        emptyWakeCounter();
    if (thread->threadShouldExit() || deadlinePassed(Clock::now()))
        return false;
    if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !readAvailable())
        return false;
    if ((waits[0].revents & POLLOUT) != 0 && !writeQueued())
        return false;
    return true;
}

int FramedConnection::msUntilNextDeadline(Clock::time_point now) const
{
    auto next = Clock::time_point(Clock::duration(deadlineTicks.load()));
    if (incoming->hasBegun())
        next = std::min(next, incoming->began + std::chrono::milliseconds(frameTimeLimitMs));
    if (next.time_since_epoch().count() == noDeadline)
        return -1;
    return ms_until(next, now);
}

bool FramedConnection::deadlinePassed(Clock::time_point now) const
{
    if (now.time_since_epoch().count() >= deadlineTicks.load())
        return true;
    return incoming->hasBegun() && now >= incoming->began + std::chrono::milliseconds(frameTimeLimitMs);
}

// Reads what the socket has, handing on every frame that becomes whole. False when the peer
// closed, the socket broke or a bad frame came.
bool FramedConnection::readAvailable()
{
    for (int turn = 0; turn < readsPerTurn; ++turn)
    {
        auto& frame = *incoming;
        const bool inHeader = !frame.headerIsWhole();
        auto* destination = inHeader ? frame.header + frame.headerRead
                                     : static_cast<std::uint8_t*>(frame.payload.getData()) + frame.payloadRead;
        const auto wanted = inHeader ? IncomingFrame::headerSize - frame.headerRead
                                     : frame.payload.getSize() - frame.payloadRead;
        const auto received = ::recv(socket.handle(), destination, wanted, 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (received <= 0)
            return false;
        if (!frame.hasBegun())
            frame.began = Clock::now();
        (inHeader ? frame.headerRead : frame.payloadRead) += static_cast<std::size_t>(received);
        if (!completeFrame())
            return false;
    }
    return true;
}

// Takes the next step once the header or the payload is whole. False for a bad header.
bool FramedConnection::completeFrame()
{
    auto& frame = *incoming;
    if (!frame.headerIsWhole())
        return true;
    if (frame.payloadRead == 0 && frame.payload.getSize() == 0)
    {
        const auto length = payload_length(frame.header);
        if (!length)
            return false;
        if (*length > 0)
        {
            frame.payload.setSize(*length);
            return true;
        }
    }
    if (frame.payloadRead < frame.payload.getSize())
        return true;
    const auto payload = std::move(frame.payload);
    frame.reset();
    if (payload.getSize() > 0)
        messageReceived(payload);
    return true;
}

// Writes queued frames until the socket takes no more. False when the socket broke.
bool FramedConnection::writeQueued()
{
    {
        const std::lock_guard lock(queueLock);
        std::move(queued.begin(), queued.end(), std::back_inserter(writing));
        queued.clear();
    }
    while (!writing.empty())
    {
        const auto& frame = writing.front();
        const auto* bytes = static_cast<const char*>(frame.getData()) + writtenOfFirst;
        // MSG_NOSIGNAL: a peer that has gone must not raise SIGPIPE in the host.
        const auto written = ::send(socket.handle(), bytes, frame.getSize() - writtenOfFirst, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (written <= 0)
            return false;
        writtenOfFirst += static_cast<std::size_t>(written);
        if (writtenOfFirst < frame.getSize())
            continue;
        {
            const std::lock_guard lock(queueLock);
            queuedBytes -= frame.getSize();
        }
        writing.pop_front();
        writtenOfFirst = 0;
    }
    return true;
}
} // namespace orbelane::music::track_plugins
