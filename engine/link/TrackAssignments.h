#pragma once

#include "engine/link/Connections.h"
#include "engine/link/LinkPayloads.h"
#include "model/Event.h"
#include "model/Project.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orbelane::music::track_plugins
{
// The chord track ("Chord Track"), then every standard track in song order, each with its
// instrument: the list that Track plugins choose their track from.
std::vector<TrackInfo> available_tracks(const Project& project);

// Ties Track plugins to song tracks: a track belongs to the plugin whose id is its instrument.
// Keeps every identified Track plugin told of the tracks, and turns the plugins' requests into
// undoable commands on the message thread.
class TrackAssignments
{
public:
    TrackAssignments(Connections& connections, Project& project);
    ~TrackAssignments();
    TrackAssignments(const TrackAssignments&) = delete;
    TrackAssignments& operator=(const TrackAssignments&) = delete;

    // Work already posted to the message thread does nothing from now on; waits for work
    // that is running. The owner calls it before it stops the server, so that no queued work
    // reaches a server that is going away.
    void stop();

    // Message thread. Sends the track list to every identified Track plugin unless it equals
    // the one sent last.
    void sendTrackList();
    // Message thread. The track becomes the plugin's, as an undo step of its own; a track that
    // no longer exists is left alone.
    void assignTrack(const std::string& pluginId, const TrackHandle& track);
    // Message thread. A new track "name" played by the plugin, as an undo step of its own,
    // unless the plugin already plays a track.
    void createTrackForPlugin(const std::string& pluginId, const std::string& name);
    // Message thread. The track created for previousId goes again, joined to the last undo
    // step, when it is still empty and still played by previousId.
    void removeAutoCreatedTrack(const std::string& previousId);

private:
    struct Lifetime
    {
        std::mutex mutex;
        bool alive = true;
    };
    using Work = std::function<void()>;

    static void postWhileAlive(const std::shared_ptr<Lifetime>& life, Work work);
    void registerHandlers();
    void forgetLastSentAndSend();
    bool playsATrack(const std::string& pluginId) const;

    Event::Subscription projectSubscription;
    std::optional<std::vector<TrackInfo>> lastSent;
    std::map<std::string, std::uint32_t> autoCreated;
    Connections& connections;
    Project& project;
    // Shared with every posted step and every handler, which never reach `this` otherwise.
    std::shared_ptr<Lifetime> lifetime = std::make_shared<Lifetime>();
};
} // namespace orbelane::music::track_plugins
