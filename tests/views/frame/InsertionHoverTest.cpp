/*
 * Checks that InsertionHover notifies its subscribers, and returns true, only when the optional
 * hover point really changes: it appears, it disappears, its time differs or its flag differs.
 * Clearing a hover that is already empty returns false and notifies no one.
 */
#include "views/frame/InsertionHover.h"

#include <gtest/gtest.h>

namespace orbelane::music::ui
{
namespace
{
TEST(InsertionHover, NotifiesOnlyWhenPresenceTimeOrCanInsertChange)
{
    using Hover = std::optional<InsertionHoverPoint>;
    struct Case
    {
        Hover before;
        Hover after;
        bool notifies;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},
        {std::nullopt, InsertionHoverPoint{0, false}, true},
        {InsertionHoverPoint{1296, true}, InsertionHoverPoint{1296, true}, false},
        {InsertionHoverPoint{1296, true}, InsertionHoverPoint{2592, true}, true},
        {InsertionHoverPoint{1296, true}, InsertionHoverPoint{1296, false}, true},
        {InsertionHoverPoint{1296, true}, std::nullopt, true},
    };
    for (const auto& change : cases)
    {
        InsertionHover hover;
        // Writing value directly, before anyone subscribes, sets the starting point without
        // counting a notification.
        hover.value = change.before;
        int notified = 0;
        hover.subscribePermanently([&] { ++notified; });
        EXPECT_EQ(hover.setIfChanged(change.after), change.notifies);
        EXPECT_EQ(notified, change.notifies ? 1 : 0);
        EXPECT_EQ(hover.get(), change.after);
    }
}

TEST(InsertionHover, ClearingAnEmptyHoverIsSilent)
{
    InsertionHover hover;
    int notified = 0;
    hover.subscribePermanently([&] { ++notified; });
    EXPECT_FALSE(hover.clear());
    hover.setIfChanged(InsertionHoverPoint{10368, true});
    EXPECT_TRUE(hover.clear());
    // One notification comes from setIfChanged and one from the second clear; the first clear adds
    // none.
    EXPECT_EQ(notified, 2);
    EXPECT_FALSE(hover.get().has_value());
}
} // namespace
} // namespace orbelane::music::ui
