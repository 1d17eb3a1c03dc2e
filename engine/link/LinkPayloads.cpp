/*
 * Converts track entries and note payloads to and from JSON and builds the link messages sent to
 * Track plugins. The `TrackInfo` converters are found by nlohmann's lookup, so a vector of them
 * becomes a JSON array inside the track-list message. A note-on carries a velocity and a note-off
 * does not.
 */
#include "engine/link/LinkPayloads.h"

#include "model/SongJson.h"

namespace orbelane::music::track_plugins
{
void to_json(nlohmann::json& json, const TrackInfo& info)
{
    json = {{"instrument", info.instrument}, {"name", info.name}, {"track", track_handle_to_json(info.track)}};
}

void from_json(const nlohmann::json& json, TrackInfo& info)
{
    info.track = track_handle_from_json(json.at("track"));
    info.name = json.at("name").get<std::string>();
    info.instrument = json.at("instrument").get<std::string>();
}

void from_json(const nlohmann::json& json, NoteMessage& note)
{
    note.pitch = json.at("pitch").get<std::int16_t>();
    note.timestamp = json.at("timestamp").get<double>();
    // A note-off has no "velocity", so the field keeps its prior value, 0 for a default-built
    // `NoteMessage`.
    if (json.contains("velocity"))
        note.velocity = json.at("velocity").get<std::int16_t>();
}

LinkMessage note_on_message(const NoteMessage& note)
{
    return {message_name::note_on, {{"pitch", note.pitch}, {"timestamp", note.timestamp}, {"velocity", note.velocity}}};
}

LinkMessage note_off_message(const NoteMessage& note)
{
    return {message_name::note_off, {{"pitch", note.pitch}, {"timestamp", note.timestamp}}};
}

LinkMessage list_available_tracks_message(const std::vector<TrackInfo>& tracks)
{
    // Each element goes through the `TrackInfo` `to_json` above.
    return {message_name::list_available_tracks, {{"tracks", tracks}}};
}

LinkMessage assign_track_message(const TrackHandle& track)
{
    return {message_name::assign_track, {{"track", track_handle_to_json(track)}}};
}
} // namespace orbelane::music::track_plugins
