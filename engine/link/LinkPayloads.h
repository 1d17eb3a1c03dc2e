#pragma once

#include "engine/link/LinkMessage.h"
#include "model/Song.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orbelane::music::track_plugins
{
// One entry of "list_available_tracks": a track, its name and its instrument (a Track
// plugin's id when that plugin plays it, empty when the track is free).
struct TrackInfo
{
    TrackHandle track;
    std::string name;
    std::string instrument;

    friend bool operator==(const TrackInfo&, const TrackInfo&) = default;
};

void to_json(nlohmann::json& json, const TrackInfo& info);
void from_json(const nlohmann::json& json, TrackInfo& info);

// The payload of "note_on" and "note_off"; a note-off carries no velocity.
struct NoteMessage
{
    std::int16_t pitch = 0;
    std::int16_t velocity = 0;
    // Milliseconds since 1970 by the system clock; 0 means now.
    double timestamp = 0.0;
};

// Reads "velocity" only when present, as in a note-on.
void from_json(const nlohmann::json& json, NoteMessage& note);

LinkMessage note_on_message(const NoteMessage& note);
LinkMessage note_off_message(const NoteMessage& note);
LinkMessage list_available_tracks_message(const std::vector<TrackInfo>& tracks);
LinkMessage assign_track_message(const TrackHandle& track);
} // namespace orbelane::music::track_plugins
