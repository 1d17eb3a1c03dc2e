/*
 * Checks the free functions over a vector of tracks: lookup by id, optional lookup, moving by
 * index, erasing and appending. three_tracks gives ids 11 to 13 named T1 to T3. names joins their
 * names, so one string shows the order. out_of_range_message runs a call and returns the what() of
 * any std::out_of_range it throws, so each test can compare error text.
 */
#include "model/TrackList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orbelane::music
{
namespace
{
std::vector<Track> three_tracks()
{
    return {Track{{}, "T1", 11}, Track{{}, "T2", 12}, Track{{}, "T3", 13}};
}

std::string names(const std::vector<Track>& tracks)
{
    std::string result;
    for (const auto& track : tracks)
        result += track.name;
    return result;
}

// Returns "no exception" when nothing is thrown. Any other exception type passes through and fails
// the test.
std::string out_of_range_message(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::out_of_range& e)
    {
        return e.what();
    }
    return "no exception";
}

TEST(TrackList, TrackById)
{
    auto tracks = three_tracks();
    // The non-const overload returns a reference, so an assignment through it changes the stored
    // track.
    track_by_id(tracks, 12).name = "changed";
    EXPECT_EQ(tracks[1].name, "changed");
    const auto& constTracks = tracks;
    EXPECT_EQ(track_by_id(constTracks, 13).name, "T3");
    // An unknown id throws std::out_of_range with the text "track not found".
    EXPECT_EQ(out_of_range_message([&] { track_by_id(tracks, 99); }), "track not found");
}

TEST(TrackList, FindTrack)
{
    const auto tracks = three_tracks();
    EXPECT_EQ(find_track(tracks, 11)->name, "T1");
    EXPECT_FALSE(find_track(tracks, 99).has_value());
}

TEST(TrackList, MoveTrackInList)
{
    struct Case
    {
        std::int32_t from, to;
        std::string result;
    };
    // The track at from ends up at index to of the resulting list. For example, 0 to 2 takes T1
    // out and places it last, giving T2T3T1, and moving 1 to 1 changes nothing.
    const Case cases[] = {{0, 2, "T2T3T1"}, {2, 0, "T3T1T2"}, {1, 1, "T1T2T3"}, {0, 1, "T2T1T3"}, {2, 1, "T1T3T2"}};
    for (const auto& c : cases)
    {
        auto tracks = three_tracks();
        move_track_in_list(tracks, c.from, c.to);
        EXPECT_EQ(names(tracks), c.result) << c.from << " to " << c.to;
    }
}

TEST(TrackList, MoveTrackRejectsIndicesOutsideTheList)
{
    struct Case
    {
        std::int32_t from, to;
        std::string message;
    };
    // The from index is checked before to, so {3, 9} reports the from index even though both
    // indices are bad.
    const Case cases[] = {{3, 0, "move-from-index"}, {-1, 0, "move-from-index"}, {3, 9, "move-from-index"},
                          {0, 3, "move-to-index"},   {0, -1, "move-to-index"}};
    for (const auto& c : cases)
    {
        auto tracks = three_tracks();
        EXPECT_EQ(out_of_range_message([&] { move_track_in_list(tracks, c.from, c.to); }), c.message);
        // A move that throws leaves the list unchanged.
        EXPECT_EQ(names(tracks), "T1T2T3");
    }
}

TEST(TrackList, EraseAndAppend)
{
    auto tracks = three_tracks();
    erase_track(tracks, 12);
    EXPECT_EQ(names(tracks), "T1T3");
    // Erasing an id that is already gone throws the same "track not found" and leaves the list
    // unchanged.
    EXPECT_EQ(out_of_range_message([&] { erase_track(tracks, 12); }), "track not found");
    EXPECT_EQ(names(tracks), "T1T3");
    // Appending adds the track at the end whatever its id, so T2 now follows T3.
    append_track(tracks, Track{{}, "T2", 12});
    EXPECT_EQ(names(tracks), "T1T3T2");
}
} // namespace
} // namespace orbelane::music
