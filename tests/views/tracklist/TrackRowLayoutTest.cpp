#include "views/tracklist/TrackRowLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbelane::music::ui::tracklist
{
namespace
{
TEST(TrackRowLayout, DropIndexIsTheRowUnderTheDraggedRowsCentre)
{
    struct Case
    {
        int rowTop;
        int index;
    };
    for (const auto& c : std::vector<Case>{
             {0, 0},
             {68, 0},
             {69, 1},
             {138 + 207, 3}, // row 2 of four dragged down by one and a half rows
             {-68, 0},
             {-206, 0},      // truncation towards zero
             {-207, -1},
             {1000, 7},
         })
        EXPECT_EQ(drop_index(c.rowTop), c.index) << c.rowTop;
}

TEST(TrackRowLayout, DropOutsideTheListLandsAtTheNearestEnd)
{
    EXPECT_EQ(clamped_drop_index(-1, 4), 0);
    EXPECT_EQ(clamped_drop_index(7, 4), 3);
    EXPECT_EQ(clamped_drop_index(2, 4), 2);
    EXPECT_EQ(clamped_drop_index(3, 1), 0);
}

TEST(TrackRowLayout, RowsBetweenTheIndicesMoveTowardsTheDraggedRowsOrigin)
{
    // Row 1 of five held over place 3: rows 2 and 3 move up, leaving the gap at 3.
    EXPECT_EQ((std::vector<int>{place_while_dragging(0, 1, 3), place_while_dragging(2, 1, 3),
                                place_while_dragging(3, 1, 3), place_while_dragging(4, 1, 3)}),
              (std::vector<int>{0, 1, 2, 4}));
    // Row 3 held over place 1: rows 1 and 2 move down.
    EXPECT_EQ((std::vector<int>{place_while_dragging(0, 3, 1), place_while_dragging(1, 3, 1),
                                place_while_dragging(2, 3, 1), place_while_dragging(4, 3, 1)}),
              (std::vector<int>{0, 2, 3, 4}));
    // Held over its own place: nothing moves.
    for (int index : {0, 1, 3})
        EXPECT_EQ(place_while_dragging(index, 2, 2), index);
}
} // namespace
} // namespace orbelane::music::ui::tracklist
