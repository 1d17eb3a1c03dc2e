/*
 * Runs a local listener that acts as the main side of the link for tests. Each accepted socket
 * becomes a Connection whose own thread reads length-framed payloads and hands them to record.
 * record decodes each payload and stores it with its arrival time under the shared mutex, keeping
 * undecodable ones as "<malformed>". Waits pump the message loop while polling those lists, and
 * sends go to the newest connection. Closed connections stay in the list, so indexes and counts
 * cover every connection ever accepted.
 */
#include "tests/trackplugin/FakeMain.h"

#include "engine/link/Frame.h"
#include "tests/engine/link/LinkTestSupport.h"

#include <sys/socket.h>

#include <stdexcept>

namespace orbelane::music::track_plugins::testing
{
// One accepted socket with a thread that reads its frames until it closes.
class FakeMain::Connection
{
public:
    // Members are built in declaration order, socket before reader, so the reader thread starts
    // only after the socket has been moved in.
    Connection(FakeMain& owner, int index, LinkSocket accepted)
        : socket(std::move(accepted)), reader([this, &owner, index] { readFrames(owner, index); })
    {
    }

    ~Connection() { close(); }

    // Shutting the socket down makes a blocked recv return, so the reader leaves its loop and join
    // can finish. Calling close twice joins only once, since joinable is checked first.
    void close()
    {
        socket.shutdown();
        if (reader.joinable())
            reader.join();
    }

    // With MSG_NOSIGNAL, a write to a closed peer returns a failure instead of raising SIGPIPE; a
    // partial send also counts as a failure.
    bool sendBytes(const void* bytes, size_t size)
    {
        const std::lock_guard lock(writeMutex);
        return ::send(socket.handle(), bytes, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    }

private:
    // Reads a fixed-size header, takes the payload length from it, then reads exactly that many
    // bytes. A header with no valid length, a short read or a closed socket ends the thread. A
    // zero length records an empty payload without reading.
    void readFrames(FakeMain& owner, int index)
    {
        std::uint8_t header[frameHeaderSize];
        while (readExactly(header, frameHeaderSize))
        {
            const auto length = payload_length(header);
            if (!length)
                return;
            std::string payload(*length, '\0');
            if (*length > 0 && !readExactly(payload.data(), *length))
                return;
            owner.record(index, std::move(payload));
        }
    }

    // MSG_WAITALL blocks until every byte arrives; any other result, such as 0 on close or −1 on
    // error, gives false.
    bool readExactly(void* destination, size_t size)
    {
        return ::recv(socket.handle(), destination, size, MSG_WAITALL) == static_cast<ssize_t>(size);
    }

    LinkSocket socket;
    std::mutex writeMutex;
    std::thread reader;
};

FakeMain::FakeMain(int port)
    : listener([this](LinkSocket socket) { accept(std::move(socket)); })
{
    // With port 0 the listener picks a free port, so the real port is read back afterwards.
    if (!listener.start(port))
        throw std::runtime_error("cannot listen on port " + std::to_string(port));
    listeningPort = listener.port();
}

FakeMain::~FakeMain()
{
    // The listener stops first, so no new connection arrives while the open ones are being closed.
    listener.stop();
    dropConnections();
}

void FakeMain::accept(LinkSocket socket)
{
    const std::lock_guard lock(mutex);
    acceptedAt.push_back(std::chrono::steady_clock::now());
    // The index is the list size before the push, so the first connection is 0.
    connections.push_back(std::make_unique<Connection>(*this, static_cast<int>(connections.size()), std::move(socket)));
}

void FakeMain::record(int connection, std::string payload)
{
    // The arrival time is taken before the lock, so waiting for the lock does not delay the
    // timestamp.
    const auto at = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex);
    try
    {
        messages.push_back({connection, decode(payload), at});
    }
    catch (const std::exception&)
    {
        // A payload that decode throws on is kept raw under the name "<malformed>".
        messages.push_back({connection, {"<malformed>", payload}, at});
    }
}

std::optional<ReceivedMessage> FakeMain::waitFor(const std::string& name, int count, int timeoutMs)
{
    std::optional<ReceivedMessage> found;
    pump_until(
        [&] {
            const auto matching = received(name);
            // With count 2, this waits until two messages of that name exist and returns the
            // second. A timeout leaves found empty.
            if (static_cast<int>(matching.size()) >= count)
                found = matching[static_cast<size_t>(count - 1)];
            return found.has_value();
        },
        timeoutMs);
    return found;
}

std::optional<SteadyTime> FakeMain::waitForConnection(int count, int timeoutMs)
{
    std::optional<SteadyTime> found;
    pump_until(
        [&] {
            const std::lock_guard lock(mutex);
            if (static_cast<int>(acceptedAt.size()) >= count)
                found = acceptedAt[static_cast<size_t>(count - 1)];
            return found.has_value();
        },
        timeoutMs);
    return found;
}

std::vector<ReceivedMessage> FakeMain::received(const std::string& name) const
{
    std::vector<ReceivedMessage> matching;
    const std::lock_guard lock(mutex);
    for (const auto& message : messages)
        if (message.message.name == name)
            matching.push_back(message);
    return matching;
}

std::vector<ReceivedMessage> FakeMain::receivedAll() const
{
    const std::lock_guard lock(mutex);
    return messages;
}

int FakeMain::connectionCount() const
{
    const std::lock_guard lock(mutex);
    return static_cast<int>(connections.size());
}

bool FakeMain::send(const LinkMessage& message)
{
    return sendPayload(encode(message));
}

bool FakeMain::sendPayload(const std::string& payload)
{
    const auto frame = make_frame(payload);
    return sendBytes(std::string(static_cast<const char*>(frame.getData()), frame.getSize()));
}

bool FakeMain::sendBytes(const std::string& bytes)
{
    // The FakeMain lock stops latest() from racing accept, which appends to the same list.
    const std::lock_guard lock(mutex);
    auto* connection = latest();
    return connection != nullptr && connection->sendBytes(bytes.data(), bytes.size());
}

FakeMain::Connection* FakeMain::latest() const
{
    return connections.empty() ? nullptr : connections.back().get();
}

// Outside the lock: a reader may be waiting for it to record its last message.
void FakeMain::dropConnections()
{
    std::vector<Connection*> open;
    {
        const std::lock_guard lock(mutex);
        for (const auto& connection : connections)
            open.push_back(connection.get());
    }
    for (auto* connection : open)
        connection->close();
}
} // namespace orbelane::music::track_plugins::testing
