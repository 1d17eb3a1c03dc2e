#pragma once

#include "model/MusicalTime.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace orbelane::music::ui
{
// The grid that drags and new notes snap to: the label the selector shows and the grid's
// width in ticks. A width of one tick lets everything through unsnapped.
struct Snapping
{
    std::string label = "1/8 ";
    MusicalTime width = durations::eighth_note;

    friend bool operator==(const Snapping&, const Snapping&) = default;
};

// Grid arithmetic is done in whole ticks, so that no line comes out a tick early. Division
// truncates toward zero, as the grid has always done for times before zero.

// The grid line nearest to time; a time halfway between two lines goes to the later one.
MusicalTime nearest_grid_line(MusicalTime time, MusicalTime width);

// The grid line at or before time (for times of zero or more).
MusicalTime floor_to_grid(MusicalTime time, MusicalTime width);

// Snaps one dragged edge (a length, a loop-region end). An edge that starts off the grid
// keeps its distance from the grid while that lies closer to where the mouse wants it than
// the nearest grid line does, and jumps onto the grid otherwise.
class DragSnapper
{
public:
    DragSnapper(MusicalTime mouse, MusicalTime edge, Snapping snapping);

    // How far the edge moves now that the mouse is at mouse.
    MusicalTime update(MusicalTime mouse);
    // The same on a grid of width, for drags that follow a change of the snapping.
    MusicalTime update(MusicalTime mouse, MusicalTime width);

private:
    Snapping snapping;
    MusicalTime last;
    MusicalTime gridOffset;
    MusicalTime offset;
};

// {"label": string, "width": whole notes}. A width below one tick is a read error.
void to_json(nlohmann::json& json, const Snapping& snapping);
void from_json(const nlohmann::json& json, Snapping& snapping);
} // namespace orbelane::music::ui
