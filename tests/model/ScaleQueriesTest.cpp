/*
 * Tests the scale queries over a song's section tree: the scales across a time region, the scale
 * at a position or at a path, and the song's own scale. The helpers build sections sized in whole
 * notes and run each query object into a fresh result. A scale comes from the innermost section
 * that has one, else from the song. Region spans are clipped to the region and to their parent
 * sections, and fall back to C major when nothing sets a scale. The last tests go through query on
 * a Guarded song and check how insert_scale_span splits spans.
 */
#include "model/ScaleQueries.h"

#include "model/Guarded.h"
#include "model/Query.h"
#include "model/Scales.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orbelane::music
{
namespace
{
constexpr std::int64_t whole = ticks_per_whole_note;

// Roots are pitch classes; the indexes follow the menu order checked in ScalesTest: 0 Major, 1
// Minor, 3 Dorian.
const Scale d_dorian{2, scale_types[3]};
const Scale e_major{4, scale_types[0]};
const Scale a_minor{9, scale_types[1]};

// Each chord entry is a major triad on pitch class 0 whose length is given in whole notes; the
// scale is set only when one is given.
Section leaf(std::int64_t wholeNotes, std::vector<std::int64_t> chordWholeNotes = {}, std::optional<Scale> scale = {})
{
    Section section;
    section.length = wholeNotes * whole;
    section.scale = std::move(scale);
    Clips clips;
    for (const auto chordLength : chordWholeNotes)
        clips.chords.push_back(ChordEntry{Chord{0, {4, 7}}, chordLength * whole, {}});
    section.children = std::move(clips);
    return section;
}

Section branch(std::int64_t wholeNotes, std::vector<Section> subsections, std::optional<Scale> scale = {})
{
    Section section;
    section.length = wholeNotes * whole;
    section.scale = std::move(scale);
    section.children = std::move(subsections);
    return section;
}

Song song_of(std::vector<Section> sections, std::optional<Scale> scale = std::nullopt)
{
    Song song;
    song.sections = std::move(sections);
    song.scale = std::move(scale);
    return song;
}

// The 0 and 127 bounds are passed as they stand; with limit, each leaf's span ends at the end of
// its last chord entry.
std::vector<ScaleQueryResultEntry> scales_in(const Song& song, std::int64_t start, std::int64_t end, bool limit = false)
{
    std::vector<ScaleQueryResultEntry> result;
    scales_in_region_with_dead_zones{start, end, 0, 127, limit}(song, result);
    return result;
}

std::optional<Scale> scale_at(const Song& song, std::int64_t position)
{
    // The result starts empty, so it stays nullopt when neither a section nor the song sets a
    // scale.
    std::optional<Scale> result;
    scale_at_position{position}(song, result);
    return result;
}

std::optional<Scale> scale_of_path(const Song& song, Path path)
{
    std::optional<Scale> result;
    scale_at_path{std::move(path)}(song, result);
    return result;
}

TEST(ScaleQueries, SongWithoutAnyScaleFallsBackToCMajorOnlyInRegions)
{
    const auto song = song_of({leaf(4), leaf(4)});
    // Only region queries fall back to c_major, giving one span per leaf; scale_at and song_scale
    // leave nullopt.
    EXPECT_EQ(scales_in(song, 0, 8 * whole),
              (std::vector<ScaleQueryResultEntry>{{0, 4 * whole, c_major}, {4 * whole, 4 * whole, c_major}}));
    EXPECT_EQ(scale_at(song, whole), std::nullopt);
    // The result starts filled to show that song_scale overwrites it with the song's empty scale.
    std::optional<Scale> songScale = a_minor;
    song_scale{}(song, songScale);
    EXPECT_EQ(songScale, std::nullopt);
}

TEST(ScaleQueries, SectionScalesAreInheritedAndOverridden)
{
    const auto song = song_of({branch(4, {leaf(2), leaf(2, {}, e_major)}, d_dorian), leaf(4)}, a_minor);
    // The branch's d_dorian covers its first leaf, the second leaf's e_major overrides it, and the
    // last leaf takes the song's a_minor.
    EXPECT_EQ(scales_in(song, 0, 8 * whole),
              (std::vector<ScaleQueryResultEntry>{
                  {0, 2 * whole, d_dorian}, {2 * whole, 2 * whole, e_major}, {4 * whole, 4 * whole, a_minor}}));
    EXPECT_EQ(scale_at(song, whole), d_dorian);
    EXPECT_EQ(scale_at(song, 3 * whole), e_major);
    EXPECT_EQ(scale_at(song, 5 * whole), a_minor);
}

TEST(ScaleQueries, ScaleAtPositionInASecondSectionWithSubsections)
{
    for (const auto& parentScale : {std::optional<Scale>{}, std::optional<Scale>{d_dorian}})
    {
        // The first section covers 0 to 8 whole notes, so the branch covers 8 to 12 with leaves at
        // 8 to 10 and 10 to 12; position 12 lies past every section and gets the song's scale.
        const auto song = song_of({leaf(8), branch(4, {leaf(2), leaf(2, {}, e_major)}, parentScale)}, a_minor);
        EXPECT_EQ(scale_at(song, 11 * whole), e_major);
        EXPECT_EQ(scale_at(song, 9 * whole), parentScale ? parentScale : a_minor);
        // Each section covers its start, not its end.
        EXPECT_EQ(scale_at(song, 10 * whole), e_major);
        EXPECT_EQ(scale_at(song, 10 * whole - 1), parentScale ? parentScale : a_minor);
        EXPECT_EQ(scale_at(song, 12 * whole), a_minor);
    }
}

TEST(ScaleQueries, RegionIsClippedAndSectionsThatOnlyTouchItAddNothing)
{
    const auto song = song_of({leaf(4, {}, d_dorian), leaf(4, {}, e_major)});
    struct Case
    {
        std::int64_t start;
        std::int64_t end;
        std::vector<ScaleQueryResultEntry> spans;
    };
    // A span is cut at the region's edges and at section boundaries: 10000 to 50000 splits at 4
    // whole notes. A section that only touches the region, like the first for 4 to 8, adds
    // nothing, and an empty region gives no span.
    const Case cases[] = {
        {10000, 50000, {{10000, 4 * whole - 10000, d_dorian}, {4 * whole, 50000 - 4 * whole, e_major}}},
        {4 * whole, 8 * whole, {{4 * whole, 4 * whole, e_major}}},
        {0, 4 * whole, {{0, 4 * whole, d_dorian}}},
        {2 * whole, 2 * whole, {}},
        // The time after the last section is a dead zone.
        {6 * whole, 20 * whole, {{6 * whole, 2 * whole, e_major}}},
        {9 * whole, 20 * whole, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scales_in(song, c.start, c.end), c.spans) << c.start << " to " << c.end;
}

TEST(ScaleQueries, LimitToChordEntriesLeavesDeadZonesBehindTheLastEntry)
{
    // The first leaf's two one-note entries end its limited span at 2 whole notes. The empty
    // middle leaf adds nothing. The last leaf's five entries outrun its 4 whole notes, so its span
    // is clipped to the leaf.
    const auto song = song_of({leaf(4, {1, 1}), leaf(4), leaf(4, {1, 1, 1, 1, 1})}, a_minor);
    EXPECT_EQ(scales_in(song, 0, 12 * whole, true),
              (std::vector<ScaleQueryResultEntry>{{0, 2 * whole, a_minor}, {8 * whole, 4 * whole, a_minor}}));
    EXPECT_EQ(scales_in(song, whole, 12 * whole, true),
              (std::vector<ScaleQueryResultEntry>{{whole, whole, a_minor}, {8 * whole, 4 * whole, a_minor}}));
    // Without limit each of the three leaves gives one span.
    EXPECT_EQ(scales_in(song, 0, 12 * whole, false).size(), 3u);
}

TEST(ScaleQueries, SubsectionsAreClippedToTheirParent)
{
    // A subsection longer than its parent, and a branch whose subsections are all gone.
    const auto song = song_of({branch(2, {leaf(4, {}, e_major)}), branch(2, {}, d_dorian), leaf(2)}, a_minor);
    // The 4-note leaf is cut to its branch's 2 notes, and the branch without subsections still
    // reports its own scale over its whole length.
    EXPECT_EQ(scales_in(song, 0, 6 * whole),
              (std::vector<ScaleQueryResultEntry>{
                  {0, 2 * whole, e_major}, {2 * whole, 2 * whole, d_dorian}, {4 * whole, 2 * whole, a_minor}}));
    // With limit nothing is left, as no section here has chord entries.
    EXPECT_EQ(scales_in(song, 0, 6 * whole, true), (std::vector<ScaleQueryResultEntry>{}));
}

TEST(ScaleQueries, ScaleAtPath)
{
    // A path one level below a leaf names a chord entry and takes its leaf's scale: {1, 0, 1} is
    // the second entry of the first leaf in the branch.
    auto song = song_of({leaf(4), branch(4, {leaf(2, {1, 1}), branch(2, {leaf(2, {}, e_major)})}, d_dorian)}, a_minor);
    struct Case
    {
        Path path;
        std::optional<Scale> scale;
    };
    const Case cases[] = {
        {{}, a_minor},
        {{0}, a_minor},
        {{1}, d_dorian},
        {{1, 0}, d_dorian},
        {{1, 0, 1}, d_dorian},
        {{1, 1, 0}, e_major},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scale_of_path(song, c.path), c.scale) << c.path.size();

    // Once the song's scale is gone, a section without a scale of its own yields nullopt.
    song.scale.reset();
    EXPECT_EQ(scale_of_path(song, {0}), std::nullopt);
}

TEST(ScaleQueries, ScaleAtPathThatNamesNoNodeRaises)
{
    const auto song = song_of({leaf(4, {1})}, a_minor);
    try
    {
        // {0, 0} names the leaf's one chord entry, so a third index asks for subsections that are
        // not there.
        scale_of_path(song, {0, 0, 0});
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "trying to access a subsection where are none!");
    }
    // An index past the top-level sections also throws out_of_range.
    EXPECT_THROW(scale_of_path(song, {3}), std::out_of_range);
}

TEST(ScaleQueries, RunThroughTheQueryMechanism)
{
    const Guarded<Song> song{song_of({leaf(4, {}, e_major)}, a_minor)};
    EXPECT_EQ(query<std::optional<Scale>>(song, scale_at_position{whole}), e_major);
    EXPECT_EQ(query<std::optional<Scale>>(song, scale_at_path{{0}}), e_major);
    EXPECT_EQ(query<std::optional<Scale>>(song, song_scale{}), a_minor);
    // Given only start and end, the remaining members keep their defaults.
    EXPECT_EQ(query<std::vector<ScaleQueryResultEntry>>(song, scales_in_region_with_dead_zones{0, 4 * whole}).size(), 1u);
}

TEST(ScaleQueries, InsertedSpanTakesThePlaceOfWhatItOverlaps)
{
    // The existing span covers 100 to 200.
    const ScaleQueryResultEntry existing{100, 100, d_dorian};
    struct Case
    {
        std::string what;
        ScaleQueryResultEntry added;
        std::vector<ScaleQueryResultEntry> spans;
    };
    // An added span cuts away what it overlaps: inside, the old span splits into 100 to 120 and
    // 150 to 200; a span it covers completely is dropped.
    const Case cases[] = {
        {"before", {0, 50, e_major}, {{0, 50, e_major}, existing}},
        {"after, touching", {200, 50, e_major}, {existing, {200, 50, e_major}}},
        {"inside", {120, 30, e_major}, {{100, 20, d_dorian}, {120, 30, e_major}, {150, 50, d_dorian}}},
        {"over the front", {50, 100, e_major}, {{50, 100, e_major}, {150, 50, d_dorian}}},
        {"over the back", {150, 100, e_major}, {{100, 50, d_dorian}, {150, 100, e_major}}},
        {"same place", {100, 100, e_major}, {{100, 100, e_major}}},
        {"around", {0, 300, e_major}, {{0, 300, e_major}}},
    };
    for (const auto& c : cases)
    {
        std::vector<ScaleQueryResultEntry> spans{existing};
        insert_scale_span(spans, c.added);
        EXPECT_EQ(spans, c.spans) << c.what;
    }
}
} // namespace
} // namespace orbelane::music
