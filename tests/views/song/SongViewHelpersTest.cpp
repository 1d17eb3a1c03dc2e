/*
 * Table-driven tests of two song view helpers. grid_times yields the multiples of a step between
 * two tick positions. ClickSelectionHelper has its selection callbacks replaced by lambdas that
 * record their names, so each case can check which action runs at mouse-down and which at
 * mouse-up.
 */
#include "views/song/ClickSelectionHelper.h"
#include "views/song/GridTimes.h"

#include "model/Project.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
TEST(GridTimes, MultiplesFromTheFirstAtOrAfterFromUpToAndIncludingTo)
{
    struct Case
    {
        std::int64_t from, to, step;
        std::vector<std::int64_t> times;
    };
    // From 1 the first time is 1296, the first multiple at or after 1. From -1300 the first is
    // -1296. A zero step yields no times.
    const std::vector<Case> cases{
        {0, 2592, 1296, {0, 1296, 2592}},
        {1, 2592, 1296, {1296, 2592}},
        {1296, 1296, 1296, {1296}},
        {1297, 2591, 1296, {}},
        {-1300, 0, 1296, {-1296, 0}},
        {0, 1000, 0, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::int64_t> times;
        for (const auto t : grid_times(c.from, c.to, c.step))
            times.push_back(t.ticks());
        EXPECT_EQ(times, c.times) << c.from << ".." << c.to << " step " << c.step;
    }
}

TEST(ClickSelectionHelper, WhatAClickDoes)
{
    struct Case
    {
        bool hit, hitSelected, onlyOne, extend;
        // The actions called at mouse-down, then at mouse-up.
        std::string down, up;
        bool answer;
    };
    // A hit on an unselected item acts at mouse-down, while a hit on a selected one acts only at
    // mouse-up. A miss clears only when not extending. The false answer in that row is the value
    // the clear lambda returns.
    const std::vector<Case> cases{
        {true, false, false, false, "selectOnly", "", true},
        {true, false, false, true, "add", "", true},
        {true, true, false, false, "", "selectOnly", true},
        {true, true, true, false, "", "remove", true},
        {true, true, false, true, "", "remove", true},
        {false, false, false, false, "", "clear", false},
        {false, false, false, true, "", "", true},
    };
    Project project;
    SelectionModel selection(project);
    ClickSelectionHelper helper(selection);
    std::string called;
    helper.add = [&] { called += "add"; };
    helper.remove = [&] { called += "remove"; };
    helper.selectOnly = [&] { called += "selectOnly"; };
    // Unlike the other actions, clear returns a bool; returning false lets the table show that
    // value reaching mouseUp's answer.
    helper.clear = [&] {
        called += "clear";
        return false;
    };
    for (const auto& c : cases)
    {
        // The case's inputs are streamed into every expectation, so a failure names the row.
        const auto where = ::testing::Message() << "hit " << c.hit << " selected " << c.hitSelected << " only "
                                                << c.onlyOne << " extend " << c.extend;
        // called is reset before each phase so the mouse-down and mouse-up actions are checked
        // separately.
        called.clear();
        helper.mouseDown(c.hit, c.hitSelected, c.onlyOne, c.extend);
        EXPECT_EQ(called, c.down) << where;
        called.clear();
        EXPECT_EQ(helper.mouseUp(c.extend), c.answer) << where;
        EXPECT_EQ(called, c.up) << where;
    }
}
} // namespace
} // namespace orbelane::music::ui
