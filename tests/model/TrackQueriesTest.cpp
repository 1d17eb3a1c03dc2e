/*
 * Checks read-only queries on a song, each run as ask<Result>(song, query) on songs built with the
 * song_of, track, leaf and note helpers. A query given no handle refers to the chord track, and a
 * numeric handle refers to the track with that id. The tests cover effective volume under mute and
 * solo, the listing order, name, settings and instrument lookups, and the std::out_of_range "track
 * not found" thrown for an unknown id.
 */
#include "SongBuilders.h"

#include "model/TrackQueries.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orbelane::music
{
namespace
{
using testing::leaf;
using testing::note;
using testing::song_of;
using testing::track;
using testing::ask;

TrackSettings settings(float volume, bool mute, bool solo, std::string instrument = {})
{
    // Pan is always 0 here, since these tests only vary volume, mute, solo and instrument.
    return TrackSettings{volume, 0.0f, mute, solo, std::move(instrument)};
}

// Volumes come out in listing order: the chord track first, then the tracks in order.
std::vector<float> effective_volumes(const Song& song)
{
    std::vector<float> volumes;
    for (const auto& entry : ask<std::vector<all_track_handles_with_settings::ResultEntry>>(song, all_track_handles_with_settings{}))
        volumes.push_back(entry.effectiveVolume);
    return volumes;
}

TEST(EffectiveVolume, FollowsMuteAndSoloWithMuteWinning)
{
    struct Case
    {
        const char* what;
        TrackSettings chords, first, second;
        std::vector<float> expected;
    };
    // When any track is soloed, every track that isn't soloed gets 0. A mute gives 0 even on a
    // soloed track. So in "muted and soloed" all three are 0: the chord track and the second track
    // aren't soloed, and the first is muted.
    const std::vector<Case> cases{
        {"nothing muted or soloed", settings(0.9f, false, false), settings(0.5f, false, false),
         settings(0.25f, false, false), {0.9f, 0.5f, 0.25f}},
        {"chord track soloed", settings(0.9f, false, true), settings(0.5f, false, false),
         settings(0.25f, false, false), {0.9f, 0.0f, 0.0f}},
        {"chord track muted", settings(0.9f, true, false), settings(0.5f, false, false),
         settings(0.25f, false, false), {0.0f, 0.5f, 0.25f}},
        {"muted and soloed", settings(0.9f, false, false), settings(0.5f, true, true),
         settings(0.25f, false, false), {0.0f, 0.0f, 0.0f}},
        {"two soloed", settings(0.9f, false, false), settings(0.5f, false, true),
         settings(0.25f, false, true), {0.0f, 0.5f, 0.25f}},
    };
    for (const auto& c : cases)
    {
        auto song = song_of({}, {track(3, "a", c.first), track(5, "b", c.second)});
        song.chord_track = c.chords;
        EXPECT_EQ(effective_volumes(song), c.expected) << c.what;
        // Effective velocity follows the same rules as volume: no handle gives the chord track's
        // value, and handle 5 gives the second track's.
        EXPECT_EQ(ask<float>(song, effective_velocity{}), c.expected[0]) << c.what;
        EXPECT_EQ(ask<float>(song, effective_velocity{5}), c.expected[2]) << c.what;
    }
}

TEST(TrackQueries, ListTheChordTrackFirstThenTheTracksInOrder)
{
    auto song = song_of({}, {track(9, "nine"), track(4, "four")});
    const auto entries = ask<std::vector<all_track_handles_with_settings::ResultEntry>>(song, all_track_handles_with_settings{});
    ASSERT_EQ(entries.size(), 3u);
    // The first entry carries no handle, which stands for the chord track, and the tracks follow
    // in stored order, not sorted by id.
    EXPECT_EQ(entries[0].track, std::nullopt);
    EXPECT_EQ(entries[1].track, TrackHandle{9});
    EXPECT_EQ(entries[2].track, TrackHandle{4});
    EXPECT_EQ(ask<std::vector<Track>>(song, all_standard_tracks{}), song.tracks);
}

TEST(TrackQueries, NameAndSettingsOfAHandle)
{
    auto song = song_of({}, {track(9, "Bass", settings(0.3f, false, false, "direct_midi_out"))});
    song.chord_track.instrument = "built_in_grand_piano";

    // The chord track's name is "Chords", while a track's name is its own.
    EXPECT_EQ(ask<std::string>(song, track_name{}), "Chords");
    EXPECT_EQ(ask<std::string>(song, track_name{9}), "Bass");
    EXPECT_EQ(ask<TrackSettings>(song, track_settings{9}).volume, 0.3f);
    EXPECT_EQ(ask<std::string>(song, instrument_of{}), "built_in_grand_piano");
    EXPECT_EQ(ask<std::string>(song, instrument_of{9}), "direct_midi_out");
    // With no handle, has_track is true for the chord track. With a handle, it is true only for an
    // existing id.
    EXPECT_TRUE(ask<bool>(song, has_track{}));
    EXPECT_TRUE(ask<bool>(song, has_track{9}));
    EXPECT_FALSE(ask<bool>(song, has_track{10}));
}

TEST(TrackQueries, RaiseTrackNotFoundForAnUnknownId)
{
    const auto song = song_of({}, {track(9)});
    // The try block checks the exact message. The lines after it only check that each handle query
    // throws the same type.
    try
    {
        ask<std::string>(song, track_name{10});
        FAIL() << "expected std::out_of_range";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "track not found");
    }
    EXPECT_THROW(ask<float>(song, effective_velocity{10}), std::out_of_range);
    EXPECT_THROW(ask<TrackSettings>(song, track_settings{10}), std::out_of_range);
    EXPECT_THROW(ask<std::string>(song, instrument_of{10}), std::out_of_range);
}

TEST(TrackQueries, InstrumentsInUseIncludeTheEmptyOne)
{
    // A default Track's empty instrument counts as in use. Duplicate "x" entries collapse, and the
    // chord track's instrument is included.
    EXPECT_EQ(ask<std::set<std::string>>(song_of({}, {Track{}}), instruments_in_use{}), (std::set<std::string>{""}));

    auto song = song_of({}, {track(1, "a", settings(0.9f, false, false, "x")), track(2, "b", settings(0.9f, false, false, "x"))});
    song.chord_track.instrument = "y";
    EXPECT_EQ(ask<std::set<std::string>>(song, instruments_in_use{}), (std::set<std::string>{"x", "y"}));
}

TEST(TrackQueries, TellAnEmptyTrackAssignedToAnOutput)
{
    // The output name is 32 'a' characters, matched exactly against each track's instrument.
    const auto output = std::string(32, 'a');
    // The leaf is 41472 ticks long and holds clips for tracks 2 and 3. Track 3's only note starts
    // at 41472, the section's length, so it lies past the end.
    auto song = song_of({leaf(41472, {}, {{2, {note(0, 100)}}, {3, {note(41472, 100)}}})},
                        {track(1, "empty", settings(0.9f, false, false, output)),
                         track(2, "with a note", settings(0.9f, false, false, output)),
                         track(3, "note hidden past the section's end", settings(0.9f, false, false, output))});

    EXPECT_TRUE(ask<bool>(song, is_empty_track_assigned_to_output{1, output}));
    EXPECT_FALSE(ask<bool>(song, is_empty_track_assigned_to_output{1, "other"}));
    EXPECT_FALSE(ask<bool>(song, is_empty_track_assigned_to_output{2, output}));
    // A note that starts at the section's end doesn't count, so track 3 is still empty.
    EXPECT_TRUE(ask<bool>(song, is_empty_track_assigned_to_output{3, output}));
    // An unknown id gives false rather than an exception.
    EXPECT_FALSE(ask<bool>(song, is_empty_track_assigned_to_output{4, output}));
}
} // namespace
} // namespace orbelane::music
