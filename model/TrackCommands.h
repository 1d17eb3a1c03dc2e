#pragma once

#include "model/Song.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orbelane::music
{
// Commands on the track list, the mixer settings and the song-wide settings. Each records
// the value it replaced, so that its undo puts that value back. A handle or id that names
// no track raises std::out_of_range "track not found" before anything changes.

struct add_track
{
    Track track;

    void apply(Song& song);
    void undo(Song& song);
};

struct remove_track
{
    std::int32_t id = 0;
    Track removed;
    // Where the track stood, so that undo puts it back in its place.
    std::size_t index = 0;

    void apply(Song& song);
    void undo(Song& song);
    void redo(Song& song);
};

struct move_track
{
    std::int32_t from = 0;
    std::int32_t to = 0;

    void apply(Song& song);
    void undo(Song& song);
};

struct set_track_name
{
    std::string name;
    std::int32_t id = 0;
    std::string previous;

    void apply(Song& song);
    void undo(Song& song);
    void redo(Song& song);
};

struct set_instrument
{
    TrackHandle track;
    std::string instrument;
    std::string previous;

    void apply(Song& song);
    void undo(Song& song);
    void redo(Song& song);
};

struct set_volume
{
    TrackHandle track;
    float volume = 0.0f;
    float previous = 0.0f;

    void apply(Song& song);
    void undo(Song& song);
    void redo(Song& song);
};

// Flipping is its own inverse: apply, undo and redo are the same operation.
struct toggle_mute
{
    TrackHandle track;

    void apply(Song& song);
    void undo(Song& song) { apply(song); }
};

struct toggle_solo
{
    TrackHandle track;

    void apply(Song& song);
    void undo(Song& song) { apply(song); }
};

struct set_song_bpm
{
    double bpm = 0.0;
    double previous = 0.0;

    void apply(Song& song);
    void undo(Song& song);
};

struct set_song_scale
{
    std::optional<Scale> scale;
    std::optional<Scale> previous;

    void apply(Song& song);
    void undo(Song& song);
};

struct set_loop_region
{
    LoopRegion region;
    LoopRegion previous;

    void apply(Song& song);
    void undo(Song& song);
};

// The chord track's settings for an empty handle, else those of the track with the id.
TrackSettings& settings_of(const TrackHandle& track, Song& song);
} // namespace orbelane::music
