/*
 * Grid arithmetic for snapping times, and a drag helper that uses it to snap a moving edge either
 * onto the grid or at a fixed distance from it. Snapping also gets its JSON form here.
 */
#include "model/Snapping.h"

#include "model/SongJson.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace orbelane::music::ui
{
MusicalTime nearest_grid_line(MusicalTime time, MusicalTime width)
{
    // Adding half a width before truncating rounds: with width 4, time 5 gives 7 / 4 * 4 = 4 and
    // time 6 gives 8 / 4 * 4 = 8.
    return (time + width / 2) / width * width;
}

MusicalTime floor_to_grid(MusicalTime time, MusicalTime width)
{
    return time / width * width;
}

namespace
{
std::int64_t distance(MusicalTime a, MusicalTime b)
{
    return std::llabs((a - b).ticks());
}
} // namespace

// gridOffset is the signed distance from the edge to its nearest line, and offset keeps the grab
// point: width 4, edge 5 and mouse 3 give gridOffset -1 and offset 2.
DragSnapper::DragSnapper(MusicalTime mouse, MusicalTime edge, Snapping snapping_)
    : snapping(std::move(snapping_)),
      last(edge),
      gridOffset(nearest_grid_line(edge, snapping.width) - edge),
      offset(edge - mouse)
{
}

MusicalTime DragSnapper::update(MusicalTime mouse)
{
    return update(mouse, snapping.width);
}

MusicalTime DragSnapper::update(MusicalTime mouse, MusicalTime width)
{
    const auto unsnapped = mouse + offset;
    const auto keptOffGrid = unsnapped + gridOffset;
    const auto onGrid = nearest_grid_line(unsnapped, width);
    const auto offGrid = nearest_grid_line(keptOffGrid, width);
    const auto edge = distance(onGrid, unsnapped) > distance(offGrid, keptOffGrid) ? offGrid - gridOffset : onGrid;
    const auto moved = edge - last;
    last = edge;
    return moved;
}

void to_json(nlohmann::json& json, const Snapping& snapping)
{
    json = nlohmann::json{{"label", snapping.label}, {"width", snapping.width}};
}

void from_json(const nlohmann::json& json, Snapping& snapping)
{
    snapping.label = json.at("label").get<std::string>();
    const auto width = json.at("width").get<MusicalTime>();
    // Both grid functions divide by the width, so a width of zero is refused here.
    if (width < 1)
        throw std::out_of_range("snapping width below one tick");
    snapping.width = width;
}
} // namespace orbelane::music::ui
