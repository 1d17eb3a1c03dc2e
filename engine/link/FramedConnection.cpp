#include "engine/link/FramedConnection.h"

#include "engine/link/Frame.h"

#include <poll.h>
#include <sys/socket.h>

namespace orbelane::music::track_plugins
{
class FramedConnection::ReaderThread : public juce::Thread
{
public:
    explicit ReaderThread(FramedConnection& connection)
        : juce::Thread("Track link connection"), owner(connection)
    {
    }

    void run() override { owner.readUntilClosed(); }

private:
    FramedConnection& owner;
};

FramedConnection::FramedConnection() : reader(std::make_unique<ReaderThread>(*this)) {}

FramedConnection::~FramedConnection()
{
    // The derived class has disconnected already; its callbacks are gone.
    jassert(!reader->isThreadRunning());
    disconnect();
}

bool FramedConnection::connectToSocket(const juce::String& hostName, int port, int timeoutMs)
{
    disconnect();
    auto newSocket = std::make_unique<juce::StreamingSocket>();
    if (!newSocket->connect(hostName, port, timeoutMs))
        return false;
    start(std::move(newSocket));
    return true;
}

void FramedConnection::initialiseWithSocket(std::unique_ptr<juce::StreamingSocket> newSocket)
{
    disconnect();
    start(std::move(newSocket));
}

void FramedConnection::start(std::unique_ptr<juce::StreamingSocket> newSocket)
{
    limitSendTime(newSocket->getRawSocketHandle());
    {
        const std::lock_guard lock(writeLock);
        handle = newSocket->getRawSocketHandle();
        socket = std::move(newSocket);
    }
    connected = true;
    connectionMade();
    reader->startThread();
}

void FramedConnection::disconnect()
{
    reader->signalThreadShouldExit();
    shutdownSocket();
    reader->stopThread(-1);
    connected = false;
    const std::lock_guard lock(writeLock);
    handle = -1;
    socket.reset();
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

// Wakes a reader blocked in recv and a writer blocked in send; the handle stays valid until
// disconnect has joined the reader.
void FramedConnection::shutdownSocket() const
{
    if (const int fd = handle.load(); fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

// Senders include the player's timer thread: a peer that stops reading must not hold it up
// for longer than this.
void FramedConnection::limitSendTime(int fd)
{
    const timeval limit{0, sendTimeLimitMs * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

bool FramedConnection::sendMessage(std::string_view payload)
{
    const auto frame = make_frame(payload);
    const std::lock_guard lock(writeLock);
    if (!connected || socket == nullptr)
        return false;
    if (writeAll(frame))
        return true;
    // Part of a frame may be out: the stream is out of step, so the connection ends and the
    // reader reports it lost.
    shutdownSocket();
    return false;
}

// juce::StreamingSocket::write would raise SIGPIPE in the host when the peer has gone.
bool FramedConnection::writeAll(const juce::MemoryBlock& frame)
{
    const auto* bytes = static_cast<const char*>(frame.getData());
    size_t remaining = frame.getSize();
    while (remaining > 0)
    {
        const auto written = ::send(handle.load(), bytes, remaining, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        remaining -= static_cast<size_t>(written);
    }
    return true;
}

void FramedConnection::readUntilClosed()
{
    while (const auto frame = readFrame())
        if (frame->getSize() > 0)
            messageReceived(*frame);

    connected = false;
    // The peer learns at once that we stopped reading, also after a bad frame.
    shutdownSocket();
    if (!reader->threadShouldExit())
        connectionLost();
}

std::optional<juce::MemoryBlock> FramedConnection::readFrame()
{
    std::uint8_t header[frameHeaderSize];
    if (!readExactly(header, frameHeaderSize))
        return std::nullopt;
    const auto length = payload_length(header);
    if (!length)
        return std::nullopt;
    juce::MemoryBlock payload(*length);
    if (*length > 0 && !readExactly(payload.getData(), static_cast<int>(*length)))
        return std::nullopt;
    return payload;
}

bool FramedConnection::readExactly(void* destination, int size)
{
    return !reader->threadShouldExit() && socket->read(destination, size, true) == size;
}
} // namespace orbelane::music::track_plugins
