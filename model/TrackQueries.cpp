/*
 * Query functors that read track facts from a Song and write them into a result the caller
 * supplies. An empty TrackHandle means the chord track, which is stored apart from the standard
 * track list. settings_of chooses between the chord track and the list. Every volume figure goes
 * through effective_volume, with the song-wide solo state worked out once per call. Lookups
 * through track_by_id throw for an unknown id. has_track and the output check search with
 * find_track or find_if instead, so they never throw.
 */
#include "model/TrackQueries.h"

#include "model/NoteQueries.h"
#include "model/TrackList.h"

#include <algorithm>

namespace orbelane::music
{
namespace
{
const std::string chordTrackName = "Chords";

// An empty handle gives the chord track's settings. Any other id must be in the list, or
// track_by_id throws.
const TrackSettings& settings_of(const TrackHandle& track, const Song& song)
{
    if (!track)
        return song.chord_track;
    return track_by_id(song.tracks, *track).settings;
}

// When this is true, every track that is not itself soloed falls silent.
bool some_track_soloed(const Song& song)
{
    return song.chord_track.solo
           || std::any_of(song.tracks.begin(), song.tracks.end(), [](const Track& track) { return track.settings.solo; });
}

// Example: a volume of 0.8 with solo off while another track is soloed gives 0. A muted track
// gives 0 even when it is soloed.
float effective_volume(const TrackSettings& settings, bool someSoloed)
{
    if (settings.mute || (someSoloed && !settings.solo))
        return 0.0f;
    return settings.volume;
}
} // namespace

void all_track_handles_with_settings::operator()(const Song& song, std::vector<ResultEntry>& result) const
{
    const bool someSoloed = some_track_soloed(song);
    // Assigned in place, so that a caller asking every period keeps its strings' storage.
    const auto fill = [someSoloed](ResultEntry& entry, TrackHandle track, const TrackSettings& settings) {
        entry.track = track;
        entry.settings = settings;
        entry.effectiveVolume = effective_volume(settings, someSoloed);
    };
    // Slot 0 holds the chord track, and standard track i goes to slot i + 1.
    result.resize(song.tracks.size() + 1);
    fill(result.front(), std::nullopt, song.chord_track);
    for (std::size_t i = 0; i < song.tracks.size(); ++i)
        fill(result[i + 1], song.tracks[i].id, song.tracks[i].settings);
}

void effective_velocity::operator()(const Song& song, float& result) const
{
    result = effective_volume(settings_of(track, song), some_track_soloed(song));
}

void track_name::operator()(const Song& song, std::string& result) const
{
    result = track ? track_by_id(song.tracks, *track).name : chordTrackName;
}

void track_settings::operator()(const Song& song, TrackSettings& result) const
{
    result = settings_of(track, song);
}

void instrument_of::operator()(const Song& song, std::string& result) const
{
    result = settings_of(track, song).instrument;
}

void has_track::operator()(const Song& song, bool& result) const
{
    // The chord track always counts as present. find_track returns nullopt rather than throwing,
    // so an unknown id gives false.
    result = !track || find_track(song.tracks, *track).has_value();
}

void all_standard_tracks::operator()(const Song& song, std::vector<Track>& result) const
{
    result = song.tracks;
}

void instruments_in_use::operator()(const Song& song, std::set<std::string>& result) const
{
    // The result is a set, so tracks that share an instrument add only one entry.
    result.insert(song.chord_track.instrument);
    for (const auto& track : song.tracks)
        result.insert(track.settings.instrument);
}

void is_empty_track_assigned_to_output::operator()(const Song& song, bool& result) const
{
    // find_if is used instead of track_by_id so that an unknown id gives false and does not throw.
    const auto track = std::find_if(song.tracks.begin(), song.tracks.end(),
                                    [this](const Track& candidate) { return candidate.id == trackId; });
    if (track == song.tracks.end() || track->settings.instrument != output)
    {
        result = false;
        return;
    }
    // The notes are gathered only after the cheaper checks on existence and output have passed.
    std::vector<Note> notes;
    all_notes_in_track{trackId}(song, notes);
    result = notes.empty();
}
} // namespace orbelane::music
