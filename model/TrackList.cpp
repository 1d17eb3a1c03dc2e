/*
 * Free functions over a song's vector of tracks: look up a track by id, move one by index, erase
 * one by id, and append one. Lookups scan the vector in order, and when ids repeat the first match
 * is taken. Both track_by_id overloads share one throwing template. find_track returns a copy, or
 * nullopt when the id is absent.
 */
#include "model/TrackList.h"

#include <algorithm>
#include <stdexcept>

namespace orbelane::music
{
namespace
{
// Tracks is deduced as a const or a non-const vector, so this one body returns the right kind of
// reference for both track_by_id overloads.
template <typename Tracks>
auto& track_with_id(Tracks& tracks, std::uint32_t id)
{
    const auto found = std::find_if(tracks.begin(), tracks.end(), [id](const Track& t) { return t.id == id; });
    if (found == tracks.end())
        throw std::out_of_range("track not found");
    return *found;
}

// The sign test comes first, so only non-negative values are cast to size_t before the bound is
// checked.
bool is_index_of(const std::vector<Track>& tracks, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < tracks.size();
}
} // namespace

Track& track_by_id(std::vector<Track>& tracks, std::uint32_t id)
{
    return track_with_id(tracks, id);
}

const Track& track_by_id(const std::vector<Track>& tracks, std::uint32_t id)
{
    return track_with_id(tracks, id);
}

// Returns a copy, so the result stays usable after the vector changes.
std::optional<Track> find_track(const std::vector<Track>& tracks, std::uint32_t id)
{
    const auto found = std::find_if(tracks.begin(), tracks.end(), [id](const Track& t) { return t.id == id; });
    if (found == tracks.end())
        return std::nullopt;
    return *found;
}

void move_track_in_list(std::vector<Track>& tracks, std::int32_t from, std::int32_t to)
{
    if (!is_index_of(tracks, from))
        throw std::out_of_range("move-from-index");
    if (!is_index_of(tracks, to))
        throw std::out_of_range("move-to-index");
    const auto first = tracks.begin();
    // Moving forward rotates [from, to] left by one: from 1 to 3 on ABCD gives ACDB. Moving back
    // rotates [to, from] right by one: from 3 to 1 on ABCD gives ADBC. Equal indices change
    // nothing.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else if (from > to)
        std::rotate(first + to, first + from, first + from + 1);
}

void erase_track(std::vector<Track>& tracks, std::uint32_t id)
{
    auto& track = track_with_id(tracks, id);
    // The found reference points into this same vector, so its offset from data() turns it back
    // into an iterator for erase.
    tracks.erase(tracks.begin() + (&track - tracks.data()));
}

void append_track(std::vector<Track>& tracks, const Track& track)
{
    tracks.push_back(track);
}
} // namespace orbelane::music
