#include "engine/link/TrackAssignments.h"

#include "model/Query.h"
#include "model/SongJson.h"
#include "model/TrackCommands.h"
#include "model/TrackQueries.h"
#include "platform/MessageThread.h"

#include <set>
#include <utility>

namespace orbelane::music::track_plugins
{
std::vector<TrackInfo> available_tracks(const Project& project)
{
    std::vector<TrackInfo> tracks;
    tracks.push_back({std::nullopt, "Chord Track", query<std::string>(project.song, instrument_of{std::nullopt})});
    for (const auto& track : query<std::vector<Track>>(project.song, all_standard_tracks{}))
        tracks.push_back({track.id, track.name, track.settings.instrument});
    return tracks;
}

TrackAssignments::TrackAssignments(Connections& connections_, Project& project_)
    : connections(connections_), project(project_)
{
    connections.changed.subscribePermanently(
        [this, life = lifetime] { postWhileAlive(life, [this] { forgetLastSentAndSend(); }); });
    registerHandlers();
    projectSubscription =
        project.changed.subscribe([this, life = lifetime] { postWhileAlive(life, [this] { sendTrackList(); }); });
}

TrackAssignments::~TrackAssignments()
{
    stop();
}

void TrackAssignments::stop()
{
    const std::lock_guard lock(lifetime->mutex);
    lifetime->alive = false;
}

void TrackAssignments::postWhileAlive(const std::shared_ptr<Lifetime>& life, Work work)
{
    post_to_message_thread([life, work = std::move(work)] {
        const std::lock_guard lock(life->mutex);
        if (life->alive)
            work();
    });
}

// Each handler only reads its payload on the connection thread; a payload it cannot read
// throws, and the server reports and drops the message.
void TrackAssignments::registerHandlers()
{
    const auto life = lifetime;
    connections.registerHandler(message_name::assign_track, [this, life](std::string senderId, nlohmann::json payload) {
        const auto track = track_handle_from_json(payload.at("track"));
        postWhileAlive(life, [this, senderId, track] { assignTrack(senderId, track); });
    });
    connections.registerHandler(message_name::auto_create_and_assign_track,
                                [this, life](std::string senderId, nlohmann::json payload) {
                                    auto name = payload.at("track_name").get<std::string>();
                                    postWhileAlive(life, [this, senderId, name] { createTrackForPlugin(senderId, name); });
                                });
    connections.registerHandler(message_name::track_plugin_did_restore_id_after_initial_connect,
                                [this, life](std::string previousId, nlohmann::json payload) {
                                    // The connection goes by the restored id already; the
                                    // payload only has to carry it.
                                    payload.at("restored_uuid").get<std::string>();
                                    postWhileAlive(life, [this, previousId] { removeAutoCreatedTrack(previousId); });
                                });
}

// A Track plugin came, went or changed its id: all of them get the list again.
void TrackAssignments::forgetLastSentAndSend()
{
    lastSent.reset();
    sendTrackList();
}

void TrackAssignments::sendTrackList()
{
    auto tracks = available_tracks(project);
    if (lastSent == tracks)
        return;
    connections.sendToAll(list_available_tracks_message(tracks));
    lastSent = std::move(tracks);
}

void TrackAssignments::assignTrack(const std::string& pluginId, const TrackHandle& track)
{
    // The track may have been removed after the plugin saw it in the list.
    if (!query<bool>(project.song, has_track{track}))
        return;
    project.history.apply(set_instrument{track, pluginId, {}}, false);
}

void TrackAssignments::createTrackForPlugin(const std::string& pluginId, const std::string& name)
{
    // A plugin that asks again before its new track reached it must not get a second one.
    if (playsATrack(pluginId))
        return;
    Track track;
    track.name = name;
    track.settings.instrument = pluginId;
    const auto trackId = track.id;
    project.history.apply(add_track{std::move(track)}, false);
    autoCreated[pluginId] = trackId;
}

void TrackAssignments::removeAutoCreatedTrack(const std::string& previousId)
{
    const auto entry = autoCreated.find(previousId);
    if (entry == autoCreated.end())
        return;
    const auto trackId = entry->second;
    autoCreated.erase(entry);
    if (query<bool>(project.song, is_empty_track_assigned_to_output{trackId, previousId}))
        project.history.apply(remove_track{static_cast<std::int32_t>(trackId), {}, 0}, true);
}

bool TrackAssignments::playsATrack(const std::string& pluginId) const
{
    return query<std::set<std::string>>(project.song, instruments_in_use{}).contains(pluginId);
}
} // namespace orbelane::music::track_plugins
