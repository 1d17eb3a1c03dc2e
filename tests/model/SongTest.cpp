/*
 * Checks the song model's defaults, the id counter shared by tracks and sections, note ordering
 * and MusicalTime arithmetic. Each default-constructed Track or Section draws the next value from
 * the global unique_id_counter, and a copy draws none, so several tests depend on the order in
 * which objects are built. raise_id_counter_above is checked with songs from song_with_ids, which
 * put a chosen id on a track, a nested section or a clip key. Tests that set the counter directly
 * restore it afterwards, because later tests keep drawing from it.
 */
#include "model/Song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <set>

namespace orbelane::music
{
namespace
{
TEST(Song, DefaultSongIsEmptyAtOneHundredTwentyInCMajor)
{
    const Song song;
    EXPECT_TRUE(song.tracks.empty());
    EXPECT_TRUE(song.sections.empty());
    EXPECT_EQ(song.bpm, 120.0);
    // The default loop is off and spans 0 to 41472 ticks, which is four whole notes of 10368 ticks
    // each.
    EXPECT_EQ(song.looping, (LoopRegion{false, 0, 41472}));
    EXPECT_EQ(song.name, "");
    ASSERT_TRUE(song.scale.has_value());
    EXPECT_EQ(song.scale->root, 0);
    EXPECT_EQ(song.scale->type.name, "Major");
    // The seven steps add up to 12.
    EXPECT_EQ(song.scale->type.steps, (std::vector<std::uint16_t>{2, 2, 1, 2, 2, 2, 1}));
    EXPECT_EQ(song.chord_track.volume, 0.9f);
    EXPECT_EQ(song.chord_track.pan, 0.0f);
    EXPECT_FALSE(song.chord_track.mute);
    EXPECT_FALSE(song.chord_track.solo);
    EXPECT_EQ(song.chord_track.instrument, "");
}

// The two ids are consecutive only because nothing else draws from the counter between the two
// constructions.
TEST(Song, DefaultTracksTakeConsecutiveIds)
{
    const Track first;
    const Track second;
    EXPECT_EQ(first.name, "New Track");
    EXPECT_EQ(second.id, first.id + 1);
    EXPECT_EQ(first.settings, TrackSettings{});
}

// Tracks and sections draw from one counter, so the section built between two tracks takes the id
// between theirs.
TEST(Song, IdsAreSharedBetweenTracksAndSections)
{
    const Track track;
    const Section section;
    const Track next;
    EXPECT_EQ(section.id, track.id + 1);
    EXPECT_EQ(next.id, track.id + 2);
}

TEST(Song, DefaultSectionIsAnEmptyLeafWithAPaletteColour)
{
    const Section section;
    EXPECT_EQ(section.name, "New Section");
    EXPECT_EQ(section.length, MusicalTime{41472});
    EXPECT_FALSE(section.scale.has_value());
    ASSERT_EQ(section.children.index(), 1u);
    EXPECT_EQ(std::get<Clips>(section.children), Clips{});
    // Only membership in the palette is checked, not which colour is picked.
    EXPECT_NE(std::find(section_colours.begin(), section_colours.end(), section.color), section_colours.end());
}

TEST(Song, CopyingASectionKeepsItsId)
{
    const Section section;
    // Reading the counter before the copy shows that copying neither draws an id nor changes the
    // original's id.
    const auto before = unique_id_counter.load();
    const Section copy = section;
    EXPECT_EQ(copy.id, section.id);
    EXPECT_EQ(unique_id_counter.load(), before);
}

TEST(Song, PaletteHoldsTheFiveSectionColoursInOrder)
{
    const std::vector<Color> expected{
        {160, 55, 136, 255}, {54, 160, 154, 255}, {55, 110, 160, 255}, {157, 161, 109, 255}, {120, 122, 137, 255}};
    EXPECT_EQ(section_colours, expected);
}

// Fields are compared in order: the first two differ only by velocity, and {0,200,10} follows
// {0,100,61} because length 200 outranks a lower pitch. Each neighbouring pair is checked both
// ways, so a tie would fail the test.
TEST(Song, NotesOrderByPositionLengthPitchThenVelocity)
{
    const std::vector<Note> ordered{
        {0, 100, 60, 0.5f}, {0, 100, 60, 0.6f}, {0, 100, 61, 0.1f}, {0, 200, 10, 0.1f}, {1, 1, 0, 0.0f}};
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i)
    {
        EXPECT_TRUE(ordered[i] < ordered[i + 1]) << i;
        EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
    }
}

TEST(Song, NotesThatDifferOnlyInVelocityAreTwoNotes)
{
    // The repeated velocity 0.5 note collapses, while the 0.7 note stays, so the set holds 2.
    const std::set<Note> notes{{0, 100, 60, 0.5f}, {0, 100, 60, 0.7f}, {0, 100, 60, 0.5f}};
    EXPECT_EQ(notes.size(), 2u);
}

// With a whole note of 10368 ticks: adding a half note (5184) gives 15552, 10368 − 20000 gives
// −9632, 10368 / 8 is 1296, and 10368 % 1000 is 368. A quarter note is 10368 / 4 = 2592.
TEST(Song, MusicalTimeArithmetic)
{
    MusicalTime t = durations::whole_note;
    EXPECT_EQ(t + durations::half_note, MusicalTime{15552});
    EXPECT_EQ(t - 20000, MusicalTime{-9632});
    EXPECT_EQ(-t, MusicalTime{-10368});
    EXPECT_EQ(t / 8, durations::eighth_note);
    EXPECT_EQ(t % 1000, MusicalTime{368});
    EXPECT_LT(durations::thirty_second_note, durations::sixteenth_note_triplet);
    t += 1;
    EXPECT_EQ(t.ticks(), 10369);
    EXPECT_EQ(durations::eighth_note_triplet, MusicalTime{864});
    EXPECT_EQ(durations::quarter_note, MusicalTime{2592});
}

// The note key goes into clipByTrack of a leaf nested inside a branch, so raising the counter has
// to read clip keys and descend into child sections.
Song song_with_ids(std::uint32_t trackId, std::uint32_t sectionId, std::uint32_t noteKey)
{
    Song song;
    song.tracks.push_back(Track{{}, "t", trackId});
    Section leaf;
    leaf.id = sectionId;
    std::get<Clips>(leaf.children).clipByTrack[noteKey] = {Note{0, 10, 60, 1.0f}};
    Section branch;
    branch.children = std::vector<Section>{leaf};
    song.sections.push_back(branch);
    return song;
}

TEST(Song, RaisingTheCounterPassesEveryLoadedId)
{
    // base is drawn first, so every test id lies above ids already handed out.
    const auto base = next_unique_id();
    struct Case
    {
        std::uint32_t trackId, sectionId, noteKey;
    };
    // Each case puts the largest id in a different place: a track, a nested section, then a clip
    // key. The largest values rise from case to case (1000, 2000, 3000), so each case raises the
    // counter past the one before it.
    const Case cases[] = {{base + 1000, base + 10, base + 20}, {base + 10, base + 2000, base + 20},
                          {base + 10, base + 20, base + 3000}};
    for (const auto& c : cases)
    {
        raise_id_counter_above(song_with_ids(c.trackId, c.sectionId, c.noteKey));
        const auto largest = std::max({c.trackId, c.sectionId, c.noteKey});
        // A fresh Track draws the next id, which must sit just above the largest id in the song.
        EXPECT_EQ(Track{}.id, largest + 1);
    }
}

// A counter that wrapped would hand out the ids of live tracks and subscriptions again.
TEST(Song, TheIdCounterRefusesToWrap)
{
    // The global counter is saved here and restored at the end, because every later test keeps
    // drawing ids from it.
    const auto saved = unique_id_counter.load();
    constexpr auto last = std::numeric_limits<std::uint32_t>::max();
    // Starting one below the maximum, the first draw returns the maximum and the next one must
    // throw.
    unique_id_counter = last - 1;
    EXPECT_EQ(next_unique_id(), last);
    EXPECT_THROW(next_unique_id(), std::overflow_error);
    // Building a Track draws an id, so it throws as well.
    EXPECT_THROW(static_cast<void>(Track{}), std::overflow_error);
    // Failed draws leave the counter at the maximum instead of wrapping it to zero.
    EXPECT_EQ(unique_id_counter.load(), last);
    unique_id_counter = saved;
}

TEST(Song, RaisingTheCounterNeverLowersIt)
{
    // Ids 1, 2 and 3 are already below the counter, so raising it must change nothing and the next
    // draw is before + 1.
    const auto song = song_with_ids(1, 2, 3);
    const auto before = next_unique_id();
    raise_id_counter_above(song);
    EXPECT_EQ(next_unique_id(), before + 1);
}
} // namespace
} // namespace orbelane::music
