#pragma once

namespace orbelane::music
{
// Tempos (quarter notes per minute) outside this range mean nothing for a song: reading one
// is an error, and the player holds any tempo it is given inside it.
inline constexpr double lowest_bpm = 1.0;
inline constexpr double highest_bpm = 1000.0;
} // namespace orbelane::music
