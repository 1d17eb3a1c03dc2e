/*
 * Reads one track list in a single pass, keeping the last track that this id plays and the first
 * track with no instrument.
 */
#include "trackplugin/TrackListReading.h"

namespace orbelane::music::track_plugins
{
TrackListReading read_track_list(const std::vector<TrackInfo>& tracks, const std::string& ownId)
{
    TrackListReading reading;
    for (const auto& entry : tracks)
    {
        if (entry.instrument == ownId)
            reading.ownTrackName = entry.name;
        // The check on freeTrack keeps the first free track and skips any later ones.
        if (entry.instrument.empty() && !reading.freeTrack)
            reading.freeTrack = entry.track;
    }
    return reading;
}
} // namespace orbelane::music::track_plugins
