/*
 * Implements undoable commands on the track list and the mixer and song settings. Tracks are found
 * by id through the TrackList helpers, and settings_of sends an empty handle to the chord track.
 * apply records the old value before writing the new one, undo writes the old value back, and redo
 * writes the new value again without recording anything.
 */
#include "model/TrackCommands.h"

#include "model/TrackList.h"

#include <cstddef>

namespace orbelane::music
{
namespace
{
std::uint32_t track_id(std::int32_t id)
{
    return static_cast<std::uint32_t>(id);
}

std::size_t index_of(const std::vector<Track>& tracks, const Track& track)
{
    // The pointer difference is valid only because track refers to an element inside tracks.
    return static_cast<std::size_t>(&track - tracks.data());
}
} // namespace

TrackSettings& settings_of(const TrackHandle& track, Song& song)
{
    if (!track)
        return song.chord_track;
    return track_by_id(song.tracks, *track).settings;
}

void add_track::apply(Song& song)
{
    append_track(song.tracks, track);
}

void add_track::undo(Song& song)
{
    erase_track(song.tracks, track.id);
}

void remove_track::apply(Song& song)
{
    const auto& found = track_by_id(song.tracks, track_id(id));
    // The copy is taken before redo erases the track, because found refers into the vector that
    // erase changes.
    removed = found;
    // The position is taken before the erase, so undo can restore the same order: a track at index
    // 2 of four goes back to index 2.
    index = index_of(song.tracks, found);
    redo(song);
}

void remove_track::undo(Song& song)
{
    song.tracks.insert(song.tracks.begin() + static_cast<std::ptrdiff_t>(index), removed);
}

void remove_track::redo(Song& song)
{
    // redo repeats only the erase; removed and index keep what apply recorded.
    erase_track(song.tracks, track_id(id));
}

void move_track::apply(Song& song)
{
    move_track_in_list(song.tracks, from, to);
}

void move_track::undo(Song& song)
{
    move_track_in_list(song.tracks, to, from);
}

void set_track_name::apply(Song& song)
{
    auto& track = track_by_id(song.tracks, track_id(id));
    // The old name is saved before it is overwritten, so undo can restore it.
    previous = track.name;
    track.name = name;
}

void set_track_name::undo(Song& song)
{
    track_by_id(song.tracks, track_id(id)).name = previous;
}

void set_track_name::redo(Song& song)
{
    track_by_id(song.tracks, track_id(id)).name = name;
}

void set_instrument::apply(Song& song)
{
    // An empty handle reaches the chord track's settings, so the chord track's instrument changes
    // the same way.
    auto& settings = settings_of(track, song);
    previous = settings.instrument;
    settings.instrument = instrument;
}

void set_instrument::undo(Song& song)
{
    settings_of(track, song).instrument = previous;
}

void set_instrument::redo(Song& song)
{
    settings_of(track, song).instrument = instrument;
}

void set_volume::apply(Song& song)
{
    auto& settings = settings_of(track, song);
    previous = settings.volume;
    settings.volume = volume;
}

void set_volume::undo(Song& song)
{
    settings_of(track, song).volume = previous;
}

void set_volume::redo(Song& song)
{
    settings_of(track, song).volume = volume;
}

void toggle_mute::apply(Song& song)
{
    auto& settings = settings_of(track, song);
    // No previous value is stored, because a second flip restores the first state.
    settings.mute = !settings.mute;
}

void toggle_solo::apply(Song& song)
{
    auto& settings = settings_of(track, song);
    settings.solo = !settings.solo;
}

void set_song_bpm::apply(Song& song)
{
    // The old tempo is kept for undo; set_song_scale and set_loop_region below save the value they
    // replace in the same way.
    previous = song.bpm;
    song.bpm = bpm;
}

void set_song_bpm::undo(Song& song)
{
    song.bpm = previous;
}

void set_song_scale::apply(Song& song)
{
    previous = song.scale;
    song.scale = scale;
}

void set_song_scale::undo(Song& song)
{
    song.scale = previous;
}

void set_loop_region::apply(Song& song)
{
    previous = song.looping;
    song.looping = region;
}

void set_loop_region::undo(Song& song)
{
    song.looping = previous;
}
} // namespace orbelane::music
