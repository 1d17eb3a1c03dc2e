/*
 * Table-driven tests for the timeline's grid and loop-region helpers. They cover grid_times, the
 * minor and major grid lines chosen from the snapping and from the ticks that 20 and 40 px span,
 * hit-testing the loop region's ends and inside, and dragging the region. Each row holds the
 * inputs and the expected result, and failures stream the inputs to name the row.
 */
#include "views/timeline/TimelineGrid.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
using Times = std::vector<MusicalTime>;

// Turns raw tick counts into MusicalTime values so expected rows can be written as integer lists.
Times times(std::initializer_list<std::int64_t> ticks)
{
    Times result;
    for (const auto t : ticks)
        result.emplace_back(t);
    return result;
}

TEST(GridTimes, MultiplesOfTheStepFromTheFirstAtOrAfterFromUpToAndIncludingTo)
{
    struct Case
    {
        std::int64_t from, to, step;
        Times expected;
    };
    // Rows with from after to (500 to 400) or a zero step expect no times. From -3000 the first
    // time is -2592, the first multiple at or after -3000.
    const std::vector<Case> cases{
        {0, 10368, 2592, times({0, 2592, 5184, 7776, 10368})},
        {2592, 5184, 2592, times({2592, 5184})},
        {1, 5183, 2592, times({2592})},
        {2593, 5183, 2592, {}},
        {-3000, 100, 2592, times({-2592, 0})},
        {500, 400, 100, {}},
        {0, 100, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid_times(c.from, c.to, c.step), c.expected) << c.from << " to " << c.to << " by " << c.step;
}

// The ticks of 20 and 40 px at a zoom, as the timeline computes them.
struct Zoom
{
    float wholeNoteWidth;
    // Each count is the pixels times 10368 ticks per whole note over the width, truncated: at 1600
    // px, 20 * 10368 / 1600 = 129.6 gives 129.
    std::int64_t pixels20, pixels40;
};

TEST(TimelineRuler, LinesFollowTheZoomAndTheSnapping)
{
    const Snapping none{"none", 1};
    const Snapping eighth{"1/8 ", 1296};
    const Snapping quarter{"1/4 ", 2592};
    struct Case
    {
        Zoom zoom;
        Snapping snapping;
        std::int64_t minorStep; // 0: none
        std::int64_t majorStep; // 0: none
    };
    const std::vector<Case> cases{
        // Bar lines; the eighth grid is no more than 20 px apart, the quarter grid is.
        {{130.0f, 1595, 3190}, eighth, 0, 10368},
        {{130.0f, 1595, 3190}, quarter, 2592, 10368},
        // Quarter-note lines; without snapping the finest step over 20 px apart is 648.
        {{400.0f, 518, 1036}, none, 648, 2592},
        {{1600.0f, 129, 258}, none, 324, 2592},
        {{20.0f, 10368, 20736}, none, 0, 0},
        {{20.0f, 10368, 20736}, quarter, 0, 0},
        {{60.0f, 3456, 6912}, none, 0, 10368},
    };
    const MusicalTime from{0};
    // The span is four whole notes, 0 to 41472 ticks, and expected lines are grid_times over it
    // with the chosen step.
    const MusicalTime to{4 * 10368};
    for (const auto& c : cases)
    {
        // At 130 px, 20 px is 1595 ticks. The 1296 eighth falls below that and draws no minor
        // lines, while the 2592 quarter passes. 40 px is 3190 ticks, more than a quarter, so the
        // major lines are bars of 10368.
        const auto minor = minor_grid_times(from, to, c.snapping, c.zoom.pixels20);
        const auto major = major_grid_times(from, to, c.zoom.pixels40);
        EXPECT_EQ(minor, c.minorStep ? grid_times(from, to, c.minorStep) : Times{})
            << c.zoom.wholeNoteWidth << " " << c.snapping.label;
        EXPECT_EQ(major, c.majorStep ? grid_times(from, to, c.majorStep) : Times{}) << c.zoom.wholeNoteWidth;
    }
}

TEST(LoopGrab, EndsWithinTenPixelsComeBeforeTheInside)
{
    // At 130 px per whole note the region 10368..31104 runs from x 130 to x 390.
    const LoopRegion region{true, 10368, 31104};
    struct Case
    {
        float x;
        std::optional<LoopDragMode> expected;
    };
    // Reach is strictly under 10 px. At 120.0 and 400.0, exactly 10 px outside an end, nothing is
    // grabbed. At 140.0, 10 px inside the start, the whole region is grabbed.
    const std::vector<Case> cases{
        {130.0f, LoopDragMode::start}, {120.5f, LoopDragMode::start}, {139.5f, LoopDragMode::start},
        {120.0f, std::nullopt},        {140.0f, LoopDragMode::whole}, {260.0f, LoopDragMode::whole},
        {380.5f, LoopDragMode::end},   {399.9f, LoopDragMode::end},   {400.0f, std::nullopt},
        {0.0f, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loop_grab_at(region, 130.0f, c.x), c.expected) << c.x;

    // A region so short that both ends lie within reach grabs its start.
    EXPECT_EQ(loop_grab_at(LoopRegion{true, 10368, 11664}, 130.0f, 137.0f), LoopDragMode::start);
}

TEST(LoopDrag, KeepsTheRegionAtLeastAnEighthLongAndNeverBeforeZero)
{
    struct Case
    {
        const char* what;
        LoopRegion region;
        LoopDragMode mode;
        std::int64_t change;
        std::int64_t start, end;
    };
    // An eighth is 1296 ticks. Pushing the start to 35368 carries the end to 35368 + 1296 = 36664.
    // A whole move of -15552 clamps the start at 0 yet still moves the end to 15552, so the region
    // shrinks. An end dragged down to 104 is raised to 1296, one eighth past zero.
    const std::vector<Case> cases{
        {"start moves", {true, 10368, 31104}, LoopDragMode::start, 2592, 12960, 31104},
        {"start pushes the end", {true, 10368, 31104}, LoopDragMode::start, 25000, 35368, 36664},
        {"start stops at zero", {true, 10368, 31104}, LoopDragMode::start, -20000, 0, 31104},
        {"end moves", {true, 10368, 31104}, LoopDragMode::end, -2592, 10368, 28512},
        {"end pushes the start", {true, 10368, 31104}, LoopDragMode::end, -25000, 4808, 6104},
        {"end below an eighth", {true, 10368, 31104}, LoopDragMode::end, -31000, 0, 1296},
        {"whole moves", {true, 10368, 31104}, LoopDragMode::whole, 5184, 15552, 36288},
        {"whole against zero shrinks", {true, 10368, 31104}, LoopDragMode::whole, -15552, 0, 15552},
        {"whole down to an eighth", {true, 10368, 31104}, LoopDragMode::whole, -40000, 0, 1296},
        {"disabled stays disabled", {false, 0, 1296}, LoopDragMode::end, 1296, 0, 2592},
    };
    for (const auto& c : cases)
    {
        // The enabled flag passes through unchanged, and the disabled row shows its end is still
        // moved.
        const auto dragged = dragged_loop_region(c.region, c.mode, c.change);
        EXPECT_EQ(dragged, (LoopRegion{c.region.enabled, c.start, c.end})) << c.what;
    }
}
} // namespace
} // namespace orbelane::music::ui
