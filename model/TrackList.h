#pragma once

#include "model/Song.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orbelane::music
{
// The first track with the id; std::out_of_range "track not found" when there is none.
Track& track_by_id(std::vector<Track>& tracks, std::uint32_t id);
const Track& track_by_id(const std::vector<Track>& tracks, std::uint32_t id);

std::optional<Track> find_track(const std::vector<Track>& tracks, std::uint32_t id);

// Moves the track at from to to; the tracks between shift one place toward from. Raises
// std::out_of_range "move-from-index" or "move-to-index" for an index outside the list.
void move_track_in_list(std::vector<Track>& tracks, std::int32_t from, std::int32_t to);

// Removes the track with the id; std::out_of_range "track not found" when there is none.
void erase_track(std::vector<Track>& tracks, std::uint32_t id);

void append_track(std::vector<Track>& tracks, const Track& track);
} // namespace orbelane::music
