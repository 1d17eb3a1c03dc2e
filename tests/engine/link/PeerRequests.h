#pragma once

#include "engine/link/LinkPayloads.h"
#include "model/SongJson.h"

#include "tests/engine/link/LinkTestSupport.h"
#include "tests/engine/link/RawPeer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>

#include <optional>
#include <string>
#include <vector>

// What a Track plugin stand-in sends, and reading what Tessaro Main sends it from the message
// thread while that thread's loop runs.
namespace orbelane::music::track_plugins::testing
{
inline nlohmann::json identify(const std::string& id)
{
    return {{"identify", {{"uuid", id}}}};
}

inline nlohmann::json restore(const std::string& id)
{
    return {{"track_plugin_did_restore_id_after_initial_connect", {{"restored_uuid", id}}}};
}

inline nlohmann::json assign(const TrackHandle& track)
{
    return {{"assign_track", {{"track", track_handle_to_json(track)}}}};
}

inline nlohmann::json auto_create(const std::string& name)
{
    return {{"auto_create_and_assign_track", {{"track_name", name}}}};
}

inline bool is_readable(const RawPeer& peer)
{
    pollfd status{peer.handle(), POLLIN, 0};
    return ::poll(&status, 1, 0) > 0;
}

// The next message, running the message loop meanwhile.
inline std::optional<nlohmann::json> next_message(RawPeer& peer)
{
    if (!pump_until([&] { return is_readable(peer); }))
        return std::nullopt;
    return peer.receive();
}

// Posted work runs in the first turns of the loop; a message sent by it would be readable then.
inline bool nothing_arrives(const RawPeer& peer)
{
    pump_for(150);
    return !is_readable(peer);
}

// The tracks of the next message, which must be a track list.
inline std::vector<TrackInfo> next_track_list(RawPeer& peer)
{
    const auto message = next_message(peer);
    if (!message || !message->contains("list_available_tracks"))
    {
        ADD_FAILURE() << "expected a track list, got " << (message ? message->dump() : "nothing");
        return {};
    }
    return message->at("list_available_tracks").at("tracks").get<std::vector<TrackInfo>>();
}

// The last of the track lists that arrive.
inline std::vector<TrackInfo> last_track_list(RawPeer& peer)
{
    auto tracks = next_track_list(peer);
    while (!nothing_arrives(peer))
        tracks = next_track_list(peer);
    return tracks;
}
} // namespace orbelane::music::track_plugins::testing

namespace orbelane::music::track_plugins
{
inline void PrintTo(const TrackInfo& info, std::ostream* out)
{
    *out << nlohmann::json(info).dump();
}
} // namespace orbelane::music::track_plugins
