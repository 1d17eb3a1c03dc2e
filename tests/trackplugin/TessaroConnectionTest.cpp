/*
 * Drives a TessaroConnection against FakeMain and other local listeners, pumping the message loop
 * while the client connects, retries and dispatches. The tests cover several behaviours. The
 * identify message carries the instance id, which survives reconnects and changes only on an
 * id_already_taken message. A connection that served a while is retried at once, while one closed
 * at once waits the retry delay. Malformed, unknown or failing messages are dropped without losing
 * the link. A broken or stalled frame ends the connection. Destroying the client stops all further
 * attempts. A listener run by another user is never written to.
 */
#include "trackplugin/TessaroConnection.h"

#include "engine/link/LinkMessage.h"
#include "engine/link/LoopbackListener.h"
#include "tests/engine/link/LinkTestSupport.h"
#include "tests/engine/link/SpawnedChild.h"
#include "tests/trackplugin/FakeMain.h"
#include "tests/trackplugin/StrangerListener.h"
#include "tests/trackplugin/TrackTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace orbelane::music::track_plugins
{
namespace
{
using namespace std::chrono_literals;
using testing::FakeMain;
using testing::pump_for;
using testing::pump_until;

// Aliases of the class defaults, so every timing bound below follows them.
constexpr int connectTimeoutMs = TessaroConnection::defaultConnectTimeoutMs;
constexpr int retryDelayMs = TessaroConnection::defaultRetryDelayMs;

// at() throws if the payload lacks "uuid", which fails the test instead of reading garbage.
std::string uuid_of(const testing::ReceivedMessage& identify)
{
    return identify.message.payload.at("uuid").get<std::string>();
}

TEST(TessaroConnection, IdentifiesWithItsIdAsThirtyTwoLowerCaseHexDigits)
{
    FakeMain main;
    TessaroConnection client(main.port());
    client.startConnecting();

    const auto identify = main.waitFor("identify");
    ASSERT_TRUE(identify);
    EXPECT_EQ(uuid_of(*identify), client.instanceIdText());
    EXPECT_TRUE(is_instance_id(uuid_of(*identify)));
    EXPECT_EQ(client.connectionsMade(), 1);
}

TEST(TessaroConnection, KeepsTryingUntilMainListens)
{
    const int port = testing::unused_port();
    TessaroConnection client(port, connectTimeoutMs, retryDelayMs);
    client.startConnecting();
    // Several attempts fail against the unused port before Main appears.
    pump_for(1250);
    EXPECT_FALSE(client.isConnected());

    FakeMain main(port);
    const auto listening = std::chrono::steady_clock::now();
    const auto accepted = main.waitForConnection(1, 3000);
    ASSERT_TRUE(accepted);
    // Main may start listening just as an attempt begins to time out and the retry delay follows,
    // so the bound is one connect timeout plus one retry delay, plus 150 ms of slack.
    EXPECT_LE(testing::elapsed_ms(listening, *accepted), std::chrono::milliseconds(retryDelayMs + connectTimeoutMs + 150));
    EXPECT_TRUE(main.waitFor("identify"));
}

TEST(TessaroConnection, ReconnectsAtOnceAfterALostConnectionWithTheSameId)
{
    FakeMain main;
    TessaroConnection client(main.port());
    client.startConnecting();
    const auto first = main.waitFor("identify");
    ASSERT_TRUE(first);

    // Main closes a connection that has served a while.
    pump_for(retryDelayMs + 50);
    const auto dropped = std::chrono::steady_clock::now();
    main.dropConnections();
    const auto second = main.waitFor("identify", 2, 1000);

    ASSERT_TRUE(second);
    // The dropped connection is closed, so this identify comes on a new one, numbered 1.
    EXPECT_EQ(second->connection, 1);
    EXPECT_EQ(uuid_of(*second), uuid_of(*first));
    // Unlike a connection closed at once, this one is retried sooner than one retry delay.
    EXPECT_LT(testing::elapsed_ms(dropped, second->at), std::chrono::milliseconds(retryDelayMs));
}

TEST(TessaroConnection, ReconnectsWhenMainComesBackAndIdentifiesWithTheSameId)
{
    auto main = std::make_unique<FakeMain>();
    const int port = main->port();
    TessaroConnection client(port);
    client.startConnecting();
    const auto first = main->waitFor("identify");
    ASSERT_TRUE(first);

    main.reset();
    // With nothing listening, at least one retry fails before Main returns on the same port.
    pump_for(2 * retryDelayMs);
    main = std::make_unique<FakeMain>(port);
    const auto listening = std::chrono::steady_clock::now();
    const auto again = main->waitFor("identify", 1, 3000);

    ASSERT_TRUE(again);
    EXPECT_EQ(uuid_of(*again), uuid_of(*first));
    EXPECT_LE(testing::elapsed_ms(listening, again->at), std::chrono::milliseconds(retryDelayMs + connectTimeoutMs + 150));
}

TEST(TessaroConnection, TakesANewIdForEachIdAlreadyTaken)
{
    FakeMain main;
    TessaroConnection client(main.port());
    client.startConnecting();
    const auto first = main.waitFor("identify");
    ASSERT_TRUE(first);

    // The second message still names the first id, yet a third identify follows. So each such
    // message takes a fresh id, and none of them reconnects.
    main.send(id_already_taken_message(uuid_of(*first)));
    main.send(id_already_taken_message(uuid_of(*first)));
    const auto third = main.waitFor("identify", 3);

    ASSERT_TRUE(third);
    const auto ids = main.received("identify");
    EXPECT_NE(uuid_of(ids[1]), uuid_of(ids[0]));
    EXPECT_NE(uuid_of(ids[2]), uuid_of(ids[1]));
    EXPECT_NE(uuid_of(ids[2]), uuid_of(ids[0]));
    EXPECT_EQ(uuid_of(ids[2]), client.instanceIdText());
    EXPECT_EQ(main.connectionCount(), 1);
}

// Records the payloads of "probe" messages; {"throw": true} makes the handler fail.
class ProbeHandler
{
public:
    // The handler can run off the test thread, hence the mutex; the lambda keeps this, so the
    // ProbeHandler must stay at one address.
    explicit ProbeHandler(TessaroConnection& client)
    {
        client.registerHandler("probe", [this](nlohmann::json payload) {
            if (payload.value("throw", false))
                throw std::runtime_error("handler failed");
            const std::lock_guard lock(mutex);
            payloads.push_back(std::move(payload));
        });
    }

    // Returns a copy taken under the lock, so callers never see the vector while the handler
    // appends.
    std::vector<nlohmann::json> received()
    {
        const std::lock_guard lock(mutex);
        return payloads;
    }

private:
    std::mutex mutex;
    std::vector<nlohmann::json> payloads;
};

TEST(TessaroConnection, DropsMalformedAndUnknownMessagesAndHandlesTheNext)
{
    FakeMain main;
    TessaroConnection client(main.port());
    ProbeHandler probe(client);
    client.startConnecting();
    ASSERT_TRUE(main.waitFor("identify"));

    // The payloads are non-objects, empty or cut-off JSON, a string with raw escaped bytes, known
    // names with wrong payloads, a handler that throws and deeply nested payloads from the
    // helpers. None of them may reach the probe record or close the link.
    for (const std::string& payload : std::vector<std::string>{
             "[]",
             "{}",
             "not json",
             "{\"probe\":",
             "\"probe\"",
             "{\"probe\":{\"n\":\"\xff\xfe\"}}",
             "{\"session_sync\":{\"timestamp\":1.5}}",
             "{\"update_name\":{}}",
             "{\"probe\":{\"throw\":true}}",
             testing::nested_message("probe", maxMessageDepth),
             testing::deepest_message("probe"),
         })
        main.sendPayload(payload);
    main.sendPayload("");
    main.sendPayload("{\"probe\":{\"n\":1}}");

    // Only the last payload can be recorded, so waiting for the first record also waits past
    // everything sent before it.
    ASSERT_TRUE(pump_until([&] { return !probe.received().empty(); }));
    const std::vector<nlohmann::json> expected{nlohmann::json{{"n", 1}}};
    EXPECT_EQ(probe.received(), expected);
    EXPECT_EQ(main.connectionCount(), 1);
    EXPECT_TRUE(client.isConnected());
}

TEST(TessaroConnection, DispatchesByNameAndAReplacedHandlerTakesOver)
{
    FakeMain main;
    TessaroConnection client(main.port());
    std::atomic<int> firstCalls = 0;
    std::atomic<int> secondCalls = 0;
    client.registerHandler("probe", [&](nlohmann::json) { ++firstCalls; });
    // Registering the same name again replaces the first handler.
    client.registerHandler("probe", [&](nlohmann::json) { ++secondCalls; });
    client.startConnecting();
    ASSERT_TRUE(main.waitFor("identify"));

    // Only the first member, by key order, is the message.
    main.sendPayload("{\"zzz\":{},\"probe\":{}}");

    ASSERT_TRUE(pump_until([&] { return secondCalls == 1; }));
    EXPECT_EQ(firstCalls, 0);
}

TEST(TessaroConnection, AStreamOutOfSyncClosesTheConnectionAndTheClientReconnects)
{
    FakeMain main;
    TessaroConnection client(main.port());
    client.startConnecting();
    const auto first = main.waitFor("identify");
    ASSERT_TRUE(first);

    // Bytes that form no frame header leave the stream out of sync. The client closes the
    // connection and reconnects with the same id.
    main.sendBytes("this is no frame header");
    const auto second = main.waitFor("identify", 2, 2000);

    ASSERT_TRUE(second);
    EXPECT_EQ(second->connection, 1);
    EXPECT_EQ(uuid_of(*second), uuid_of(*first));
}

TEST(TessaroConnection, AFrameThatStallsEndsTheConnectionAndTheClientReconnects)
{
    FakeMain main;
    TessaroConnection client(main.port());
    client.startConnecting();
    const auto first = main.waitFor("identify");
    ASSERT_TRUE(first);

    const auto stalled = std::chrono::steady_clock::now();
    // Sends the start of a frame and never the rest, so the frame stalls.
    main.sendBytes(std::string("\x2c\x9e\xb4\xf2\x40\x00\x00\x00{\"list", 13));
    const auto second = main.waitFor("identify", 2, FramedConnection::frameTimeLimitMs + retryDelayMs + 2000);

    ASSERT_TRUE(second);
    EXPECT_EQ(second->connection, 1);
    // The reconnect comes no sooner than the frame time limit (less 100 ms of margin), so the time
    // limit, not the bytes, ended the connection.
    EXPECT_GE(testing::elapsed_ms(stalled, second->at), std::chrono::milliseconds(FramedConnection::frameTimeLimitMs - 100));
}

TEST(TessaroConnection, AConnectionClosedAtOnceIsTriedAgainOnlyAfterTheRetryDelay)
{
    std::atomic<int> accepted = 0;
    // Takes each connection and closes it at once, as a full Main does.
    LoopbackListener closing([&](auto) { ++accepted; });
    ASSERT_TRUE(closing.start(0));
    TessaroConnection client(closing.port());
    client.startConnecting();

    pump_for(4 * retryDelayMs + 100);
    closing.stop();
    // Over four retry delays plus 100 ms, a close at once followed by a full retry delay gives
    // about four accepts, and the bounds allow one either way. Reconnecting at once would give far
    // more.
    EXPECT_GE(accepted, 3);
    EXPECT_LE(accepted, 5);
}

TEST(TessaroConnection, AProgramStartedWhileConnectedHoldsNoneOfTheLinksHandles)
{
    FakeMain main;
    TessaroConnection client(main.port());
    client.startConnecting();
    ASSERT_TRUE(main.waitFor("identify"));

    testing::SpawnedChild child;
    ASSERT_TRUE(child.isRunning());
    // The child is started by exec while the link is up. Finding no TCP sockets or event counters
    // in it shows that the link's descriptors do not pass to started programs.
    EXPECT_THAT(child.tcpSocketsAndEventCounters(), ::testing::IsEmpty());
}

TEST(TessaroConnection, SendsTheRequestsAsTheLinkSpellsThem)
{
    FakeMain main;
    TessaroConnection client(main.port());
    client.startConnecting();
    ASSERT_TRUE(main.waitFor("identify"));
    // A default juce::Uuid is random, so entry 4 is checked by field rather than by a fixed
    // string.
    const juce::Uuid restored;

    EXPECT_TRUE(client.sendAssignTrack(TrackHandle{7}));
    EXPECT_TRUE(client.sendAssignTrack(TrackHandle{}));
    EXPECT_TRUE(client.sendAutoCreateAndAssignTrack("New Track"));
    EXPECT_TRUE(client.sendRestoredId(restored));
    EXPECT_TRUE(client.sendLog("hello"));
    ASSERT_TRUE(main.waitFor("log"));

    const auto all = main.receivedAll();
    // Entry 0 is the identify; the five sends follow in the order they were made.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(encode(all[1].message), R"({"assign_track":{"track":{"trackId":7}}})");
    // An empty TrackHandle is spelled as chordTrack 0.
    EXPECT_EQ(encode(all[2].message), R"({"assign_track":{"track":{"chordTrack":0}}})");
    EXPECT_EQ(encode(all[3].message), R"({"auto_create_and_assign_track":{"track_name":"New Track"}})");
    EXPECT_EQ(all[4].message.name, "track_plugin_did_restore_id_after_initial_connect");
    EXPECT_EQ(all[4].message.payload.at("restored_uuid"), restored.toString().toStdString());
    EXPECT_EQ(encode(all[5].message), R"({"log":{"log":"hello"}})");
}

TEST(TessaroConnection, AFailedSendChangesNothing)
{
    // startConnecting is never called, so every send fails for want of a connection.
    TessaroConnection client(testing::unused_port());
    const auto id = client.instanceIdText();

    EXPECT_FALSE(client.sendIdentify());
    EXPECT_FALSE(client.sendAutoCreateAndAssignTrack("New Track"));
    EXPECT_EQ(client.instanceIdText(), id);
}

TEST(TessaroConnection, DestroyedWhileWaitingToRetryMakesNoAttemptAfterwards)
{
    const int port = testing::unused_port();
    auto client = std::make_unique<TessaroConnection>(port);
    client->startConnecting();
    // The first attempt is refused at once; the retry waits.
    pump_for(100);
    client.reset();

    FakeMain main(port);
    // Enough time for any retry still pending to reach the new listener, had destruction left one
    // behind.
    pump_for(2 * retryDelayMs + connectTimeoutMs);
    EXPECT_EQ(main.connectionCount(), 0);
}

// A listener whose queue of accepted connections is full: a new connection attempt hears
// nothing and waits for its timeout.
class StalledListener
{
public:
    // Bound to port 0 with a backlog of 0. The filler's connection takes the only queue slot, so
    // any later connect hears nothing until it times out.
    StalledListener() : listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 0);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        // The kernel chose the port at bind, so it is read back through getsockname.
        port = ntohs(address.sin_port);
        filler.connect("127.0.0.1", port, 1000);
    }

    // Only the raw listener needs closing; the filler socket closes itself when it is destroyed.
    ~StalledListener() { ::close(listener); }

    int port = 0;

private:
    int listener;
    juce::StreamingSocket filler;
};

TEST(TessaroConnection, DestroyedOnAnotherThreadWhileAnAttemptRunsWaitsForItSafely)
{
    StalledListener stalled;
    auto client = std::make_unique<TessaroConnection>(stalled.port);
    const auto start = std::chrono::steady_clock::now();
    client->startConnecting();

    std::atomic<bool> destroyed = false;
    std::chrono::steady_clock::time_point destroyedAt;
    std::thread host([&] {
        std::this_thread::sleep_for(100ms);
        client.reset();
        destroyedAt = std::chrono::steady_clock::now();
        destroyed = true;
    });
    // The attempt blocks this (the message) thread for its timeout; the host thread's
    // destruction waits for it, and the retry it schedules does nothing.
    pump_until([&] { return destroyed.load(); }, 5000);
    pump_for(2 * retryDelayMs);
    // Joining before reading destroyedAt orders the host thread's plain write before the read
    // below.
    host.join();
    ASSERT_TRUE(destroyed);
    // Begun 100 ms in, the destruction could only end once the attempt timed out.
    EXPECT_GE(testing::elapsed_ms(start, destroyedAt), std::chrono::milliseconds(connectTimeoutMs - 10));
}

TEST(TessaroConnection, NeverTalksToAListenerOfAnotherUserAndRetriesEveryRetryDelay)
{
    if (!testing::StrangerListener::canRun())
        GTEST_SKIP() << "listening as another user needs root";
    const int port = testing::unused_port();
    // Listens on the very port the client will try, as the user nobody.
    testing::StrangerListener stranger(port);
    ASSERT_TRUE(stranger.isListening());

    TessaroConnection client(port);
    client.startConnecting();
    pump_for(4 * retryDelayMs + 100);
    EXPECT_FALSE(client.isConnected());

    const auto visits = stranger.stop();
    ASSERT_GE(visits.size(), 3u);
    for (size_t i = 0; i < visits.size(); ++i)
    {
        // The listener accepts each TCP connection, but the client must close it without writing a
        // byte.
        EXPECT_FALSE(visits[i].sentBytes) << "visit " << i;
        if (i > 0)
        {
            const auto interval = testing::elapsed_ms(visits[i - 1].acceptedAt, visits[i].acceptedAt);
            EXPECT_GE(interval, std::chrono::milliseconds(retryDelayMs - 20)) << "visit " << i;
            // Successive attempts must be one retry delay apart, 20 ms early to 250 ms late at
            // most.
            EXPECT_LE(interval, std::chrono::milliseconds(retryDelayMs + 250)) << "visit " << i;
        }
    }
}
} // namespace
} // namespace orbelane::music::track_plugins
