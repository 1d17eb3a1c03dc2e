/*
 * Pure helpers for the timeline: the times of its grid lines, which part of the loop region a
 * mouse x grabs, and the region a drag produces. They convert between ticks and pixels by
 * truncation, as TimelineComponent does, so a hit test here lands on the pixels painted there.
 */
#include "views/timeline/TimelineGrid.h"

#include <algorithm>
#include <cmath>

namespace orbelane::music::ui
{
namespace
{
// Ticks to pixels and back as the song views do: the pixel is truncated, the time too.
double x_of(MusicalTime t, float wholeNoteWidth)
{
    return std::trunc(wholeNoteWidth * static_cast<double>(t.ticks()) / ticks_per_whole_note);
}

MusicalTime time_of(float x, float wholeNoteWidth)
{
    // x / wholeNoteWidth is computed in float before widening, and the final cast truncates
    // towards zero.
    return MusicalTime{static_cast<std::int64_t>(static_cast<double>(x / wholeNoteWidth) * ticks_per_whole_note)};
}

// The first multiple of step at or after from, for negative times too.
std::int64_t first_multiple_from(std::int64_t from, std::int64_t step)
{
    // Integer division truncates towards zero, so the multiple lies at or below from for positive
    // times and at or above it for negative ones; only the first case needs the step up. With step
    // 4, from 5 gives 4 < 5, hence 8, and from -5 keeps -4. step must be positive.
    const auto quotient = from / step;
    const auto multiple = quotient * step;
    return multiple < from ? multiple + step : multiple;
}

// A snapping width of one tick counts as no snapping.
constexpr MusicalTime no_snapping_width{1};
constexpr float grab_distance = 10.0f;
} // namespace

std::vector<MusicalTime> grid_times(MusicalTime from, MusicalTime to, MusicalTime step)
{
    std::vector<MusicalTime> times;
    // With a non-positive step the loop would never reach to.
    if (step.ticks() <= 0)
        return times;
    for (auto t = first_multiple_from(from.ticks(), step.ticks()); t <= to.ticks(); t += step.ticks())
        times.emplace_back(t);
    return times;
}

std::vector<MusicalTime> minor_grid_times(MusicalTime from, MusicalTime to, const Snapping& snapping,
                                          MusicalTime pixels20)
{
    if (snapping.width == no_snapping_width)
    {
        // The steps run in ascending order and the first one longer than 20 px wins. When 20 px
        // spans more than a 1/32 note but less than a 1/16 note, the lines fall on sixteenth
        // notes.
        for (const auto step : {durations::thirty_second_note, durations::sixteenth_note, durations::eighth_note,
                                durations::quarter_note})
            if (pixels20 < step)
                return grid_times(from, to, step);
        return {};
    }
    if (pixels20 < snapping.width)
        return grid_times(from, to, snapping.width);
    return {};
}

std::vector<MusicalTime> major_grid_times(MusicalTime from, MusicalTime to, MusicalTime pixels40)
{
    if (pixels40 < durations::quarter_note)
        return grid_times(from, to, durations::quarter_note);
    if (pixels40 < durations::whole_note)
        return grid_times(from, to, durations::whole_note);
    return {};
}

std::optional<LoopDragMode> loop_grab_at(const LoopRegion& region, float wholeNoteWidth, float x)
{
    // The start is tested first, so on a region narrower than 20 px a grab near both ends takes
    // the start.
    if (std::abs(x_of(region._start, wholeNoteWidth) - x) < grab_distance)
        return LoopDragMode::start;
    if (std::abs(x_of(region._end, wholeNoteWidth) - x) < grab_distance)
        return LoopDragMode::end;
    const auto t = time_of(x, wholeNoteWidth);
    // Inclusive at both ends, compared in ticks.
    if (region._start <= t && t <= region._end)
        return LoopDragMode::whole;
    return std::nullopt;
}

LoopRegion dragged_loop_region(const LoopRegion& region, LoopDragMode mode, MusicalTime change)
{
    auto dragged = region;
    // With E the shortest loop and the region 2E to 3E: a start drag of +1.5E gives 3.5E to 4.5E,
    // pushing the end. An end drag of -1.5E gives an end of 1.5E and pulls the start to 0.5E. A
    // whole drag of -E gives E to 2E.
    const auto movedStart = std::max(MusicalTime{0}, region._start + change);
    const auto movedEnd = std::max(shortest_loop, region._end + change);
    switch (mode)
    {
    case LoopDragMode::start:
        dragged._start = movedStart;
        dragged._end = std::max(region._end, movedStart + shortest_loop);
        break;
    case LoopDragMode::end:
        dragged._end = movedEnd;
        dragged._start = std::max(MusicalTime{0}, std::min(region._start, movedEnd - shortest_loop));
        break;
    case LoopDragMode::whole:
        dragged._end = movedEnd;
        dragged._start = std::min(movedStart, movedEnd - shortest_loop);
        break;
    }
    return dragged;
}
} // namespace orbelane::music::ui
