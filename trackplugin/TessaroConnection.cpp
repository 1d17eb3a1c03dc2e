#include "trackplugin/TessaroConnection.h"

#include "engine/link/LinkPayloads.h"
#include "engine/link/PeerUser.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <utility>

namespace orbelane::music::track_plugins
{
TessaroConnection::TessaroConnection(int port_, int connectTimeoutMs_, int retryDelayMs_,
                                     std::function<void()> whenLost_)
    : port(port_), connectTimeoutMs(connectTimeoutMs_), retryDelayMs(retryDelayMs_),
      instanceId(juce::Uuid()), reconnect([this] { startConnecting(); }), whenLost(std::move(whenLost_))
{
}

// The gate closes first: an attempt that runs now finishes, later ones do nothing, and a loss
// raised by the disconnect below only posts such a later one.
TessaroConnection::~TessaroConnection()
{
    gate.close();
    disconnect();
}

void TessaroConnection::startConnecting()
{
    juce::MessageManager::callAsync(gate.wrap([this] { attemptConnect(); }));
}

void TessaroConnection::attemptConnect()
{
    if (!connectToMain())
        retry.start(retryDelayMs, gate.wrap([this] { reconnect(); }));
}

// Only a listener on this computer that runs as this user is Tessaro Main to us.
bool TessaroConnection::connectToMain()
{
    auto socket = LinkSocket::connectToLoopback(port, connectTimeoutMs);
    if (!socket.isOpen() || !is_same_user_peer(socket.handle()))
        return false;
    initialiseWithSocket(std::move(socket));
    return true;
}

void TessaroConnection::connectionMade()
{
    ++madeCount;
    madeAt = Clock::now();
    sendIdentify();
}

// A connection closed soon after it was made (a full Main, a stranger on the port) counts as
// a failed attempt: the next one waits the retry delay instead of looping on the message
// thread.
void TessaroConnection::connectionLost()
{
    whenLost();
    if (Clock::now() - madeAt.load() < std::chrono::milliseconds(retryDelayMs))
        retry.start(retryDelayMs, gate.wrap([this] { reconnect(); }));
    else
        reconnect();
}

// A malformed or unexpected message is dropped without a word; the connection stays.
void TessaroConnection::messageReceived(const juce::MemoryBlock& payload)
{
    try
    {
        receive(decode({static_cast<const char*>(payload.getData()), payload.getSize()}));
    }
    catch (const std::exception&)
    {
    }
}

void TessaroConnection::receive(LinkMessage message)
{
    if (message.name != message_name::id_already_taken)
        return dispatch(message.name, std::move(message.payload));
    takeNewId();
    sendIdentify();
}

void TessaroConnection::takeNewId()
{
    instanceId.write([](juce::Uuid& id) { id = juce::Uuid(); });
}

void TessaroConnection::registerHandler(const std::string& messageName, Handler handler)
{
    handlers.write([&](auto& table) { table[messageName] = std::move(handler); });
}

void TessaroConnection::dispatch(const std::string& messageName, nlohmann::json payload)
{
    handlers.read([&](const auto& table) {
        if (const auto handler = table.find(messageName); handler != table.end())
            handler->second(std::move(payload));
    });
}

juce::Uuid TessaroConnection::instanceIdValue() const
{
    juce::Uuid copy = juce::Uuid::null();
    instanceId.read([&](const juce::Uuid& id) { copy = id; });
    return copy;
}

void TessaroConnection::setInstanceId(const juce::Uuid& newId)
{
    instanceId.write([&](juce::Uuid& id) { id = newId; });
}

std::string TessaroConnection::instanceIdText() const
{
    return instanceIdValue().toString().toStdString();
}

bool TessaroConnection::sendIdentify()
{
    return send(identify_message(instanceIdText()));
}

bool TessaroConnection::sendAssignTrack(const TrackHandle& track)
{
    return send(assign_track_message(track));
}

bool TessaroConnection::sendAutoCreateAndAssignTrack(const std::string& trackName)
{
    return send(auto_create_and_assign_track_message(trackName));
}

bool TessaroConnection::sendRestoredId(const juce::Uuid& restoredId)
{
    return send(restored_id_message(restoredId.toString().toStdString()));
}

bool TessaroConnection::sendLog(const std::string& text)
{
    return send(log_message(text));
}

bool TessaroConnection::send(const LinkMessage& message)
{
    return sendMessage(encode(message));
}
} // namespace orbelane::music::track_plugins
