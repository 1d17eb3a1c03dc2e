#pragma once

#include "engine/link/LinkMessage.h"
#include "engine/link/LoopbackListener.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orbelane::music::track_plugins::testing
{
using SteadyTime = std::chrono::steady_clock::time_point;

struct ReceivedMessage
{
    int connection = 0; // 0 for the first connection accepted, and so on
    LinkMessage message;
    SteadyTime at;
};

// Tessaro Main as a Track plugin sees it from outside: listens on 127.0.0.1, records every
// connection and every message with the moment it arrived, and sends whatever a test wants,
// well-formed or not, on the latest connection.
class FakeMain
{
public:
    // Port 0 picks a free port. Throws std::runtime_error when it cannot listen.
    explicit FakeMain(int port = 0);
    ~FakeMain();
    FakeMain(const FakeMain&) = delete;
    FakeMain& operator=(const FakeMain&) = delete;

    int port() const { return listeningPort; }

    // Runs the message loop until the count-th message of that name (from 1) has arrived.
    std::optional<ReceivedMessage> waitFor(const std::string& name, int count = 1, int timeoutMs = 5000);
    // Runs the message loop until the count-th connection (from 1) has been accepted.
    std::optional<SteadyTime> waitForConnection(int count = 1, int timeoutMs = 5000);

    std::vector<ReceivedMessage> received(const std::string& name) const;
    std::vector<ReceivedMessage> receivedAll() const;
    int connectionCount() const;

    // On the latest connection; false when there is none or the write fails.
    bool send(const LinkMessage& message);
    bool sendPayload(const std::string& payload);
    bool sendBytes(const std::string& bytes);

    // Closes every connection; the listener stays.
    void dropConnections();

private:
    class Connection;

    void accept(LinkSocket socket);
    void record(int connection, std::string payload);
    Connection* latest() const;

    mutable std::mutex mutex;
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<SteadyTime> acceptedAt;
    std::vector<ReceivedMessage> messages;
    LoopbackListener listener;
    int listeningPort = 0;
};
} // namespace orbelane::music::track_plugins::testing
