/*
 * Tests CurrentTrack, which holds the selected track and falls back to the chord track (the empty
 * TrackHandle) when that track leaves the song. The fallback happens on project changes, undo and
 * redo, song replacement, and even on a plain read. Each fallback or set notifies subscribers, and
 * the fixture counts these notifications. The file also tests Snapping's defaults and JSON form,
 * the grid-rounding helpers, and DragSnapper, which turns mouse positions into snapped movements
 * of an edge.
 */
#include "CommandFixtures.h"

#include "model/CurrentTrack.h"
#include "model/Project.h"
#include "model/Snapping.h"
#include "model/TrackCommands.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
using testing::bass;
using testing::lead;
using testing::rich_song;

// Every test starts from rich_song with the selection on the chord track and the notification
// count at zero.
class CurrentTrackTest : public ::testing::Test
{
protected:
    CurrentTrackTest()
    {
        project.replaceSong(rich_song());
        // Counts every notification, including one triggered from inside get().
        current.subscribePermanently([this] { ++notifications; });
    }

    Project project;
    CurrentTrack current{project};
    int notifications = 0;
};

TEST_F(CurrentTrackTest, StartsAtTheChordTrack)
{
    EXPECT_EQ(current.get(), TrackHandle{});
    EXPECT_FALSE(current.isStandardTrack());
}

TEST_F(CurrentTrackTest, SetStoresATrackOfTheSongAndNotifiesEvenWhenUnchanged)
{
    current.set(lead);
    current.set(lead);
    EXPECT_EQ(current.get(), TrackHandle{lead});
    EXPECT_TRUE(current.isStandardTrack());
    // Each set notifies, even when it stores the track already selected.
    EXPECT_EQ(notifications, 2);
    // std::nullopt selects the chord track again.
    current.set(std::nullopt);
    EXPECT_EQ(current.get(), TrackHandle{});
}

TEST_F(CurrentTrackTest, SetOfATrackNotInTheSongThrowsAndChangesNothing)
{
    current.set(bass);
    // Reset so that only what the failing set does is counted.
    notifications = 0;
    try
    {
        current.set(999u);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "selected track has to be in project");
    }
    // A rejected set keeps the previous selection and sends no notification.
    EXPECT_EQ(current.get(), TrackHandle{bass});
    EXPECT_EQ(notifications, 0);
}

TEST_F(CurrentTrackTest, FallsBackToTheChordTrackOnceWhenItsTrackIsRemoved)
{
    current.set(lead);
    notifications = 0;
    project.history.apply(remove_track{static_cast<std::int32_t>(lead)}, false);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(current.get(), TrackHandle{});
    // Reading again after the fallback must not notify a second time.
    EXPECT_EQ(notifications, 1);
}

TEST_F(CurrentTrackTest, FallsBackWhenUndoTakesItsTrackAway)
{
    project.history.apply(add_track{Track{{}, "New", 555}}, false);
    current.set(555u);
    project.history.undo();
    EXPECT_EQ(current.get(), TrackHandle{});
    // Redo brings the track back, but the selection stays on the chord track.
    project.history.redo();
    EXPECT_EQ(current.get(), TrackHandle{});
}

TEST_F(CurrentTrackTest, FallsBackWhenTheSongIsReplaced)
{
    current.set(bass);
    // An empty Song has none of the fixture's tracks, so bass is gone.
    project.replaceSong(Song{});
    EXPECT_FALSE(current.isStandardTrack());
}

TEST_F(CurrentTrackTest, AReadNoticesATrackGoneWithoutAProjectChange)
{
    current.set(bass);
    notifications = 0;
    // Writes the guarded song directly, without history, so the project sends no change. get()
    // itself must then notice the missing track, fall back and notify once.
    project.song.write([](Song& song) { song.tracks.clear(); });
    EXPECT_EQ(current.get(), TrackHandle{});
    EXPECT_EQ(notifications, 1);
}

TEST(Snapping, DefaultsToEighthNotes)
{
    const Snapping snapping;
    EXPECT_EQ(snapping.label, "1/8 ");
    EXPECT_EQ(snapping.width, 1296);
}

TEST(Snapping, JsonHoldsTheLabelAndTheWidthInWholeNotes)
{
    // Width is stored in whole notes: 1296 ticks becomes 0.125, so a whole note is 10368 ticks.
    // Reading 0.041666… (one twenty-fourth) gives 10368 / 24 = 432 ticks.
    EXPECT_EQ(nlohmann::json(Snapping{}).dump(), R"({"label":"1/8 ","width":0.125})");
    const auto read = nlohmann::json::parse(R"({"label":"1/16T","width":0.041666666666666664})").get<Snapping>();
    EXPECT_EQ(read, (Snapping{"1/16T", 432}));
}

TEST(Snapping, AWidthBelowOneTickIsAReadError)
{
    Snapping snapping{"1/4 ", 2592};
    EXPECT_THROW(nlohmann::json::parse(R"({"label":"none","width":0.0})").get_to(snapping), std::exception);
    // A rejected read leaves the target Snapping as it was.
    EXPECT_EQ(snapping.width, 2592);
    // A missing "width" key raises nlohmann's out_of_range.
    EXPECT_THROW(nlohmann::json::parse(R"({"label":"none"})").get_to(snapping), nlohmann::json::out_of_range);
}

TEST(NearestGridLine, RoundsHalfwayUpAndNeverComesOutATickEarly)
{
    struct Case
    {
        MusicalTime width;
        MusicalTime time;
        MusicalTime line;
    };
    // Traces: 647 is one tick short of half of 1296, so it gives 0. At 648, exactly halfway, it
    // rounds up to 1296. 5616 is 6.5 × 864, so it rounds up to 7 × 864 = 6048. With width 1, any
    // time is its own line.
    for (const auto& c : {Case{1296, 647, 0}, Case{1296, 648, 1296}, Case{864, 5616, 6048}, Case{432, 3024, 3024},
                          Case{1, 12345, 12345}, Case{1296, -2000, -1296}, Case{1296, -500, 0}})
        EXPECT_EQ(nearest_grid_line(c.time, c.width), c.line) << c.width << " " << c.time;
}

TEST(NearestGridLine, EveryLineAndEveryTimeJustBeforeHalfwayBelongToTheLine)
{
    // All widths are even, so width / 2 is exact, and line + width / 2 - 1 is the last tick that
    // still rounds down.
    for (MusicalTime width : {324, 432, 648, 864, 1296, 2592, 5184, 10368})
        for (std::int64_t k = 0; k < 200; ++k)
        {
            const MusicalTime line = width * k;
            ASSERT_EQ(nearest_grid_line(line, width), line) << width << " " << k;
            ASSERT_EQ(nearest_grid_line(line + width / 2 - 1, width), line) << width << " " << k;
            // floor_to_grid keeps every tick up to the one before the next line.
            ASSERT_EQ(floor_to_grid(line + width - 1, width), line) << width << " " << k;
        }
}

TEST(FloorToGrid, GivesTheLineAtOrBefore)
{
    EXPECT_EQ(floor_to_grid(1295, 1296), 0);
    EXPECT_EQ(floor_to_grid(1296, 1296), 1296);
    // 6047 is one tick before 7 × 864 = 6048, so it falls to 6 × 864 = 5184.
    EXPECT_EQ(floor_to_grid(6047, 864), 5184);
    EXPECT_EQ(floor_to_grid(6048, 864), 6048);
}

TEST(DragSnapper, AnEdgeOnTheGridMovesFromLineToLine)
{
    // The arguments are the mouse position at the start and the edge position (2592, on the grid).
    // update returns how far the snapped edge moved since the previous update. Mouse 1300 puts the
    // edge at 2892, which snaps to 2592, so the result is 0. Mouse 1700 puts it at 3292, which
    // snaps to 3888, so the result is +1296. Mouse 1100 puts it at 2692, which snaps back to 2592,
    // so the result is -1296. Mouse -400 puts it at 1192, which snaps to 1296, so the result is
    // -1296.
    DragSnapper snapper(1000, 2592, Snapping{"1/8 ", 1296});
    EXPECT_EQ(snapper.update(1000 + 300), 0);
    EXPECT_EQ(snapper.update(1000 + 700), 1296);
    EXPECT_EQ(snapper.update(1000 + 100), -1296);
    EXPECT_EQ(snapper.update(1000 - 1400), -1296);
}

TEST(DragSnapper, AnEdgeOffTheGridKeepsItsDistanceWhileThatIsCloser)
{
    DragSnapper snapper(1396, 1396, Snapping{"1/8 ", 1296});
    // Mouse at 2700: the grid line 2592 is 108 away, the line-plus-100 at 2692 only 8.
    EXPECT_EQ(snapper.update(2700), 1296);
    // Mouse at 3300: the line 3888 is 588 away, the nearest line-plus-100 (2692) 608.
    EXPECT_EQ(snapper.update(3300), 3888 - 2692);
}

TEST(DragSnapper, WithoutSnappingFollowsTheMouse)
{
    // With width 1 the edge follows the mouse. The results are increments: 513 - 500 = 13, then
    // 400 - 513 = -113.
    DragSnapper snapper(500, 700, Snapping{"none", 1});
    EXPECT_EQ(snapper.update(513), 13);
    EXPECT_EQ(snapper.update(400), -113);
}
} // namespace
} // namespace orbelane::music::ui
