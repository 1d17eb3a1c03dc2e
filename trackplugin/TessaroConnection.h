#pragma once

#include "engine/link/FramedConnection.h"
#include "engine/link/LinkMessage.h"
#include "model/Guarded.h"
#include "model/Song.h"
#include "trackplugin/CallbackGate.h"
#include "trackplugin/DelayedCall.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <string>

namespace orbelane::music::track_plugins
{
// The Track plugin's end of the Track link: keeps trying to reach Tessaro Main on 127.0.0.1,
// identifies itself on every connection, starts over when the connection is lost, takes a new
// id when Tessaro Main refuses the current one, and hands every other message to the handler
// registered for its name.
//
// Connection attempts run on the message thread; received messages are handled on the
// connection's own thread. Safe to destroy on any thread, also while an attempt runs.
class TessaroConnection : public FramedConnection
{
public:
    // Called on the connection thread with the message's payload; may throw, which drops the
    // message.
    using Handler = std::function<void(nlohmann::json payload)>;

    static constexpr int defaultPort = 9010;
    static constexpr int defaultConnectTimeoutMs = 250;
    static constexpr int defaultRetryDelayMs = 500;

    // whenLost runs on the connection thread each time an established connection is lost,
    // before the next attempt.
    TessaroConnection(int port = defaultPort, int connectTimeoutMs = defaultConnectTimeoutMs,
                      int retryDelayMs = defaultRetryDelayMs, std::function<void()> whenLost = [] {});
    ~TessaroConnection() override;

    // Any thread: posts a connection attempt to the message thread and returns at once.
    void startConnecting();

    // Sets the handler of a message name, replacing an earlier one. A handler must not register
    // handlers.
    void registerHandler(const std::string& messageName, Handler handler);
    void dispatch(const std::string& messageName, nlohmann::json payload);

    juce::Uuid instanceIdValue() const;
    void setInstanceId(const juce::Uuid& id);
    // The id as the link writes it: 32 lower-case hexadecimal digits.
    std::string instanceIdText() const;

    // How many connections have been made so far; a request sent on an earlier connection may
    // never have been answered.
    int connectionsMade() const noexcept { return madeCount; }

    // Each returns whether the frame was written; a failed write changes nothing.
    bool sendIdentify();
    bool sendAssignTrack(const TrackHandle& track);
    bool sendAutoCreateAndAssignTrack(const std::string& trackName);
    bool sendRestoredId(const juce::Uuid& restoredId);
    bool sendLog(const std::string& text);

    const int port;
    const int connectTimeoutMs;
    const int retryDelayMs;

private:
    void attemptConnect();
    bool connectToMain();
    void connectionMade() override;
    void messageReceived(const juce::MemoryBlock& payload) override;
    void connectionLost() override;
    void receive(LinkMessage message);
    void takeNewId();
    bool send(const LinkMessage& message);

    CallbackGate gate;
    Guarded<juce::Uuid> instanceId;
    std::function<void()> reconnect;
    const std::function<void()> whenLost;
    Guarded<std::map<std::string, Handler>> handlers;
    DelayedCall retry;
    std::atomic<int> madeCount{0};
    std::atomic<Clock::time_point> madeAt{};
};
} // namespace orbelane::music::track_plugins
