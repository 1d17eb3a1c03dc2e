/*
 * Builds small songs for tests, and wraps them in or reads them back from the main plugin's JSON
 * state, using the Song JSON conversions.
 */
#include "tests/trackplugin/MainSongs.h"

#include "model/SongJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

namespace orbelane::music::track_plugins::testing
{
Track evenly_spaced_track(const std::string& name, const std::string& instrument, Section& section, int firstPitch,
                          int count, MusicalTime spacing)
{
    Track track;
    track.name = name;
    track.settings.instrument = instrument;
    // Notes go into the section's clip list under the new track's id; std::get throws if the
    // section's children are not Clips. With spacing s and count 3, notes start at 0, s and 2s,
    // each s/2 long, at pitches firstPitch to firstPitch + 2.
    auto& notes = std::get<Clips>(section.children).clipByTrack[track.id];
    for (int i = 0; i < count; ++i)
        notes.push_back({spacing * i, spacing / 2, firstPitch + i, 0.8f});
    return track;
}

Song one_section_song()
{
    Song song;
    song.chord_track.instrument = "built_in_grand_piano";
    song.sections.emplace_back();
    return song;
}

juce::MemoryBlock main_state_with(const Song& song)
{
    const nlohmann::json state{
        {"plugin_state", {{"link_transport_to_host", true}}}, {"project", song}, {"ui_state", nullptr}};
    const auto text = state.dump();
    return {text.data(), text.size()};
}

Song song_in_main_state(const juce::MemoryBlock& state)
{
    // Throws if the bytes are not JSON or have no "project" key.
    return nlohmann::json::parse(state.toString().toStdString()).at("project").get<Song>();
}

std::vector<Track> tracks_played_by(const Song& song, const std::string& instrument)
{
    std::vector<Track> tracks;
    // Keeps the tracks in the song's order.
    std::copy_if(song.tracks.begin(), song.tracks.end(), std::back_inserter(tracks),
                 [&](const Track& track) { return track.settings.instrument == instrument; });
    return tracks;
}
} // namespace orbelane::music::track_plugins::testing
