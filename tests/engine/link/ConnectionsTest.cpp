/*
 * Tests Connections, the loopback TCP server that Track plugin peers reach with framed JSON
 * messages. Each test drives RawPeer clients against a server the fixture opens on port 0, after
 * which port() reports the port actually bound. A peer is served only after it identifies with an
 * id; requests then reach the handlers the fixture records through RecordedRequests. Work that
 * lands on the message thread (listing, removal, the changed signal) is observed by pumping the
 * message loop with pump_until or pump_for. Two parameterized suites cover malformed input and
 * idle peers. Separate tests cover child processes, shutdown and the default port.
 */
#include "engine/link/Connections.h"

#include "engine/link/LinkPayloads.h"
#include "model/SongJson.h"

#include "tests/engine/link/LinkTestSupport.h"
#include "tests/engine/link/RawPeer.h"
#include "tests/engine/link/SpawnedChild.h"
#include "tests/support/PortLock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

namespace orbelane::music::track_plugins
{
namespace
{
using testing::new_instance_id;
using testing::CapturedStdout;
using testing::pump_for;
using testing::pump_until;
using testing::RawPeer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using Json = nlohmann::json;

// One handler call. onMessageThread records whether the handler ran on the JUCE message thread or
// on a connection thread.
struct Request
{
    std::string senderId;
    Json payload;
    bool onMessageThread;
};

// What the handlers of one message name were called with, from any thread.
class RecordedRequests
{
public:
    // The returned handler captures this, so the recorder must outlive every Connections it is
    // registered with. Calls may come from several connection threads at once, hence the lock.
    Connections::Handler handler()
    {
        return [this](std::string senderId, Json payload) {
            const std::lock_guard lock(mutex);
            requests.push_back({std::move(senderId), std::move(payload),
                                juce::MessageManager::getInstance()->isThisTheMessageThread()});
        };
    }

    // Returns a copy taken under the lock, so callers can index it while connection threads keep
    // appending.
    std::vector<Request> all()
    {
        const std::lock_guard lock(mutex);
        return requests;
    }

    std::size_t count() { return all().size(); }

private:
    std::mutex mutex;
    std::vector<Request> requests;
};

// The local addresses of the sockets listening on the port, from the kernel's table of them: the
// address getsockname gives, in network byte order (of an IPv6 table's, the first 32 bits).
std::vector<std::uint32_t> listening_addresses(const char* table, int port)
{
    // The state column of the kernel table is hex, and this is its value for a listening socket.
    constexpr auto listening = "0A";
    std::vector<std::uint32_t> addresses;
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // the column titles
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // The local field is address and port in hex, separated by the last colon; for example a
        // suffix ":2332" parses to port 0x2332, which is 9010.
        const auto colon = local.rfind(':');
        if (state != listening || colon == std::string::npos || std::stoi(local.substr(colon + 1), nullptr, 16) != port)
            continue;
        // Keeps at most the first 8 hex digits: the whole address of an IPv4 row, or the first 32
        // bits of an IPv6 one.
        const auto address = local.substr(0, std::min<std::size_t>(colon, 8));
        addresses.push_back(static_cast<std::uint32_t>(std::stoul(address, nullptr, 16)));
    }
    return addresses;
}

// Built by hand rather than with the LinkPayloads builders, so the tests also pin the wire format.
Json identify(const std::string& id)
{
    return {{"identify", {{"uuid", id}}}};
}

Json restore(const std::string& id)
{
    return {{"track_plugin_did_restore_id_after_initial_connect", {{"restored_uuid", id}}}};
}

// Serves as a marker request, since assign_track is one of the two names the fixture records.
Json assign_chord_track()
{
    return {{"assign_track", {{"track", {{"chordTrack", 0}}}}}};
}

class ConnectionsTest : public ::testing::Test
{
protected:
    // The recorders are registered after construction, so any requests sent before SetUp would
    // have found no handler.
    void SetUp() override
    {
        ASSERT_TRUE(connections.isListening());
        connections.registerHandler("assign_track", assigned.handler());
        connections.registerHandler("track_plugin_did_restore_id_after_initial_connect", restored.handler());
    }

    // Uses EXPECT rather than ASSERT because a gtest ASSERT can only appear in a function
    // returning void.
    std::unique_ptr<RawPeer> connectPeer()
    {
        auto peer = std::make_unique<RawPeer>(connections.port());
        EXPECT_TRUE(peer->isConnected());
        return peer;
    }

    // Identify is handled asynchronously, so this waits until the id shows up in
    // connectedInstances before handing back the peer.
    std::unique_ptr<RawPeer> identifiedPeer(const std::string& id)
    {
        auto peer = connectPeer();
        peer->send(identify(id));
        EXPECT_TRUE(waitUntilListed(id));
        return peer;
    }

    // connectedInstances yields (label, id) pairs, and this matches on the id.
    bool isListed(const std::string& id)
    {
        const auto instances = connections.connectedInstances();
        return std::any_of(instances.begin(), instances.end(), [&](const auto& i) { return i.second == id; });
    }

    bool waitUntilListed(const std::string& id)
    {
        return pump_until([&] { return isListed(id); });
    }

    // Requests are handled in order per connection: once this one has reached its handler,
    // everything the peer sent before it has been handled.
    void waitUntilHandled(RawPeer& identified)
    {
        // Counts before sending, so a call that was already recorded cannot satisfy the wait.
        const auto before = assigned.count();
        identified.send(assign_chord_track());
        ASSERT_TRUE(pump_until([&] { return assigned.count() > before; }));
    }

    // Declared before connections, so both recorders are destroyed after the server that holds
    // their handlers.
    RecordedRequests assigned;
    RecordedRequests restored;
    Connections connections{0};
};

TEST_F(ConnectionsTest, CarriesEveryMessageBothWays)
{
    RecordedRequests created;
    connections.registerHandler(message_name::auto_create_and_assign_track, created.handler());
    const auto id = new_instance_id();
    auto peer = connectPeer();
    // The peer sends the encoded identify frame, the same bytes Connections must accept.
    ASSERT_TRUE(peer->sendFrame(encode(identify_message(id))));
    ASSERT_TRUE(waitUntilListed(id));

    // Main to Track, byte for byte.
    const auto note_on = note_on_message({60, 63, 1700000000000.25});
    const auto note_off = note_off_message({60, 0, 1700000000500.25});
    const auto list = list_available_tracks_message(
        {{std::nullopt, "Chord Track", "built_in_grand_piano"}, {4u, "Lead", id}});
    const auto sync = session_sync_message(1700000000000.0);
    EXPECT_TRUE(connections.sendTo(id, note_on));
    EXPECT_TRUE(connections.sendTo(id, note_off));
    connections.sendToAll(list);
    connections.sendToAll(sync);
    // The peer must receive all four payloads in sending order, whether they went out through
    // sendTo or sendToAll.
    for (const auto* message : {&note_on, &note_off, &list, &sync})
        EXPECT_EQ(peer->receivePayload(), encode(*message));

    // Track to Main: requests reach their handlers, "log" and "update_name" have none.
    peer->sendFrame(encode(log_message("ignored")));
    peer->sendFrame(encode({message_name::update_name, Json::object()}));
    peer->sendFrame(encode(auto_create_and_assign_track_message("New Track")));
    peer->sendFrame(encode(assign_track_message(4u)));
    const auto saved = new_instance_id();
    peer->sendFrame(encode(restored_id_message(saved)));
    // Restore is the last request sent, and requests are handled in order per connection. Once it
    // has arrived, the earlier requests have too, so their counts can be asserted without waiting.
    ASSERT_TRUE(pump_until([&] { return restored.count() == 1; }));
    ASSERT_EQ(created.count(), 1u);
    ASSERT_EQ(assigned.count(), 1u);
    EXPECT_EQ(created.all()[0].payload.at("track_name"), "New Track");
    EXPECT_EQ(track_handle_from_json(assigned.all()[0].payload.at("track")), TrackHandle{4u});
    EXPECT_EQ(restored.all()[0].senderId, id);
    // Restoring re-keys the connection, so it is now listed under saved.
    ASSERT_TRUE(waitUntilListed(saved));

    auto twin = connectPeer();
    // The id now held by the first peer is refused to a second connection.
    twin->sendFrame(encode(identify_message(saved)));
    EXPECT_EQ(twin->receivePayload(), encode(id_already_taken_message(saved)));
}

TEST_F(ConnectionsTest, ListensOnTheLoopbackInterfaceOnly)
{
    ASSERT_GT(connections.port(), 0);
    // The one socket listening on the port is bound to 127.0.0.1 itself, not to every interface,
    // which a machine whose only interface is the loopback could not tell apart otherwise.
    EXPECT_THAT(listening_addresses("/proc/net/tcp", connections.port()), ElementsAre(htonl(INADDR_LOOPBACK)));
    EXPECT_THAT(listening_addresses("/proc/net/tcp6", connections.port()), IsEmpty());
    juce::StreamingSocket otherLoopbackAddress;
    EXPECT_FALSE(otherLoopbackAddress.connect("127.0.0.2", connections.port(), 500));
    // Every IPv4 address of the machine other than the loopback one must be refused as well.
    for (const auto& address : juce::IPAddress::getAllAddresses())
    {
        if (address.isIPv6 || address == juce::IPAddress::local())
            continue;
        juce::StreamingSocket outside;
        EXPECT_FALSE(outside.connect(address.toString(), connections.port(), 500)) << address.toString();
    }
}

TEST_F(ConnectionsTest, ASecondServerOnTheSamePortDoesNotListen)
{
    // The second server cannot bind the port that is already taken, so it stays idle and sees none
    // of the first server's peers.
    const Connections second(connections.port());
    EXPECT_FALSE(second.isListening());
    auto peer = identifiedPeer(new_instance_id());
    EXPECT_THAT(second.connectedInstances(), IsEmpty());
}

TEST_F(ConnectionsTest, IdentifyingListsTheConnectionAndFiresChangedOnTheMessageThread)
{
    int changes = 0;
    bool allOnMessageThread = true;
    // The subscription stays alive for the whole test through this local.
    const auto subscription = connections.changed.subscribe([&] {
        ++changes;
        allOnMessageThread &= juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    // This peer connects but never identifies; it must neither be listed nor receive broadcasts.
    auto pendingPeer = connectPeer();
    // The fixed prefix makes the label predictable: a label is "Instance " followed by the first
    // four characters of the id.
    const std::string id = "0f3a" + new_instance_id().substr(4);
    auto peer = identifiedPeer(id);
    ASSERT_TRUE(pump_until([&] { return changes == 1; }));
    EXPECT_TRUE(allOnMessageThread);
    EXPECT_THAT(connections.connectedInstances(), ElementsAre(Pair("Instance 0f3a", id)));

    // Sends reach identified connections only.
    connections.sendToAll(session_sync_message(12.5));
    EXPECT_EQ(peer->receive(), Json::parse(R"({"session_sync":{"timestamp":12.5}})"));
    // 100 ms without a payload counts as nothing arriving.
    EXPECT_FALSE(pendingPeer->receivePayload(100));
}

TEST_F(ConnectionsTest, ListsInstancesInIdOrderAndSendsToEachInThatOrder)
{
    const std::string later = "a9c2" + new_instance_id().substr(4);
    const std::string earlier = "0f3a" + new_instance_id().substr(4);
    // The later id identifies first, so the order of the listing comes from the ids and not from
    // the order of arrival.
    auto laterPeer = identifiedPeer(later);
    auto earlierPeer = identifiedPeer(earlier);
    EXPECT_THAT(connections.connectedInstances(),
                ElementsAre(Pair("Instance 0f3a", earlier), Pair("Instance a9c2", later)));

    EXPECT_TRUE(connections.sendTo(later, log_message("only later")));
    // An id that no connection holds makes sendTo return false.
    EXPECT_FALSE(connections.sendTo(new_instance_id(), log_message("nobody")));
    EXPECT_EQ(laterPeer->receive(), (Json{{"log", {{"log", "only later"}}}}));
    EXPECT_FALSE(earlierPeer->receivePayload(100));
}

TEST_F(ConnectionsTest, ADuplicateIdIsRefusedAndTheAskingConnectionStaysUnlisted)
{
    const auto id = new_instance_id();
    auto first = identifiedPeer(id);
    auto second = connectPeer();
    second->send(identify(id));
    EXPECT_EQ(second->receive(), (Json{{"id_already_taken", {{"uuid", id}}}}));
    EXPECT_EQ(connections.connectedInstances().size(), 1u);

    // The refused one is still pending: its requests are ignored until it identifies anew.
    second->send(assign_chord_track());
    const auto fresh = new_instance_id();
    second->send(identify(fresh));
    ASSERT_TRUE(waitUntilListed(fresh));
    waitUntilHandled(*second);
    ASSERT_EQ(assigned.count(), 1u);
    EXPECT_EQ(assigned.all()[0].senderId, fresh);

    EXPECT_TRUE(connections.sendTo(id, log_message("first")));
    EXPECT_EQ(first->receive(), (Json{{"log", {{"log", "first"}}}}));
}

TEST_F(ConnectionsTest, RequestsReachTheirHandlerOnTheConnectionThreadOnlyOnceIdentified)
{
    auto peer = connectPeer();
    const auto id = new_instance_id();
    // Three messages in one segment: ignored, identify, handled.
    const auto frame = [](const Json& message) {
        const auto block = make_frame(message.dump());
        return std::string(static_cast<const char*>(block.getData()), block.getSize());
    };
    peer->sendBytes(frame(assign_chord_track()) + frame(identify(id)) +
                    frame({{"assign_track", {{"track", {{"trackId", 7}}}}}}));
    ASSERT_TRUE(pump_until([&] { return assigned.count() == 1; }));
    // Gives any stray late handler call time to land before the count is checked.
    pump_for(50);

    const auto requests = assigned.all();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].senderId, id);
    EXPECT_EQ(requests[0].payload, (Json{{"track", {{"trackId", 7}}}}));
    // Handlers run on the connection thread, not on the message thread.
    EXPECT_FALSE(requests[0].onMessageThread);
}

TEST_F(ConnectionsTest, ASecondIdentifyReKeysTheConnection)
{
    const auto first = new_instance_id();
    const auto second = new_instance_id();
    auto peer = identifiedPeer(first);
    peer->send(identify(second));
    ASSERT_TRUE(waitUntilListed(second));
    EXPECT_FALSE(isListed(first));
    // The old id is gone, so sends to it fail.
    EXPECT_FALSE(connections.sendTo(first, log_message("x")));
    waitUntilHandled(*peer);
    EXPECT_EQ(assigned.all().back().senderId, second);
}

TEST_F(ConnectionsTest, RestoringAnIdReKeysAndTellsTheHandlerThePreviousId)
{
    int changes = 0;
    const auto subscription = connections.changed.subscribe([&] { ++changes; });
    const auto fresh = new_instance_id();
    const auto saved = new_instance_id();
    auto peer = identifiedPeer(fresh);
    ASSERT_TRUE(pump_until([&] { return changes == 1; }));

    CapturedStdout output;
    peer->send(restore(saved));
    // changes reaching 2 shows that the re-keying fires changed a second time.
    ASSERT_TRUE(pump_until([&] { return restored.count() == 1 && changes == 2; }));

    EXPECT_THAT(connections.connectedInstances(), ElementsAre(Pair("Instance " + saved.substr(0, 4), saved)));
    // The handler is told the id the sender held before the restore, while its payload carries the
    // restored id.
    EXPECT_EQ(restored.all()[0].senderId, fresh);
    EXPECT_EQ(restored.all()[0].payload, (Json{{"restored_uuid", saved}}));
    EXPECT_THAT(output.text(), HasSubstr("track plugin (" + fresh + ") restored it's uuid: " + saved + "\n"));
}

TEST_F(ConnectionsTest, RestoreMessagesThatChangeNothingAreIgnored)
{
    const auto id = new_instance_id();
    auto unidentified = connectPeer();
    // Restore from a connection that has not identified is ignored; if it were not, the later
    // identify with this same id would be refused.
    unidentified->send(restore(id));
    auto peer = identifiedPeer(new_instance_id());
    // The plugin's own id again: hosts re-apply their state.
    const auto own = connections.connectedInstances()[0].second;
    // A restore of the id already held changes nothing and must not reach the handler.
    peer->send(restore(own));
    waitUntilHandled(*peer);
    unidentified->send(identify(id));
    ASSERT_TRUE(waitUntilListed(id));

    EXPECT_EQ(restored.count(), 0u);
    EXPECT_EQ(connections.connectedInstances().size(), 2u);
}

TEST_F(ConnectionsTest, RestoringAnIdThatALiveConnectionHoldsIsRefusedAndKeepsBothEntries)
{
    const auto held = new_instance_id();
    const auto mine = new_instance_id();
    auto holder = identifiedPeer(held);
    auto peer = identifiedPeer(mine);
    // The restore asks for an id another live connection holds and is answered with
    // id_already_taken.
    peer->send(restore(held));
    EXPECT_EQ(peer->receive(), (Json{{"id_already_taken", {{"uuid", held}}}}));
    EXPECT_TRUE(isListed(held));
    EXPECT_TRUE(isListed(mine));
    EXPECT_EQ(restored.count(), 0u);
    EXPECT_TRUE(connections.sendTo(held, log_message("still yours")));
    EXPECT_EQ(holder->receive(), (Json{{"log", {{"log", "still yours"}}}}));
}

TEST_F(ConnectionsTest, AQuickReconnectWithTheSameIdIsNotRefusedForTheDeadConnection)
{
    const auto id = new_instance_id();
    auto before = identifiedPeer(id);
    // Removing the closed connection is left to the message thread, which does not run until the
    // pump further down.
    before->close();

    // The message loop does not run here, so the dead connection is still in the table.
    auto after = connectPeer();
    after->send(identify(id));
    after->send(assign_chord_track());
    // Sleeps rather than pumping, to keep the queued removal from running; handlers run on the
    // connection thread, so the count rises without the loop.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (assigned.count() == 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep(2);
    ASSERT_EQ(assigned.count(), 1u) << "refused: " << after->receive(100).value_or(Json()).dump();
    EXPECT_EQ(assigned.all()[0].senderId, id);
    EXPECT_TRUE(connections.sendTo(id, log_message("to the new one")));
    EXPECT_EQ(after->receive(), (Json{{"log", {{"log", "to the new one"}}}}));

    // Removing the dead one later leaves the new one alone.
    pump_for(200);
    EXPECT_THAT(connections.connectedInstances(), ElementsAre(Pair(::testing::_, id)));
    EXPECT_TRUE(connections.sendTo(id, log_message("again")));
    EXPECT_EQ(after->receive(), (Json{{"log", {{"log", "again"}}}}));
}

TEST_F(ConnectionsTest, ALostConnectionIsRemovedOnTheMessageThread)
{
    int changes = 0;
    const auto subscription = connections.changed.subscribe([&] { ++changes; });
    const auto id = new_instance_id();
    auto identified = identifiedPeer(id);
    auto unidentified = connectPeer();
    ASSERT_TRUE(pump_until([&] { return changes == 1; }));

    CapturedStdout captured;
    identified->close();
    unidentified->close();
    // Change 2 is the identified peer's removal and change 3 the unidentified one's, so losing a
    // connection that never identified also fires changed.
    const bool bothRemoved = pump_until([&] { return changes == 3; });
    pump_for(50);
    const auto& output = captured.text();

    EXPECT_TRUE(bothRemoved);
    EXPECT_EQ(changes, 3);
    EXPECT_THAT(connections.connectedInstances(), IsEmpty());
    // Each lost connection writes these three lines, so two losses give 6 matches.
    const std::regex line(R"(IPC@thread:\d+\|(on connection lost|remove connection|destroying connection)\n)");
    EXPECT_EQ(std::distance(std::sregex_iterator(output.begin(), output.end(), line), std::sregex_iterator()), 6)
        << output;
}

TEST_F(ConnectionsTest, WritesItsLinkEventsWithTheThreadId)
{
    CapturedStdout captured;
    auto peer = identifiedPeer(new_instance_id());
    const auto& output = captured.text();
    // Anchored at the start of the captured output: creating the connection object is logged
    // before the connection is reported as made.
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(^IPC@thread:\d+\|connection object created\n)"
                                                     R"(IPC@thread:\d+\|on connection made\n)")))
        << output;
}

struct BadInput
{
    const char* name;
    std::string bytes;
    // Whether the server is expected to hang up on the offender.
    bool closesTheConnection;
    // Whether the server is expected to log "unrecognized message received.".
    bool unrecognized;
};

std::string framed(const std::string& payload)
{
    const auto block = make_frame(payload);
    return {static_cast<const char*>(block.getData()), block.getSize()};
}

// Eight bytes: magic then length, each little-endian, since byte i takes bits 8i to 8i+7. A length
// of 2 becomes 02 00 00 00.
std::string raw_header(std::uint32_t magic, std::uint32_t length)
{
    std::string bytes(8, '\0');
    for (size_t i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<char>(magic >> (8 * i));
        bytes[4 + i] = static_cast<char>(length >> (8 * i));
    }
    return bytes;
}

class ConnectionsBadInput : public ConnectionsTest, public ::testing::WithParamInterface<BadInput>
{
};

TEST_P(ConnectionsBadInput, LeavesTheServerServingItsOtherPeers)
{
    const auto& input = GetParam();
    const auto bystanderId = new_instance_id();
    auto bystander = identifiedPeer(bystanderId);
    const auto offenderId = new_instance_id();
    auto offender = identifiedPeer(offenderId);

    CapturedStdout captured;
    offender->sendBytes(input.bytes);
    // Framing errors close the connection. Otherwise the marker request shows that the bad frame
    // has been processed and that the offender is still listed.
    if (input.closesTheConnection)
    {
        EXPECT_TRUE(offender->waitUntilClosed());
        EXPECT_TRUE(pump_until([&] { return !isListed(offenderId); }));
    }
    else
    {
        waitUntilHandled(*offender);
        EXPECT_TRUE(isListed(offenderId));
    }
    const auto& output = captured.text();
    EXPECT_EQ(output.find("unrecognized message received.\n") != std::string::npos, input.unrecognized) << output;

    // The bystander is checked both ways: its requests are still handled, and broadcasts still
    // reach it.
    waitUntilHandled(*bystander);
    connections.sendToAll(log_message("still here"));
    EXPECT_EQ(bystander->receive(), (Json{{"log", {{"log", "still here"}}}}));
}

// The first two cases break the framing itself (wrong magic, length with the top bit set) and
// close the connection. The rest are well-framed payloads that are dropped one by one; a name with
// no handler is dropped without the unrecognized log.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ConnectionsBadInput,
    ::testing::Values(
        BadInput{"wrong_magic", raw_header(0x12345678, 2) + "{}", true, false},
        BadInput{"two_gibibyte_length", raw_header(frameMagic, 0x80000000u) + "{}", true, false},
        BadInput{"not_json", framed("{\"identify\":"), false, true},
        BadInput{"invalid_utf8", framed("{\"identify\":{\"uuid\":\"\xc3\"}}"), false, true},
        BadInput{"empty_array", framed("[]"), false, true},
        BadInput{"empty_object", framed("{}"), false, true},
        BadInput{"payload_not_an_object", framed(R"({"identify":"0123"})"), false, true},
        BadInput{"identify_without_uuid", framed(R"({"identify":{}})"), false, true},
        BadInput{"identify_with_a_number", framed(R"({"identify":{"uuid":42}})"), false, true},
        BadInput{"upper_case_id", framed(R"({"identify":{"uuid":"0123456789ABCDEF0123456789ABCDEF"}})"), false, true},
        BadInput{"dashed_id", framed(R"({"identify":{"uuid":"01234567-89ab-cdef-0123-456789abcdef"}})"), false, true},
        BadInput{"short_restored_id",
                 framed(R"({"track_plugin_did_restore_id_after_initial_connect":{"restored_uuid":"abc"}})"), false, true},
        BadInput{"unknown_name", framed(R"({"update_name":{"anything":[1,2]}})"), false, false},
        BadInput{"nested_as_deep_as_a_frame_allows", framed(testing::deepest_message("identify")), false, true},
        BadInput{"request_nested_too_deep", framed(testing::nested_message("assign_track", maxMessageDepth)), false,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionsTest, ATruncatedFrameFollowedByTheCloseIsALostConnection)
{
    const auto id = new_instance_id();
    auto peer = identifiedPeer(id);
    // The header promises 64 bytes but only seven follow before the close.
    peer->sendBytes(raw_header(frameMagic, 64) + R"({"ident)");
    peer->close();
    EXPECT_TRUE(pump_until([&] { return !isListed(id); }));
}

TEST_F(ConnectionsTest, AHandlerThatThrowsDropsOnlyThatMessage)
{
    connections.registerHandler("auto_create_and_assign_track", [](std::string, Json payload) {
        // at throws on the missing key; the throw must be caught and logged as unrecognized while
        // the connection keeps serving.
        payload.at("track_name").get<std::string>();
    });
    auto peer = identifiedPeer(new_instance_id());
    CapturedStdout output;
    peer->send({{"auto_create_and_assign_track", Json::object()}});
    waitUntilHandled(*peer);
    // The output must be exactly this one line, with nothing else logged for the failed message.
    EXPECT_EQ(output.text(), "unrecognized message received.\n");
}

TEST_F(ConnectionsTest, SendsNonAsciiTextAsRawUtf8)
{
    auto peer = identifiedPeer(new_instance_id());
    connections.sendToAll(auto_create_and_assign_track_message("Gitarre \xc3\xa4 \xe2\x99\xad"));
    const std::string expected =
        "{\"auto_create_and_assign_track\":{\"track_name\":\"Gitarre \xc3\xa4 \xe2\x99\xad\"}}";
    EXPECT_EQ(peer->receivePayload(), expected);
    // The header's length counts bytes, not characters.
    EXPECT_EQ(peer->lastHeader, raw_header(frameMagic, static_cast<std::uint32_t>(expected.size())));
}

TEST_F(ConnectionsTest, ClosesConnectionsBeyondSixtyFour)
{
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (std::size_t i = 0; i < Connections::maxConnections; ++i)
        peers.push_back(identifiedPeer(new_instance_id()));
    auto oneTooMany = connectPeer();
    // One connection past the limit is closed at once.
    EXPECT_TRUE(oneTooMany->waitUntilClosed());

    peers.front()->close();
    // Only after the closed peer's removal has run is there room again for a new peer.
    ASSERT_TRUE(pump_until([&] { return connections.connectedInstances().size() == Connections::maxConnections - 1; }));
    auto welcomeAgain = identifiedPeer(new_instance_id());
}

TEST_F(ConnectionsTest, ClosesAConnectionFromAnotherUserAtOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to start a client as another user";

    CapturedStdout captured;
    const int port = connections.port();
    const pid_t child = ::fork();
    // After fork in a multithreaded process, only async-signal-safe calls are sound in the child.
    // Exit codes 2, 3 and 4 tell the failed step apart.
    if (child == 0)
    {
        // System calls only: the parent has threads. Exit 0 when the server hangs up.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        const std::string message = framed(identify("0123456789abcdef0123456789abcdef").dump());
        ::send(client, message.data(), message.size(), MSG_NOSIGNAL);
        pollfd status{client, POLLIN, 0};
        char byte = 0;
        // A readable socket whose recv returns 0 or an error means the server hung up. Received
        // data or a 5 s timeout fails with 4.
        if (::poll(&status, 1, 5000) != 1 || ::recv(client, &byte, 1, 0) > 0)
            ::_exit(4);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    pump_for(50);
    const auto& output = captured.text();

    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_THAT(connections.connectedInstances(), IsEmpty());
    // The connection is closed before a connection object is ever created for it.
    EXPECT_THAT(output, ::testing::Not(HasSubstr("connection object created")));
}

double now_ms()
{
    // Wall-clock milliseconds, the same scale as the timestamps the player stamps on its notes.
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST_F(ConnectionsTest, PeersThatStopReadingNeitherHoldTheSendersNorDelayTheOthers)
{
    constexpr int stalledCount = 8;
    std::vector<std::unique_ptr<RawPeer>> stalled;
    std::vector<std::string> ids;
    for (int i = 0; i < stalledCount; ++i)
    {
        ids.push_back(new_instance_id());
        // These peers identify but never read, so their socket buffers fill up.
        stalled.push_back(identifiedPeer(ids.back()));
    }
    const auto goodId = new_instance_id();
    auto good = identifiedPeer(goodId);
    ids.push_back(goodId);

    // The good peer reads everything and notes how late each note comes against its due time.
    std::atomic<double> worstLateness = 0.0;
    std::atomic<int> notesReceived = 0;
    std::thread reader([&] {
        // Stops on the end marker, or when no payload arrives for 5 s.
        while (const auto payload = good->receivePayload(5000))
        {
            if (*payload == encode(log_message("end")))
                break;
            if (payload->rfind("{\"note_on\"", 0) == 0)
            {
                // Lateness is arrival time minus the due time stamped by the player.
                const double late = now_ms() - Json::parse(*payload).at("note_on").at("timestamp").get<double>();
                worstLateness = std::max(worstLateness.load(), late);
                ++notesReceived;
            }
        }
    });

    // A player period every 17 ms sends a note to every peer, stamped with the period's due
    // time, while the message thread sends big messages to all.
    constexpr int periods = 120;
    const auto period = std::chrono::milliseconds(17);
    std::atomic<long long> longestPeriodUs = 0;
    std::atomic<bool> playing = true;
    std::thread player([&] {
        const auto start = std::chrono::steady_clock::now();
        const double startMs = now_ms();
        for (int k = 0; k < periods; ++k)
        {
            // Sleeping until start + k * period keeps the periods from drifting. The stamp startMs
            // + k * 17.0 is the same due time on the wall clock.
            std::this_thread::sleep_until(start + k * period);
            const auto began = std::chrono::steady_clock::now();
            for (const auto& id : ids)
                connections.sendTo(id, note_on_message({60, 100, startMs + k * 17.0}));
            const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
            longestPeriodUs = std::max(longestPeriodUs.load(), static_cast<long long>(took.count()));
        }
        playing = false;
    });
    long long longestBroadcastUs = 0;
    // A 64 KiB log message, so that the buffers of the stalled peers fill quickly.
    const auto bulk = log_message(std::string(64 * 1024, 'x'));
    while (playing)
    {
        const auto began = std::chrono::steady_clock::now();
        connections.sendToAll(bulk);
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
        longestBroadcastUs = std::max(longestBroadcastUs, static_cast<long long>(took.count()));
        // Pumping between broadcasts lets message-thread work, such as dropping stalled peers, run
        // while the player plays.
        pump_for(20);
    }
    player.join();
    // Sent after the player has joined, so every note precedes the end marker.
    connections.sendTo(goodId, log_message("end"));
    reader.join();

    // Before, each peer that stopped reading held a send for 250 ms, one after another.
    EXPECT_EQ(notesReceived, periods);
    EXPECT_LT(worstLateness, 200.0);
    EXPECT_LT(longestPeriodUs, 200'000);
    EXPECT_LT(longestBroadcastUs, 1'000'000);
    // The peers that left their messages unread are dropped.
    EXPECT_TRUE(pump_until([&] { return connections.connectedInstances().size() == 1; }));
    for (auto& peer : stalled)
        EXPECT_TRUE(peer->waitUntilClosed(1000));
}

struct IdlePeers
{
    const char* name;
    // Whether each idle peer identifies before sending its bytes.
    bool identified;
    // Sent once and then never finished.
    std::string bytes;
    // The time limit within which the server must close such a peer.
    int timeLimitMs;
};

class ConnectionsIdlePeers : public ConnectionsTest, public ::testing::WithParamInterface<IdlePeers>
{
};

TEST_P(ConnectionsIdlePeers, AreClosedInTimeAndTheLinkServesNewcomersAgain)
{
    const auto& idle = GetParam();
    const auto bystanderId = new_instance_id();
    auto bystander = identifiedPeer(bystanderId);
    std::vector<std::unique_ptr<RawPeer>> peers;
    // With the bystander, the idle peers fill the table up to maxConnections, so the extra peer
    // below is closed at once.
    for (std::size_t i = 1; i < Connections::maxConnections; ++i)
        peers.push_back(idle.identified ? identifiedPeer(new_instance_id()) : connectPeer());
    const auto began = std::chrono::steady_clock::now();
    for (auto& peer : peers)
        peer->sendBytes(idle.bytes);
    EXPECT_TRUE(connectPeer()->waitUntilClosed());

    // Allows 3000 ms of slack over the limit, while the next check makes sure the peer was not
    // closed much earlier than 80% of it.
    ASSERT_TRUE(peers.front()->waitUntilClosed(idle.timeLimitMs + 3000));
    // A connection that never identifies counts from its accept, a little before `began`.
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(idle.timeLimitMs * 8 / 10));
    for (auto& peer : peers)
        EXPECT_TRUE(peer->waitUntilClosed(1000));

    // Like a Track plugin, the newcomer tries again until it is let in.
    const auto newcomerId = new_instance_id();
    std::unique_ptr<RawPeer> newcomer;
    // Each attempt waits 300 ms to be listed; the outer pump_until keeps retrying until an idle
    // peer's slot has been freed.
    EXPECT_TRUE(pump_until([&] {
        newcomer = connectPeer();
        newcomer->send(identify(newcomerId));
        return pump_until([&] { return isListed(newcomerId); }, 300);
    }));
    EXPECT_TRUE(isListed(bystanderId));
    waitUntilHandled(*bystander);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, ConnectionsIdlePeers,
    ::testing::Values(IdlePeers{"stalled_inside_a_frame", true, raw_header(frameMagic, 100) + R"({"assi)",
                                FramedConnection::frameTimeLimitMs},
                      IdlePeers{"stalled_inside_a_header", true, raw_header(frameMagic, 100).substr(0, 5),
                                FramedConnection::frameTimeLimitMs},
                      IdlePeers{"never_identified", false, "", Connections::identifyTimeLimitMs}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionsAndChildProcesses, AProgramStartedWhileServingHoldsNoneOfTheLinksHandles)
{
    auto connections = std::make_unique<Connections>(0);
    const int port = connections->port();
    RawPeer peer(port);
    const auto id = new_instance_id();
    peer.send(identify(id));
    ASSERT_TRUE(pump_until([&] { return connections->connectedInstances().size() == 1; }));

    testing::SpawnedChild child;
    ASSERT_TRUE(child.isRunning());
    // The child must hold none of the server's sockets or event counters, checked against the name
    // of the connected peer's socket among others.
    EXPECT_THAT(child.tcpSocketsAndEventCounters({testing::socket_name(peer.handle())}), IsEmpty());

    // Once Main has gone, its port is free again although the program runs on.
    connections.reset();
    // A new server can bind the same port while the child still runs, which shows the child did
    // not inherit the listening socket.
    EXPECT_TRUE(Connections(port).isListening());
}

TEST(ConnectionsShutdown, ClosesEveryConnectionAndRunsNoLateWork)
{
    auto connections = std::make_unique<Connections>(0);
    int changes = 0;
    connections->changed.subscribePermanently([&] { ++changes; });
    RawPeer identified(connections->port());
    identified.send(identify(new_instance_id()));
    RawPeer unidentified(connections->port());
    RawPeer leaving(connections->port());
    ASSERT_TRUE(pump_until([&] { return changes == 1; }));

    // Work posted for this loss and for the identify below is still queued at destruction.
    leaving.close();
    unidentified.send(identify(new_instance_id()));
    // Gives the connection threads time to post their work before destruction.
    juce::Thread::sleep(50);
    connections.reset();

    EXPECT_TRUE(identified.waitUntilClosed());
    EXPECT_TRUE(unidentified.waitUntilClosed());
    // Pumps the loop so that any work still queued would run now; changes staying at 1 shows that
    // none of it does.
    pump_for(100);
    EXPECT_EQ(changes, 1);
}

TEST(ConnectionsOnTheLinkPort, ServesTrackPluginsOnPort9010)
{
    // Holds the port lock while probing and serving the default port.
    const orbelane::testing::PortLock lock(Connections::defaultPort);
    if (!orbelane::testing::is_port_free(Connections::defaultPort))
        GTEST_SKIP() << "port 9010 is in use by another program";

    // The default constructor serves Connections::defaultPort, which must be 9010.
    const Connections connections;
    ASSERT_TRUE(connections.isListening());
    EXPECT_EQ(connections.port(), 9010);
    RawPeer peer(9010);
    const auto id = new_instance_id();
    peer.send(identify(id));
    EXPECT_TRUE(pump_until([&] { return connections.connectedInstances().size() == 1; }));
}
} // namespace
} // namespace orbelane::music::track_plugins
