/*
 * Drives a FramedConnection over a loopback socket against a RawPeer that reads and writes raw
 * bytes. It checks that frames are reassembled whatever the write boundaries, that bad or
 * truncated frames close the connection with one loss report, and that sending neither blocks nor
 * ends the process. The fixture's listener callback hands the accepted socket to a new
 * RecordingConnection, and each test waits on that object's counters with a five-second limit.
 */
#include "engine/link/FramedConnection.h"

#include "engine/link/Frame.h"
#include "engine/link/LoopbackListener.h"
#include "tests/engine/link/RawPeer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orbelane::music::track_plugins
{
namespace
{
using testing::RawPeer;
using namespace std::chrono_literals;

// Records what the connection reports, for a test thread to wait on.
class RecordingConnection : public FramedConnection
{
public:
    // Disconnecting here runs while the mutex and vectors below still exist, and the callbacks
    // lock and fill those members. DisconnectingIsNoLoss shows that this adds no loss report.
    ~RecordingConnection() override { disconnect(); }

    // Waits for the running total of messages since the connection was made, not for new ones, and
    // returns false after five seconds.
    bool waitForMessages(size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return messages.size() >= count; });
    }

    bool waitForLoss()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return losses > 0; });
    }

    std::vector<std::string> receivedMessages()
    {
        const std::lock_guard lock(mutex);
        return messages;
    }

    int lossCount()
    {
        const std::lock_guard lock(mutex);
        return losses;
    }

    // Starts as a no-op so connectionMade never calls an empty std::function, which would throw
    // bad_function_call.
    std::function<void()> onConnectionMade = [] {};

protected:
    void connectionMade() override { onConnectionMade(); }

    void messageReceived(const juce::MemoryBlock& payload) override
    {
        const std::lock_guard lock(mutex);
        messages.push_back(payload.toString().toStdString());
        changed.notify_all();
    }

    void connectionLost() override
    {
        const std::lock_guard lock(mutex);
        ++losses;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> messages;
    int losses = 0;
};

// One connection accepted from a raw peer.
class FramedConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(listener.start(0));
        peer = std::make_unique<RawPeer>(listener.port());
        ASSERT_TRUE(peer->isConnected());
        std::unique_lock lock(mutex);
        ASSERT_TRUE(accepted.wait_for(lock, 5s, [&] { return connection != nullptr; }));
    }

    void TearDown() override { listener.stop(); }

    std::string frameBytes(const std::string& payload)
    {
        const auto frame = make_frame(payload);
        return {static_cast<const char*>(frame.getData()), frame.getSize()};
    }

    // These are declared before listener so they outlive it, because members are destroyed in
    // reverse order and the listener's callback locks mutex and writes connection.
    std::mutex mutex;
    std::condition_variable accepted;
    std::unique_ptr<RecordingConnection> connection;
    // The connection is built and initialised before the lock is taken, so SetUp can only ever see
    // a ready connection.
    LoopbackListener listener{[this](LinkSocket socket) {
        auto created = std::make_unique<RecordingConnection>();
        created->initialiseWithSocket(std::move(socket));
        const std::lock_guard lock(mutex);
        connection = std::move(created);
        accepted.notify_all();
    }};
    std::unique_ptr<RawPeer> peer;
};

TEST_F(FramedConnectionTest, DeliversFramesAsTheyWereSentWhateverTheSegments)
{
    // Two frames in one write.
    ASSERT_TRUE(peer->sendBytes(frameBytes("first") + frameBytes("second")));
    // Both frames arrive in a single write and must come out as two messages, so the reader has to
    // split the bytes at each header's length.
    ASSERT_TRUE(connection->waitForMessages(2));

    // One frame dribbled out a byte at a time.
    for (const char byte : frameBytes("third"))
    {
        ASSERT_TRUE(peer->sendBytes(&byte, 1));
        // The pause gives the reader a chance to see the bytes one at a time. The frame for third
        // is 8 header bytes plus 5, 13 in all.
        std::this_thread::sleep_for(1ms);
    }
    // An empty frame is no message.
    ASSERT_TRUE(peer->sendBytes(frameBytes("") + frameBytes("fourth")));
    // The target is four messages, not five, because the empty frame before fourth adds nothing to
    // the total.
    ASSERT_TRUE(connection->waitForMessages(4));

    EXPECT_EQ(connection->receivedMessages(), (std::vector<std::string>{"first", "second", "third", "fourth"}));
    EXPECT_EQ(connection->lossCount(), 0);
}

TEST_F(FramedConnectionTest, PeerClosingIsOneLoss)
{
    peer->close();
    ASSERT_TRUE(connection->waitForLoss());
    // Waiting after the first report gives a second report, if any, time to be counted.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(connection->lossCount(), 1);
    EXPECT_FALSE(connection->isConnected());
    EXPECT_FALSE(connection->sendMessage("late"));
}

TEST_F(FramedConnectionTest, DisconnectingIsNoLoss)
{
    // A local disconnect closes the socket, which the peer sees as closed, but connectionLost is
    // not called.
    connection->disconnect();
    EXPECT_TRUE(peer->waitUntilClosed());
    EXPECT_EQ(connection->lossCount(), 0);
    EXPECT_FALSE(connection->sendMessage("late"));
}

TEST_F(FramedConnectionTest, HungUpPeerIsSeenBeforeTheReaderNotices)
{
    EXPECT_FALSE(connection->peerHasHungUp());
    ::shutdown(peer->handle(), SHUT_WR);
    EXPECT_TRUE(connection->waitForLoss());
    EXPECT_TRUE(connection->peerHasHungUp());
}

struct BadFrame
{
    const char* name;
    std::string bytes;
};

class FramedConnectionBadFrame : public FramedConnectionTest, public ::testing::WithParamInterface<BadFrame>
{
};

// Writes the eight header bytes least significant byte first, the layout FrameTest checks, with
// any magic and length.
std::string header(std::uint32_t magic, std::uint32_t length)
{
    std::string bytes(8, '\0');
    for (int i = 0; i < 4; ++i)
    {
        bytes[static_cast<size_t>(i)] = static_cast<char>(magic >> (8 * i));
        bytes[static_cast<size_t>(4 + i)] = static_cast<char>(length >> (8 * i));
    }
    return bytes;
}

TEST_P(FramedConnectionBadFrame, ClosesTheConnectionAndReportsItLostOnce)
{
    // A good frame goes first, to show that what arrived before the bad one is still delivered.
    ASSERT_TRUE(peer->sendBytes(frameBytes("before")));
    ASSERT_TRUE(peer->sendBytes(GetParam().bytes));
    // The truncated header promises 100 bytes but only 5 follow, so half-closing is what ends the
    // stream mid-frame. The other cases are refused on their header alone.
    if (std::string(GetParam().name) == "truncated")
        ::shutdown(peer->handle(), SHUT_WR);

    EXPECT_TRUE(peer->waitUntilClosed());
    ASSERT_TRUE(connection->waitForLoss());
    EXPECT_EQ(connection->receivedMessages(), std::vector<std::string>{"before"});
    EXPECT_EQ(connection->lossCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FramedConnectionBadFrame,
    ::testing::Values(BadFrame{"wrong_magic", header(0xdeadbeef, 2) + "{}"},
                      BadFrame{"two_gibibyte_length", header(frameMagic, 0x80000000u) + "{}"},
                      BadFrame{"above_the_cap", header(frameMagic, maxFramePayloadSize + 1) + "{}"},
                      BadFrame{"truncated", header(frameMagic, 100) + "{\"ide"}),
    [](const auto& info) { return std::string(info.param.name); });

// Eight threads send 200 frames each while this thread reads all 1600 from the peer. Every header
// must start with the magic, and every frame's content must match its sender and index.
TEST_F(FramedConnectionTest, ConcurrentSendersNeverInterleaveFrames)
{
    constexpr int senders = 8;
    constexpr int framesEach = 200;
    std::vector<std::thread> threads;
    for (int sender = 0; sender < senders; ++sender)
        threads.emplace_back([&, sender] {
            for (int i = 0; i < framesEach; ++i)
                // Lengths vary so that a torn frame would shift every later header; all of them
                // together stay within what a connection queues for a peer that reads late.
                connection->sendMessage(std::to_string(sender) + ":" + std::to_string(i) + ":" +
                                        std::string(static_cast<size_t>((i * 37 + sender) % 600), 'x'));
        });

    std::vector<int> nextOf(senders, 0);
    for (int received = 0; received < senders * framesEach; ++received)
    {
        const auto payload = peer->receivePayload();
        ASSERT_TRUE(payload) << "after " << received << " frames";
        EXPECT_EQ(peer->lastHeader.substr(0, 4), "\x2c\x9e\xb4\xf2");
        const auto firstColon = payload->find(':');
        const auto secondColon = payload->find(':', firstColon + 1);
        const int sender = std::stoi(payload->substr(0, firstColon));
        const int index = std::stoi(payload->substr(firstColon + 1, secondColon - firstColon - 1));
        // Frames from different senders may mix, but each sender's own frames must arrive in the
        // order it sent them.
        EXPECT_EQ(index, nextOf[static_cast<size_t>(sender)]++);
        // The run of x is everything after the second colon, so sender 3's frame 5 must carry (5 *
        // 37 + 3) % 600 = 188 of them.
        EXPECT_EQ(payload->size() - secondColon - 1, static_cast<size_t>((index * 37 + sender) % 600));
    }
    for (auto& thread : threads)
        thread.join();
}

TEST_F(FramedConnectionTest, SendingToAVanishedPeerFailsQuietly)
{
    peer->close();
    ASSERT_TRUE(connection->waitForLoss());
    // A broken pipe must not raise SIGPIPE, which would end the host.
    for (int i = 0; i < 100; ++i)
        connection->sendMessage(std::string(10000, 'x'));
    EXPECT_FALSE(connection->sendMessage("x"));
}

TEST_F(FramedConnectionTest, APeerThatStopsReadingIsDroppedOnceItsQueueIsFullWithoutHoldingTheSender)
{
    // The peer never reads: the socket buffers fill, then the queue, and the connection ends
    // instead of blocking its sender.
    const std::string payload(64 * 1024, 'x');
    const auto frameSize = make_frame(payload).getSize();
    bool sent = true;
    std::size_t accepted = 0;
    for (int i = 0; i < 10000 && sent; ++i)
    {
        const auto started = std::chrono::steady_clock::now();
        sent = connection->sendMessage(payload);
        accepted += sent ? frameSize : 0;
        // A sender held until the peer reads would wait for ever.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    }
    EXPECT_FALSE(sent);
    // Refused only once it no longer fit, even if the writer had passed nothing to the socket yet.
    EXPECT_GT(accepted + frameSize, FramedConnection::maxQueuedBytes);
    EXPECT_TRUE(connection->waitForLoss());
    EXPECT_FALSE(connection->sendMessage("x"));
}

TEST(FramedClientConnection, AnnouncesItselfBeforeReadingStarts)
{
    LinkSocket serverSide;
    std::mutex mutex;
    std::condition_variable accepted;
    LoopbackListener listener([&](LinkSocket socket) {
        const std::lock_guard lock(mutex);
        serverSide = std::move(socket);
        accepted.notify_all();
    });
    ASSERT_TRUE(listener.start(0));

    RecordingConnection client;
    // Sends from inside connectionMade, so writing must already work before the reader starts.
    client.onConnectionMade = [&] { EXPECT_TRUE(client.sendMessage("hello")); };
    ASSERT_TRUE(client.connectToLoopback(listener.port(), 1000));
    EXPECT_TRUE(client.isConnected());

    std::unique_lock lock(mutex);
    ASSERT_TRUE(accepted.wait_for(lock, 5s, [&] { return serverSide.isOpen(); }));
    char received[8 + 5];
    // 13 bytes is the 8-byte header plus the 5 of hello, and MSG_WAITALL blocks until all of them
    // have arrived.
    ASSERT_EQ(::recv(serverSide.handle(), received, sizeof received, MSG_WAITALL), static_cast<ssize_t>(sizeof received));
    EXPECT_EQ(std::string(received + 8, 5), "hello");
    listener.stop();
}

TEST(FramedClientConnection, FailsToConnectWhereNobodyListens)
{
    int closedPort = 0;
    {
        // The probe binds a free port and is destroyed at the end of the block, leaving a port
        // where nothing listens.
        LoopbackListener probe([](auto) {});
        ASSERT_TRUE(probe.start(0));
        closedPort = probe.port();
    }
    RecordingConnection client;
    EXPECT_FALSE(client.connectToLoopback(closedPort, 250));
    EXPECT_FALSE(client.isConnected());
}
} // namespace
} // namespace orbelane::music::track_plugins
