/*
 * Callbacks of one Track link connection, all passing to the owning Connections: connecting sets a
 * deadline identifyTimeLimitMs away, which welcome cancels once the connection claims an id.
 */
#include "engine/link/Connections.h"

#include "engine/link/LinkLog.h"

namespace orbelane::music::track_plugins
{
Connections::ClientConnection::ClientConnection(Connections& owner_) : owner(owner_) {}

Connections::ClientConnection::~ClientConnection()
{
    log_link_event("destroying connection");
    // Set before disconnecting, so a connectionLost fired by disconnect does not report an object
    // being destroyed.
    destroying = true;
    disconnect();
}

bool Connections::ClientConnection::isLost() const
{
    return !isConnected() || peerHasHungUp();
}

void Connections::ClientConnection::welcome()
{
    cancelDeadline();
}

void Connections::ClientConnection::connectionMade()
{
    log_link_event("on connection made");
    endAt(Clock::now() + std::chrono::milliseconds(identifyTimeLimitMs));
}

void Connections::ClientConnection::messageReceived(const juce::MemoryBlock& bytes)
{
    try
    {
        owner.handle(*this, decode({static_cast<const char*>(bytes.getData()), bytes.getSize()}));
    }
    catch (const std::exception&)
    {
        log_link_line("unrecognized message received.");
    }
}

void Connections::ClientConnection::connectionLost()
{
    if (destroying)
        return;
    log_link_event("on connection lost");
    owner.connectionWasLost(*this);
}
} // namespace orbelane::music::track_plugins
