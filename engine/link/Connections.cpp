#include "engine/link/Connections.h"

#include "engine/link/LinkLog.h"
#include "engine/link/PeerUser.h"
#include "platform/MessageThread.h"

#include <algorithm>

namespace orbelane::music::track_plugins
{
Connections::Connections(int port)
    : listener([this](LinkSocket socket) { accept(std::move(socket)); })
{
    listening = listener.start(port);
}

Connections::~Connections()
{
    {
        const std::lock_guard lock(lifetime->mutex);
        lifetime->alive = false;
    }
    handlers.write([](auto& table) { table.clear(); });
    listener.stop();
    // Every connection thread ends before the tables go, so that none is left holding one.
    for (auto* connection : allConnections())
        connection->disconnect();
}

void Connections::registerHandler(const std::string& messageName, Handler handler)
{
    handlers.write([&](auto& table) { table[messageName] = std::move(handler); });
}

void Connections::dispatch(const std::string& senderId, const std::string& messageName, nlohmann::json payload)
{
    handlers.read([&](const auto& table) {
        if (const auto handler = table.find(messageName); handler != table.end())
            handler->second(senderId, std::move(payload));
    });
}

bool Connections::sendTo(const std::string& id, const LinkMessage& message)
{
    const auto text = encode(message);
    bool sent = false;
    clients.read([&](const Clients& table) {
        if (const auto client = table.find(id); client != table.end())
            sent = client->second->sendMessage(text);
    });
    return sent;
}

void Connections::sendToAll(const LinkMessage& message)
{
    const auto text = encode(message);
    clients.read([&](const Clients& table) {
        for (const auto& [id, client] : table)
            client->sendMessage(text);
    });
}

std::vector<std::pair<std::string, std::string>> Connections::connectedInstances() const
{
    std::vector<std::pair<std::string, std::string>> instances;
    clients.read([&](const Clients& table) {
        for (const auto& [id, client] : table)
            instances.emplace_back("Instance " + id.substr(0, 4), id);
    });
    return instances;
}

void Connections::accept(LinkSocket socket)
{
    // Other users' processes and connections beyond the limit are closed at once.
    if (!is_same_user_peer(socket.handle()) || connectionCount() >= maxConnections)
        return;
    auto connection = createConnectionObject();
    auto& started = *connection;
    pending.write([&](Pending& list) { list.push_back(std::move(connection)); });
    started.initialiseWithSocket(std::move(socket));
}

std::unique_ptr<Connections::ClientConnection> Connections::createConnectionObject()
{
    auto connection = std::make_unique<ClientConnection>(*this);
    log_link_event("connection object created");
    return connection;
}

std::size_t Connections::connectionCount()
{
    std::size_t count = 0;
    pending.read([&](const Pending& list) { count += list.size(); });
    clients.read([&](const Clients& table) { count += table.size(); });
    return count;
}

void Connections::handle(ClientConnection& connection, LinkMessage message)
{
    if (message.name == message_name::identify)
        identify(connection, instance_id_in(message.payload, "uuid"));
    else if (message.name == message_name::track_plugin_did_restore_id_after_initial_connect)
        restoreId(connection, std::move(message));
    // Requests count only from an identified Track plugin.
    else if (const auto id = connection.id.get(); !id.empty())
        dispatch(id, message.name, std::move(message.payload));
}

void Connections::identify(ClientConnection& connection, const std::string& id)
{
    std::string previous;
    switch (claimId(connection, id, false, previous))
    {
    case Claim::taken:
        connection.sendMessage(encode(id_already_taken_message(id)));
        break;
    case Claim::claimed:
        raiseChanged();
        break;
    case Claim::unchanged:
        break;
    }
}

void Connections::restoreId(ClientConnection& connection, LinkMessage message)
{
    const auto restored = instance_id_in(message.payload, "restored_uuid");
    std::string previous;
    switch (claimId(connection, restored, true, previous))
    {
    case Claim::taken:
        // The plugin takes a fresh id and identifies again, which re-keys this connection.
        connection.sendMessage(encode(id_already_taken_message(restored)));
        break;
    case Claim::claimed:
        raiseChanged();
        log_link_line("track plugin (" + previous + ") restored it's uuid: " + restored);
        dispatch(previous, message.name, std::move(message.payload));
        break;
    case Claim::unchanged:
        break;
    }
}

// Gives `connection` the key `wanted` in clients: the check and the move happen under one
// write lock, so two connections can never both take an id. `previous` receives the id the
// connection had. A connection without an id is taken out of pending, unless
// onlyWhenIdentified asks to leave it alone.
Connections::Claim Connections::claimId(ClientConnection& connection, const std::string& wanted,
                                        bool onlyWhenIdentified, std::string& previous)
{
    auto claim = Claim::unchanged;
    clients.write([&](Clients& table) {
        previous = connection.id.get();
        if (previous == wanted || (onlyWhenIdentified && previous.empty()))
            return;
        if (!freeId(table, wanted))
        {
            claim = Claim::taken;
            return;
        }
        if (previous.empty())
        {
            takeOutOfPending(connection, table, wanted);
            connection.welcome();
        }
        else
        {
            auto entry = table.extract(previous);
            entry.key() = wanted;
            table.insert(std::move(entry));
        }
        connection.id.assign(wanted);
        claim = Claim::claimed;
    });
    return claim;
}

// False while a live connection holds `id`. A lost connection keeps its entry until the
// message thread removes it; a Track plugin that reconnects at once must not be refused for
// it, so the lost one goes back to pending without an id and is removed from there.
bool Connections::freeId(Clients& table, const std::string& id)
{
    const auto holder = table.find(id);
    if (holder == table.end())
        return true;
    if (!holder->second->isLost())
        return false;
    holder->second->id.assign({});
    auto lost = std::move(holder->second);
    table.erase(holder);
    pending.write([&](Pending& list) { list.push_back(std::move(lost)); });
    return true;
}

void Connections::takeOutOfPending(ClientConnection& connection, Clients& table, const std::string& id)
{
    pending.write([&](Pending& list) {
        const auto entry = std::find_if(list.begin(), list.end(),
                                        [&](const auto& candidate) { return candidate.get() == &connection; });
        if (entry == list.end())
            return;
        table.emplace(id, std::move(*entry));
        list.erase(entry);
    });
}

void Connections::connectionWasLost(ClientConnection& connection)
{
    postWhileAlive([this, lost = &connection] {
        log_link_event("remove connection");
        remove(lost);
        changed.notify();
    });
}

// By object, never by id: the id may belong to another connection by now.
void Connections::remove(const ClientConnection* connection)
{
    std::unique_ptr<ClientConnection> removed;
    const auto isIt = [&](const auto& owned) { return owned.get() == connection; };
    clients.write([&](Clients& table) {
        const auto entry = std::find_if(table.begin(), table.end(), [&](const auto& e) { return isIt(e.second); });
        if (entry != table.end())
        {
            removed = std::move(entry->second);
            table.erase(entry);
        }
    });
    if (!removed)
        pending.write([&](Pending& list) {
            const auto entry = std::find_if(list.begin(), list.end(), isIt);
            if (entry != list.end())
            {
                removed = std::move(*entry);
                list.erase(entry);
            }
        });
    // Destroyed outside the locks: destruction waits for the connection's thread.
}

void Connections::raiseChanged()
{
    postWhileAlive([this] { changed.notify(); });
}

void Connections::postWhileAlive(std::function<void()> work)
{
    post_to_message_thread([life = lifetime, work = std::move(work)] {
        const std::lock_guard lock(life->mutex);
        if (life->alive)
            work();
    });
}

// Clients first, pending inside: connections move between the two only under clients'
// write lock, so this sees each of them once.
std::vector<Connections::ClientConnection*> Connections::allConnections()
{
    std::vector<ClientConnection*> all;
    clients.read([&](const Clients& table) {
        for (const auto& [id, client] : table)
            all.push_back(client.get());
        pending.read([&](const Pending& list) {
            for (const auto& connection : list)
                all.push_back(connection.get());
        });
    });
    return all;
}
} // namespace orbelane::music::track_plugins
