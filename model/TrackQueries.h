#pragma once

#include "model/Song.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Queries about the chord track and the standard tracks. A handle holding an id that no
// track has raises std::out_of_range "track not found", except in has_track and
// is_empty_track_assigned_to_output.
//
// Effective volume: 0 for a muted track, and for a track that is not soloed while some
// track (the chord track included) is; otherwise its volume. Mute wins over solo.
namespace orbelane::music
{
struct all_track_handles_with_settings
{
    struct ResultEntry
    {
        // Empty for the chord track.
        TrackHandle track;
        TrackSettings settings;
        float effectiveVolume = 0.0f;

        friend bool operator==(const ResultEntry&, const ResultEntry&) = default;
    };

    // The chord track first, then the standard tracks in list order.
    void operator()(const Song& song, std::vector<ResultEntry>& result) const;
};

// The effective volume of the track.
struct effective_velocity
{
    TrackHandle track;

    void operator()(const Song& song, float& result) const;
};

// "Chords" for the chord track.
struct track_name
{
    TrackHandle track;

    void operator()(const Song& song, std::string& result) const;
};

struct track_settings
{
    TrackHandle track;

    void operator()(const Song& song, TrackSettings& result) const;
};

struct instrument_of
{
    TrackHandle track;

    void operator()(const Song& song, std::string& result) const;
};

// True for the chord track and for an id in the track list; never raises.
struct has_track
{
    TrackHandle track;

    void operator()(const Song& song, bool& result) const;
};

struct all_standard_tracks
{
    void operator()(const Song& song, std::vector<Track>& result) const;
};

// The instrument of every track, the chord track's included; "" when any is unassigned.
struct instruments_in_use
{
    void operator()(const Song& song, std::set<std::string>& result) const;
};

// True when the track exists, plays through exactly that output and holds no notes; never
// raises.
struct is_empty_track_assigned_to_output
{
    std::uint32_t trackId = 0;
    std::string output;

    void operator()(const Song& song, bool& result) const;
};
} // namespace orbelane::music
