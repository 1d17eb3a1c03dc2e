/*
 * Unit tests of the song view's pure helpers, run without any window. They cover conversions
 * between pixels and ticks at a given whole-note width, and hit testing of a point into items,
 * sections and empty spots. They also cover drop-target choices for chords and dragged sections,
 * path containment, drag descriptions, chord labels and playback regions. Most cases run on
 * song_view_song at view_width, through at() and expect_targets(). At that width a whole note is
 * 280 px, so the Verse ends and the Bridge starts at 1120 px, and the song ends at 2800 px.
 */
#include "model/Project.h"
#include "tests/views/song/SongViewSongs.h"
#include "views/song/ChordLabel.h"
#include "views/song/DragDescriptions.h"
#include "views/song/DropTargets.h"
#include "views/song/SongContentGeometry.h"
#include "views/song/SongContextMenu.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
using namespace song_content;
using testing::song_view_song;
using testing::view_width;

// Hit-tests one point of the fixture song at view_width.
SongContentPosition at(float x, float y)
{
    return song_content_position(song_view_song(), view_width, {x, y});
}

TEST(SongContentGeometry, PixelsAndTicks)
{
    // The minimum section length grows as the view narrows. Near tolerance scales with the inverse
    // of the width (555 × 280 / 130 ≈ 1195), so it stands for a fixed distance in pixels,
    // converted to ticks.
    EXPECT_EQ(minimum_section_length(130.0f), 22331);
    EXPECT_EQ(minimum_section_length(280.0f), 10368);
    EXPECT_EQ(near_tolerance(280.0f), 555);
    EXPECT_EQ(near_tolerance(130.0f), 1196);
    // A whole note at 130 px is drawn 128 px wide, 1 px right of its start.
    EXPECT_EQ(width_of_length(10368, 130.0f) - 2, 128);
    // 41472 ticks are four whole notes, so 4 × 130 = 520 px.
    EXPECT_EQ(x_of_time(41472, 130.0f), 520);
    // One pixel at 130 px per whole note is 10368 / 130 ≈ 79.75 ticks. Both 79 and −79 come back,
    // so the result is truncated toward zero.
    EXPECT_EQ(time_at_x(1.0f, 130.0f), 79);
    EXPECT_EQ(time_at_x(-1.0f, 130.0f), -79);
}

TEST(SongContentGeometry, TwoBarSectionOpensOnlyWhenWideEnough)
{
    const auto song = song_view_song();
    // [1, 0] is two whole notes: closed at 130 px (an item of the content row), open at 280.
    const auto closed = song_content_position(song, 130.0f, {1120.0f * 130.0f / 280.0f + 20.0f, 50.0f});
    ASSERT_FALSE(closed.items.content.empty());
    EXPECT_EQ(closed.items.content.back().path, (Path{1, 0}));
    EXPECT_FALSE(is_chord(closed.items.content.back()));

    // At 280 px the Bridge starts at 1120, so x 1140 is again 20 px into it. [1, 0] now shows as a
    // section in the band, with its chords in the row beneath.
    const auto open = song_content_position(song, 280.0f, {1140.0f, 50.0f});
    EXPECT_EQ(open.items.sections.back().path, (Path{1, 0}));
    EXPECT_TRUE(is_chord(open.items.content.back()));
}

// The expected path from each of the three hit-test helpers; nullopt means no hit.
struct ItemCase
{
    const char* what;
    float x;
    float y;
    std::optional<Path> item;
    std::optional<Path> itemOrSection;
    std::optional<Path> emptySpot;
};

TEST(SongContentGeometry, ItemsUnderTheMouse)
{
    // At 280 px per whole note the first chord spans 0 to 280. A point exactly on a boundary
    // belongs to the later chord, and the band ends at y 31.
    const std::vector<ItemCase> cases{
        {"chord in the content row", 140, 50, Path{0, 0}, Path{0, 0}, std::nullopt},
        {"section band above a chord", 140, 10, Path{0}, Path{0}, std::nullopt},
        {"boundary of two chords: the later", 280, 50, Path{0, 1}, Path{0, 1}, std::nullopt},
        {"empty part of the row hits the section", 1000, 50, std::nullopt, Path{0}, Path{0}},
        {"innermost section in the band", 2000, 10, Path{1, 1}, Path{1, 1}, Path{1, 1}},
        {"beyond the song", 3000, 50, std::nullopt, std::nullopt, Path{}},
        {"y 31 is still the band", 140, 31, Path{0}, Path{0}, std::nullopt},
        {"y 32 is the row", 140, 32, Path{0, 0}, Path{0, 0}, std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto position = at(c.x, c.y);
        // item_at returns only items. item_or_section_at falls back to the section under the
        // point. empty_spot answers only where no item lies, and gives the empty path beyond the
        // song.
        const auto item = item_at(position);
        EXPECT_EQ(item ? std::optional<Path>{item->path} : std::nullopt, c.item);
        const auto either = item_or_section_at(position);
        EXPECT_EQ(either ? std::optional<Path>{either->path} : std::nullopt, c.itemOrSection);
        const auto spot = empty_spot(position);
        EXPECT_EQ(spot ? std::optional<Path>{spot->path} : std::nullopt, c.emptySpot);
    }
}

TEST(SongContentGeometry, NearStartAndEnd)
{
    // A chord at 10368 with length 10368 ends at 20736. Near start is true from its start to start
    // + tolerance, both ends inclusive, and false before the start; near end mirrors this up to
    // the end.
    const ContentEntry chord{{0, 0}, 10368, 10368, Chord{}};
    EXPECT_TRUE(is_near_start(chord, 10368, 555));
    EXPECT_TRUE(is_near_start(chord, 10368 + 555, 555));
    EXPECT_FALSE(is_near_start(chord, 10368 + 556, 555));
    EXPECT_FALSE(is_near_start(chord, 10367, 555));
    EXPECT_TRUE(is_near_end(chord, 20736, 555));
    EXPECT_TRUE(is_near_end(chord, 20736 - 555, 555));
    EXPECT_FALSE(is_near_end(chord, 20736 - 556, 555));
    EXPECT_FALSE(is_near_end(chord, 20737, 555));
}

struct DropCase
{
    const char* what;
    float x;
    float y;
    std::optional<DropTarget> target;
};

// decide is given the same song the position was computed from.
void expect_targets(const std::vector<DropCase>& cases,
                    const std::function<std::optional<DropTarget>(const Song&, const SongContentPosition&)>& decide)
{
    const auto song = song_view_song();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decide(song, song_content_position(song, view_width, {c.x, c.y})), c.target);
    }
}

TEST(DropTargets, Chords)
{
    // The flag is set only when the drop replaces a chord, and then a DropRange over that chord
    // replaces the insertion point. 10 px is within the roughly 15 px tolerance at 280 px, so such
    // points insert. The Verse's chords end at 31104 (three whole notes), so later points in it
    // insert at [0, 3]. Beyond the song, a new section [3] starts at the song's end, 103680.
    const std::vector<DropCase> cases{
        {"10 px after a chord's start: before it", 10, 50, DropTarget{{0, 0}, false, InsertionPoint{0, 1}}},
        {"10 px before a chord's end: after it", 270, 50, DropTarget{{0, 1}, false, InsertionPoint{10368, 1}}},
        {"middle of a chord: replaces it", 140, 50, DropTarget{{0, 0}, true, DropRange{0, 10368}}},
        {"behind the chords of a section: after them", 1000, 50,
         DropTarget{{0, 3}, false, InsertionPoint{31104, 1}}},
        {"band over that part: the same", 1000, 10, DropTarget{{0, 3}, false, InsertionPoint{31104, 1}}},
        {"band near a subsection's start: before it", 1125, 10,
         DropTarget{{1, 0}, false, InsertionPoint{41472, 0}}},
        {"an empty leaf: its first chord", 2000, 50, DropTarget{{1, 1, 0}, false, InsertionPoint{62208, 1}}},
        {"beyond the song: a new section at the end", 3000, 50,
         DropTarget{{3}, false, InsertionPoint{103680, 0}}},
    };
    expect_targets(cases, [](const Song& song, const SongContentPosition& position) {
        return chord_drop_target(song, position, near_tolerance(view_width));
    });
}

TEST(DropTargets, SectionsNeverLandInsideADraggedSection)
{
    // The Bridge, [1], is the section being dragged.
    const std::set<Path> bridge{{1}};
    // Any target inside the dragged subtree is refused, and so is a section holding chords. 1110
    // px is 10 px before the Bridge's start at 1120, so that case resolves to the Bridge's own
    // place at 41472.
    const std::vector<DropCase> cases{
        {"onto its own subsection", 1125, 10, std::nullopt},
        {"into its own empty leaf", 2000, 50, std::nullopt},
        {"over chords", 1140, 50, std::nullopt},
        {"before the first section", 10, 10, DropTarget{{0}, false, InsertionPoint{0, 0}}},
        {"after the first section, its own place", 1110, 10, DropTarget{{1}, false, InsertionPoint{41472, 0}}},
        {"a section holding chords takes none", 1000, 50, std::nullopt},
        {"beyond the song", 3000, 10, DropTarget{{3}, false, InsertionPoint{103680, 0}}},
        {"middle of a section over chords", 1400, 10, std::nullopt},
    };
    expect_targets(cases, [&](const Song& song, const SongContentPosition& position) {
        return sections_drop_target(song, position, near_tolerance(view_width), bridge);
    });
}

TEST(DropTargets, SectionsIntoAnotherSectionsEmptyLeaf)
{
    const std::vector<DropCase> cases{
        {"the empty leaf takes subsections", 2000, 50, DropTarget{{1, 1, 0}, false, InsertionPoint{62208, 1}}},
        {"a dragged section over itself: its start", 15, 10, DropTarget{{0}, false, InsertionPoint{0, 0}}},
    };
    expect_targets(cases, [](const Song& song, const SongContentPosition& position) {
        // Here the Verse, [0], is dragged. The Bridge's empty leaf [1, 1, 0] accepts it, and
        // dropping [0] at its own start is still allowed.
        return sections_drop_target(song, position, near_tolerance(view_width), {{0}});
    });
}

TEST(DropTargets, InsideMeansAProperPrefix)
{
    // Only a strict prefix counts: a path equal to a dragged one is not inside it, and the empty
    // path is inside nothing.
    EXPECT_TRUE(lies_inside_any({1, 0}, {{1}}));
    EXPECT_TRUE(lies_inside_any({1, 1, 0}, {{0}, {1}}));
    EXPECT_FALSE(lies_inside_any({1}, {{1}}));
    EXPECT_FALSE(lies_inside_any({2, 0}, {{1}}));
    EXPECT_FALSE(lies_inside_any({}, {{1}}));
}

TEST(DragDescriptions, TagsAndCompactJsonInPathOrder)
{
    // Paths passed out of order come back in set order.
    EXPECT_EQ(chords_drag_description({{0, 1}, {0, 0}}),
              juce::String{R"([[drop_chords_from_paths]][{"indices":[0,0]},{"indices":[0,1]}])"});
    EXPECT_EQ(sections_drag_description({{2}}), juce::String{R"([[drop_sections_from_paths]][{"indices":[2]}])"});
    EXPECT_EQ(paths_from_drag(chords_drag_description({{0, 1}, {1, 0, 2}})), (std::set<Path>{{0, 1}, {1, 0, 2}}));
    EXPECT_EQ(paths_from_drag(sections_drag_description({{3}})), (std::set<Path>{{3}}));

    // The second entry has an empty voicing, which must also survive the round trip.
    const std::vector<ChordEntry> entries{{Chord{9, {3, 7}}, 10368, {Note{0, 2592, 57, 0.5f}}},
                                          {Chord{5, {4, 7, 11}}, 5184, {}}};
    const auto description = chord_entries_drag_description(entries);
    EXPECT_TRUE(description.startsWith("[[drop_chord_entries]]["));
    // Compact JSON, with no spaces anywhere in the description.
    EXPECT_FALSE(description.containsChar(' '));
    EXPECT_EQ(chord_entries_from_drag(description), entries);

    EXPECT_TRUE(has_drag_tag(description, drag_tags::chord_entries));
    EXPECT_FALSE(has_drag_tag(description, drag_tags::chords_from_paths));
    // The tag has to open the string; a leading "x" defeats the match.
    EXPECT_FALSE(has_drag_tag(juce::var{"x[[drop_chord_entries]]"}, drag_tags::chord_entries));
}

TEST(ChordLabels, StyleOutsideTheTwoKnownIsPitchNames)
{
    const Chord aMinorSeventh{9, {3, 7, 10}};
    const auto cMajor = make_c_major();
    // Style 0 labels the chord as a Roman numeral against the scale. Every other value tried,
    // including 1, 2, −1 and 1000, gives pitch names.
    EXPECT_EQ(chord_label(aMinorSeventh, cMajor, 0), (ChordSymbol{"vi", "7"}));
    for (const int style : {1, 2, -1, 1000})
    {
        SCOPED_TRACE(style);
        EXPECT_EQ(chord_label(aMinorSeventh, cMajor, style), (ChordSymbol{"Am", "7"}));
    }
}

TEST(ChordLabels, AScaleTheSpellingCannotHandleStillGetsAName)
{
    // A saved song can carry any steps; one with more than seven degrees is not diatonic.
    const Scale odd{2, ScaleType{"Odd", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}};
    // Only checks that labelling does not throw, for both styles; the label text itself is not
    // checked.
    for (const int style : {0, 1})
        EXPECT_NO_THROW(chord_label(Chord{4, {4, 7}}, odd, style));
}

TEST(SongContextMenu, PlaybackRegionOfSections)
{
    struct Case
    {
        MusicalTime start;
        MusicalTime end;
        LoopRegion region;
    };
    // The start is clamped at 0, and a range shorter than an eighth (1296) is widened to one. For
    // example, 42120 − 1296 = 40824. When that would start below 0, the range runs 0 to 1296
    // instead.
    const std::vector<Case> cases{
        {0, 41472, {true, 0, 41472}},
        {41472, 103680, {true, 41472, 103680}},
        // Shorter than an eighth note: an eighth note ending at the end.
        {41472, 42120, {true, 40824, 42120}},
        {0, 648, {true, 0, 1296}},
        {-5, 20000, {true, 0, 20000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(playback_region_of(c.start, c.end), c.region) << c.start << " " << c.end;
}

} // namespace
} // namespace orbelane::music::ui
