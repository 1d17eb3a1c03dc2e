#pragma once

#include "engine/link/FramedConnection.h"
#include "engine/link/LinkMessage.h"
#include "engine/link/LoopbackListener.h"
#include "model/Event.h"
#include "model/Guarded.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace orbelane::music::track_plugins
{
// Tessaro Main's side of the Track link: accepts Track plugins of this user on 127.0.0.1,
// gives each connection the id it announces, hands every other request to the handler
// registered for its name, and sends to one or all identified Track plugins.
//
// Lives on the message thread: construct and destroy it there (or on a host thread while the
// message thread may run; posted work and the destructor exclude each other).
class Connections
{
public:
    // Called on the sender's connection thread with copies of its id and the payload.
    using Handler = std::function<void(std::string senderId, nlohmann::json payload)>;
    class ClientConnection;

    static constexpr int defaultPort = 9010;
    static constexpr std::size_t maxConnections = 64;
    // A Track plugin identifies as soon as it connects; a connection that has not within this
    // is closed, so that it does not hold a place.
    static constexpr int identifyTimeLimitMs = 5000;

    // Listens on 127.0.0.1:port; port 0 picks a free one (tests).
    explicit Connections(int port = defaultPort);
    ~Connections();

    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    // The set of identified connections or their ids changed. Fires on the message thread.
    Event changed;

    // False when the port was taken, by another Tessaro Main on this computer most likely.
    bool isListening() const noexcept { return listening; }
    int port() const { return listener.port(); }

    // Sets or replaces the handler of a message name. A handler must not register handlers.
    void registerHandler(const std::string& messageName, Handler handler);
    void dispatch(const std::string& senderId, const std::string& messageName, nlohmann::json payload);

    // Queues a message for the identified connection with that id; false when there is none,
    // or when it has left so much unread that it is dropped. Never waits for the peer.
    bool sendTo(const std::string& id, const LinkMessage& message);
    // Queues a message for every identified connection, in id order.
    void sendToAll(const LinkMessage& message);

    // ("Instance " + the id's first four characters, id) per identified connection, by id.
    std::vector<std::pair<std::string, std::string>> connectedInstances() const;

private:
    using Pending = std::vector<std::unique_ptr<ClientConnection>>;
    using Clients = std::map<std::string, std::unique_ptr<ClientConnection>>;
    enum class Claim
    {
        unchanged,
        taken,
        claimed
    };

    void accept(LinkSocket socket);
    std::unique_ptr<ClientConnection> createConnectionObject();
    std::size_t connectionCount();

    void handle(ClientConnection& connection, LinkMessage message);
    void identify(ClientConnection& connection, const std::string& id);
    void restoreId(ClientConnection& connection, LinkMessage message);
    Claim claimId(ClientConnection& connection, const std::string& wanted, bool onlyWhenIdentified,
                  std::string& previous);
    bool freeId(Clients& table, const std::string& id);
    void takeOutOfPending(ClientConnection& connection, Clients& table, const std::string& id);

    void connectionWasLost(ClientConnection& connection);
    void remove(const ClientConnection* connection);
    void raiseChanged();
    void postWhileAlive(std::function<void()> work);
    std::vector<ClientConnection*> allConnections();

    // Posted work runs only while the server lives; the destructor waits for running work.
    struct Lifetime
    {
        std::mutex mutex;
        bool alive = true;
    };

    bool listening = false;
    Guarded<Pending> pending;
    Guarded<Clients> clients;
    Guarded<std::map<std::string, Handler>> handlers;
    std::shared_ptr<Lifetime> lifetime = std::make_shared<Lifetime>();
    LoopbackListener listener;
};

// One accepted Track plugin: in `pending` until it identifies, then in `clients` under its id.
class Connections::ClientConnection : public FramedConnection
{
public:
    explicit ClientConnection(Connections& owner);
    ~ClientConnection() override;

    // Closed, broken or hung up by the peer: its id no longer counts as taken.
    bool isLost() const;
    // The connection has identified: it may stay as long as it likes.
    void welcome();

    // Empty until the connection identifies.
    Guarded<std::string> id;

private:
    void connectionMade() override;
    void messageReceived(const juce::MemoryBlock& bytes) override;
    void connectionLost() override;

    std::atomic<bool> destroying{false};
    Connections& owner;
};
} // namespace orbelane::music::track_plugins
