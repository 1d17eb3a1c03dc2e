/*
 * Checks that the undoable song commands restore the song exactly on undo and repeat their change
 * on redo. The tests run on Song defaults or on rich_song, which holds the tracks bass, lead and
 * pad in that order. Most tests call apply, undo and redo on a single command, and track_ids
 * captures the track order for comparison.
 */
#include "CommandFixtures.h"

#include "model/TrackCommands.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbelane::music::testing
{
namespace
{
// Ids are collected in list order, so a comparison also checks each track's position.
std::vector<std::uint32_t> track_ids(const Song& song)
{
    std::vector<std::uint32_t> ids;
    for (const auto& track : song.tracks)
        ids.push_back(track.id);
    return ids;
}

TEST(RemoveTrack, UndoPutsTheTrackBackWhereItWas)
{
    // Removing each of the three tracks in turn covers the first, middle and last positions.
    for (const auto id : {bass, lead, pad})
    {
        auto song = rich_song();
        const auto before = track_ids(song);
        // The command takes a signed id, so the unsigned fixture id is cast.
        remove_track command{static_cast<std::int32_t>(id)};
        command.apply(song);
        EXPECT_EQ(song.tracks.size(), 2u);
        command.undo(song);
        EXPECT_EQ(track_ids(song), before) << id;
    }
}

// Removing a track leaves the sections untouched, so its clips are still there for undo to use.
// Redo after undo must remove lead again.
TEST(RemoveTrack, LeavesTheTracksNotesInPlaceForUndo)
{
    auto song = rich_song();
    const auto sections = song.sections;
    remove_track command{static_cast<std::int32_t>(lead)};
    command.apply(song);
    EXPECT_EQ(song.sections, sections);
    command.undo(song);
    command.redo(song);
    EXPECT_EQ(track_ids(song), (std::vector<std::uint32_t>{bass, pad}));
}

// An empty handle means the chord track. Undoing the second toggle reverses only that toggle, so
// the single flip from the default false remains.
TEST(ToggleMute, TwiceAndUndoneOnceLeavesTheChordTrackFlippedOnce)
{
    Song song;
    toggle_mute first{std::nullopt};
    toggle_mute second{std::nullopt};
    first.apply(song);
    second.apply(song);
    second.undo(song);
    EXPECT_TRUE(song.chord_track.mute);
}

TEST(SetSongScale, ToNoneAndBack)
{
    Song song;
    // An empty optional clears the song's scale, and undo brings back the default C major.
    set_song_scale command{std::nullopt};
    command.apply(song);
    EXPECT_FALSE(song.scale);
    command.undo(song);
    EXPECT_EQ(song.scale, make_c_major());
}

TEST(SetLoopRegion, UndoRestoresTheFlagAndBothTimes)
{
    Song song;
    // The region covers one to two whole notes (10368 to 20736 ticks), and undo restores the
    // default flag and both times together.
    set_loop_region command{LoopRegion{true, 10368, 20736}};
    command.apply(song);
    EXPECT_EQ(song.looping, (LoopRegion{true, 10368, 20736}));
    command.undo(song);
    EXPECT_EQ(song.looping, LoopRegion{});
}

TEST(SetVolume, RedoSetsTheNewVolumeAgain)
{
    auto song = rich_song();
    set_volume command{bass, 0.3f};
    command.apply(song);
    command.undo(song);
    // 0.8 is bass's volume in rich_song, so undo has returned to the old value.
    EXPECT_FLOAT_EQ(song.tracks[0].settings.volume, 0.8f);
    command.redo(song);
    EXPECT_FLOAT_EQ(song.tracks[0].settings.volume, 0.3f);
}
} // namespace
} // namespace orbelane::music::testing
