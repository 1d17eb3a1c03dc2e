#pragma once

#include "model/Song.h"

// The song the song view's tests play on, at a whole-note width of 280 px (one whole note is
// 280 px, sections longer than one whole note open, 15 px are 555 ticks):
//   [0] "Verse", a leaf of 4 whole notes (0 to 1120 px) with three chords of one whole note
//       each, Am, F and G, ending one whole note before the section does;
//   [1] "Bridge", a branch of 4 whole notes (1120 to 2240 px) holding [1, 0] "Inner", a leaf
//       of 2 whole notes with two chords, C and Dm, and [1, 1] "Empty", an empty leaf of 2;
//   [2] "Outro", a leaf of 2 whole notes (2240 to 2800 px) with one chord, E.
namespace orbelane::music::ui::testing
{
inline constexpr float view_width = 280.0f;

Song song_view_song();
} // namespace orbelane::music::ui::testing
