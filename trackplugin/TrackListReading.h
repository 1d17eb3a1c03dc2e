#pragma once

#include "engine/link/LinkPayloads.h"
#include "model/Song.h"

#include <optional>
#include <string>
#include <vector>

namespace orbelane::music::track_plugins
{
// What a Track plugin learns from one "list_available_tracks" about itself.
struct TrackListReading
{
    // The name of the track whose instrument is the plugin's id; of the last such track when
    // there are several.
    std::optional<std::string> ownTrackName;
    // The first track, in list order, that no output plays (empty instrument).
    std::optional<TrackHandle> freeTrack;
};

TrackListReading read_track_list(const std::vector<TrackInfo>& tracks, const std::string& ownId);
} // namespace orbelane::music::track_plugins
