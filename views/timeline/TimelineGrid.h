#pragma once

#include "model/MusicalTime.h"
#include "model/Snapping.h"
#include "model/Song.h"

#include <optional>
#include <vector>

namespace orbelane::music::ui
{
// The multiples of step from the first one at or after from up to and including to; empty
// when that first multiple lies beyond to.
std::vector<MusicalTime> grid_times(MusicalTime from, MusicalTime to, MusicalTime step);

// The timeline's thin lines between from and to: the snapping's grid, or with snapping "none"
// the finest of 1/32, 1/16, 1/8 and 1/4 notes that lies more than 20 px apart; none when even
// that is closer. pixels20 is the ticks of 20 px.
std::vector<MusicalTime> minor_grid_times(MusicalTime from, MusicalTime to, const Snapping& snapping,
                                          MusicalTime pixels20);

// The timeline's bar or beat lines between from and to: quarter notes when they lie more than
// 40 px apart, else whole notes when those do, else none. pixels40 is the ticks of 40 px.
std::vector<MusicalTime> major_grid_times(MusicalTime from, MusicalTime to, MusicalTime pixels40);

// The shortest loop region the timeline keeps, an eighth note.
inline constexpr MusicalTime shortest_loop = durations::eighth_note;

enum class LoopDragMode
{
    start,
    end,
    whole
};

// What a mouse-down at x (content pixels) grabs of the loop region: an end within 10 px of
// it (the start first), else the whole region when its time lies inside; nothing otherwise.
std::optional<LoopDragMode> loop_grab_at(const LoopRegion& region, float wholeNoteWidth, float x);

// The region after its dragged part moved by change ticks: never starting before 0 and never
// shorter than shortest_loop, the other end pushed along where needed.
LoopRegion dragged_loop_region(const LoopRegion& region, LoopDragMode mode, MusicalTime change);
} // namespace orbelane::music::ui
