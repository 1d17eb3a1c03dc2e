#pragma once

#include "model/Song.h"

#include <cstdint>

namespace orbelane::music::ui::bench
{
inline constexpr std::uint32_t current_track_id = 1000;

// Eighty whole notes in twenty leaves with 200 chords; the current track holds 10 000 notes
// and seven other tracks 5 000 each, pitches 40 to 99, so that a 1600 x 900 view at the
// default zoom from the start shows about 1 500 of the current track's. With copies > 1 the
// song goes on for copies − 1 times as long again, every note outside that view.
Song paint_song(int copies);

// One leaf whose current track holds 10 000 notes, and 32 standard tracks.
Song drag_song();

// 64 standard tracks with a few notes each.
Song track_list_song();
} // namespace orbelane::music::ui::bench
