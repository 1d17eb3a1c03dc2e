/*
 * Implements the Track-plugin output interface over a `Connections` server plus the
 * `TrackAssignments` that keep its plugins told of the song's tracks. Notes go only to ids that
 * `is_instance_id` accepts. Connection queries and the change event are forwarded to the server.
 */
#include "engine/link/TrackPluginLink.h"

#include "engine/link/LinkPayloads.h"

#include <algorithm>
#include <cstdint>

namespace orbelane::music::track_plugins
{
// `server` is declared before `assignments`, so it is built first and `assignments` can bind to
// it.
TrackPluginLink::TrackPluginLink(Project& project, int port)
    : server(std::make_unique<Connections>(port)), assignments(*server, project)
{
}

TrackPluginLink::~TrackPluginLink()
{
    assignments.stop();
    // Without this reset, members would be destroyed in reverse order, `assignments` before
    // `server`.
    server.reset();
}

// Most notes are for other outputs: only a Track plugin's id is worth a message.
void TrackPluginLink::noteOn(const std::string& id, int pitch, int velocity, double timeMs)
{
    if (is_instance_id(id))
        server->sendTo(id, note_on_message({static_cast<std::int16_t>(pitch), static_cast<std::int16_t>(velocity), timeMs}));
}

void TrackPluginLink::noteOff(const std::string& id, int pitch, double timeMs)
{
    if (is_instance_id(id))
        server->sendTo(id, note_off_message({static_cast<std::int16_t>(pitch), 0, timeMs}));
}

void TrackPluginLink::sessionSync(double timeMs)
{
    server->sendToAll(session_sync_message(timeMs));
}

std::vector<std::pair<std::string, std::string>> TrackPluginLink::connectedInstances() const
{
    return server->connectedInstances();
}

bool TrackPluginLink::isConnected(const std::string& id) const
{
    const auto instances = connectedInstances();
    // Matches `id` against the second element of each pair in a fresh snapshot of the connections.
    return std::any_of(instances.begin(), instances.end(), [&](const auto& instance) { return instance.second == id; });
}

Event& TrackPluginLink::changed()
{
    return server->changed;
}

bool TrackPluginLink::isListening() const
{
    return server->isListening();
}
} // namespace orbelane::music::track_plugins
