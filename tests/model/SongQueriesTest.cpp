/*
 * Tests the read-only queries on a song: whole-song values through a Project, the range queries
 * sections_in_range and chords_in_region, pitch classes, lookup in a query result, and per-path
 * section and chord queries. Songs come from the shared builders, with times in ticks where 10368
 * is one whole note. sections_in_range opens a section only when its visible length exceeds the
 * given minimum; otherwise it reports the section as one labelled content entry. Both sections and
 * chord entries are clipped at the ends of the sections that hold them.
 */
#include "SongBuilders.h"

#include "model/ChordQueries.h"
#include "model/Project.h"
#include "model/Query.h"
#include "model/SectionQueries.h"
#include "model/SongQueries.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orbelane::music
{
namespace
{
using testing::branch;
using testing::entry;
using testing::leaf;
using testing::note;
using testing::song_of;

using ContentEntry = SectionQueryResult::ContentEntry;
using SectionEntry = SectionQueryResult::SectionEntry;
using testing::ask;

// The chord that entry() gives when none is passed; the expected results below compare against it.
const Chord major{0, {4, 7}};

TEST(SongQueries, AnswerThroughTheProjectsLock)
{
    Project project;
    // A fresh project has length 0, 120 bpm and a disabled loop from 0 to 41472.
    EXPECT_EQ(query<MusicalTime>(project.song, song_length{}), MusicalTime{0});
    EXPECT_EQ(query<double>(project.song, song_bpm{}), 120.0);
    EXPECT_EQ(query<LoopRegion>(project.song, looping{}), (LoopRegion{false, 0, 41472}));

    project.replaceSong(song_of({leaf(41472), leaf(20736)}));
    // After replaceSong the length is 41472 + 20736 = 62208.
    EXPECT_EQ(query<MusicalTime>(project.song, song_length{}), MusicalTime{62208});
    EXPECT_EQ(query<Song>(project.song, full_song{}).sections.size(), 2u);
}

TEST(SectionsInRange, OpensALeafAndListsItsChordEntries)
{
    const auto song = song_of({leaf(41472, {entry(20736), entry(20736)})});
    const auto& section = song.sections[0];

    // The third field is the minimum visible length. At 0 the 41472-tick leaf opens and lists its
    // entries as [0,0] at 0 and [0,1] at 20736.
    const auto open = ask<SectionQueryResult>(song, sections_in_range{0, 41472, 0});
    EXPECT_EQ(open.sections, (std::vector<SectionEntry>{{{0}, 0, 41472, section.name, section.color}}));
    EXPECT_EQ(open.content, (std::vector<ContentEntry>{{{0, 0}, 0, 20736, major}, {{0, 1}, 20736, 20736, major}}));

    // A visible length equal to the minimum is not enough to open the section.
    const auto closed = ask<SectionQueryResult>(song, sections_in_range{0, 41472, 41472});
    EXPECT_TRUE(closed.sections.empty());
    // A closed leaf becomes one content entry carrying its name and colour in place of a chord.
    EXPECT_EQ(closed.content,
              (std::vector<ContentEntry>{{{0}, 0, 41472, SectionLabel{section.name, section.color}}}));
}

TEST(SectionsInRange, ClipsASubsectionAndItsEntriesAtTheParentsEnd)
{
    // A 20736-tick branch holds a 41472-tick leaf whose entries start at 0, 10368 and 31104.
    const auto song = song_of({branch(20736, {leaf(41472, {entry(10368), entry(20736), entry(10368)})})});
    const auto result = ask<SectionQueryResult>(song, sections_in_range{0, 41472, 0});

    ASSERT_EQ(result.sections.size(), 2u);
    EXPECT_EQ(result.sections[1].path, (Path{0, 0}));
    // The leaf's reported length is cut to its parent's 20736.
    EXPECT_EQ(result.sections[1].length, MusicalTime{20736});
    // The entry from 10368 to 31104 shows up to the parent's end; the one after it not at all.
    EXPECT_EQ(result.content, (std::vector<ContentEntry>{{{0, 0, 0}, 0, 10368, major}, {{0, 0, 1}, 10368, 10368, major}}));
}

TEST(SectionsInRange, ReportsASubsectionStartingAtItsParentsEndWithLengthZero)
{
    // The second leaf starts at 10368, exactly the branch's end. Its visible length 0 is not above
    // the minimum 0, so it appears as a label, and the empty first leaf adds no content.
    const auto song = song_of({branch(10368, {leaf(10368), leaf(10368, {}, {}, "late")})});
    const auto result = ask<SectionQueryResult>(song, sections_in_range{0, 41472, 0});

    ASSERT_EQ(result.content.size(), 1u);
    EXPECT_EQ(result.content[0].path, (Path{0, 1}));
    EXPECT_EQ(result.content[0].start, MusicalTime{10368});
    EXPECT_EQ(result.content[0].length, MusicalTime{0});
}

TEST(SectionsInRange, IncludesWhatOnlyTouchesTheRangeWhileChordsInRegionLeavesItOut)
{
    const auto song = song_of({leaf(10368, {entry(10368)}), leaf(10368, {entry(10368)})});

    // The range [10368, 10368] touches the first section's end and the second's start, and both
    // count, with their entries.
    const auto touching = ask<SectionQueryResult>(song, sections_in_range{10368, 10368, 0});
    EXPECT_EQ(touching.sections.size(), 2u);
    EXPECT_EQ(touching.content.size(), 2u);

    // For the same point range, chords_in_region leaves out entries that only touch it.
    EXPECT_TRUE(ask<std::vector<ChordQueryResultEntry>>(song, chords_in_region{10368, 10368}).empty());
}

TEST(SectionsInRange, SkipsWhatLiesOutsideTheRange)
{
    const auto song = song_of({leaf(10368, {entry(10368)}), leaf(10368, {entry(10368)}), leaf(10368, {entry(10368)})});
    // 10369..20735 lies strictly inside the second section.
    const auto result = ask<SectionQueryResult>(song, sections_in_range{10369, 20735, 0});

    ASSERT_EQ(result.sections.size(), 1u);
    EXPECT_EQ(result.sections[0].path, (Path{1}));
    ASSERT_EQ(result.content.size(), 1u);
    EXPECT_EQ(result.content[0].path, (Path{1, 0}));
}

TEST(ChordsInRegion, ClipsEntriesToTheRegionAndToEverySectionThatHoldsThem)
{
    const auto two = song_of({leaf(41472, {entry(10368), entry(10368)})});
    // Entries 0..10368 and 10368..20736 are cut to 5184..10368 and 10368..15552, each 5184 long;
    // the last field holds the pitch classes.
    EXPECT_EQ(ask<std::vector<ChordQueryResultEntry>>(two, chords_in_region{5184, 15552}),
              (std::vector<ChordQueryResultEntry>{{5184, 5184, major, {0, 4, 7}}, {10368, 5184, major, {0, 4, 7}}}));

    // An entry longer than its leaf, in a leaf longer than its parent.
    const auto nested = song_of({branch(5184, {leaf(10368, {entry(20736)})}), leaf(10368, {entry(10368)})});
    // The 5184-tick branch cuts its 20736-tick entry to 5184. The next top-level leaf starts at
    // 5184 and its entry runs its full 10368.
    EXPECT_EQ(ask<std::vector<ChordQueryResultEntry>>(nested, chords_in_region{0, 41472}),
              (std::vector<ChordQueryResultEntry>{{0, 5184, major, {0, 4, 7}}, {5184, 10368, major, {0, 4, 7}}}));
}

TEST(PitchClasses, WrapAboveTheOctave)
{
    // Root 9 plus 3 and 7 gives 12 and 16, which become 0 and 4; root 11 plus 14 gives 25, which
    // becomes 1.
    EXPECT_EQ(pitch_classes(Chord{9, {3, 7}}), (std::set<int>{0, 4, 9}));
    EXPECT_EQ(pitch_classes(Chord{11, {14}}), (std::set<int>{1, 11}));
}

TEST(ContentEntryAt, FindsTheLastItemStartingAtOrBeforeTheTime)
{
    SectionQueryResult result;
    // The items span 100..200, 200..300 and 400..500, leaving a gap from 300 to 400.
    result.content = {{{0}, 100, 100, major}, {{1}, 200, 100, major}, {{2}, 400, 100, major}};

    struct Case
    {
        MusicalTime time;
        std::optional<Path> expected;
    };
    for (const auto& [time, expected] : std::vector<Case>{{99, std::nullopt},
                                                          {100, Path{0}},
                                                          {250, Path{1}},
                                                          {350, Path{1}}, // in the gap after [1]
                                                          {400, Path{2}},
                                                          {500, Path{2}}, // the last item's end still counts
                                                          {501, std::nullopt}})
    {
        const auto found = content_entry_at(result, time);
        EXPECT_EQ(found ? std::optional<Path>{path_of(*found)} : std::nullopt, expected) << "at " << time;
    }
    // An empty result finds nothing, even at time 0.
    EXPECT_FALSE(content_entry_at(SectionQueryResult{}, 0));
}

// [0] leaf 41472 with three entries and one note of track 7; [1] branch 20736 of [1,0]
// leaf 10368 (empty track vector only) and [1,1] leaf 5184 named "inner".
Song nested_song()
{
    return song_of({leaf(41472, {entry(10368), entry(20736, {}, Chord{2, {3, 7}}), entry(5184)}, {{7, {note(0, 100)}}}),
                    branch(20736, {leaf(10368, {}, {{7, {}}}), leaf(5184, {}, {}, "inner")})});
}

TEST(SectionQueries, AnswerForNestedSections)
{
    const auto song = nested_song();
    // [1,1] starts after [0] (41472) and [1,0] (10368), at 51840, and ends at 51840 + 5184 =
    // 57024.
    EXPECT_EQ(ask<MusicalTime>(song, section_start{{1, 1}}), MusicalTime{51840});
    EXPECT_EQ(ask<MusicalTime>(song, section_end{{1, 1}}), MusicalTime{57024});
    EXPECT_EQ(ask<MusicalTime>(song, section_length{{1}}), MusicalTime{20736});
    EXPECT_EQ(ask<std::string>(song, section_name{{1, 1}}), "inner");
    // Content length sums the children: 10368 + 20736 + 5184 = 36288 for [0]. For [1] it is 15552,
    // not its own length 20736, and for the root it is 41472 + 20736.
    EXPECT_EQ(ask<MusicalTime>(song, section_content_length{{0}}), MusicalTime{36288});
    EXPECT_EQ(ask<MusicalTime>(song, section_content_length{{1}}), MusicalTime{15552});
    EXPECT_EQ(ask<MusicalTime>(song, section_content_length{{}}), MusicalTime{62208});
    // The count is subsections for the root and [1], and chord entries for the leaf [0].
    EXPECT_EQ(ask<std::int32_t>(song, content_count{{}}), 2);
    EXPECT_EQ(ask<std::int32_t>(song, content_count{{0}}), 3);
    EXPECT_EQ(ask<std::int32_t>(song, content_count{{1}}), 2);
}

TEST(SectionQueries, AcceptSubsectionsOnlyWhereNoContentIs)
{
    const auto song = nested_song();
    // The root and a branch accept subsections; a leaf with a note or with chord entries does not.
    EXPECT_TRUE(ask<bool>(song, section_accepts_subsections{{}}));
    EXPECT_TRUE(ask<bool>(song, section_accepts_subsections{{1}}));
    // A leaf whose only note vector is empty.
    EXPECT_TRUE(ask<bool>(song, section_accepts_subsections{{1, 0}}));
    EXPECT_FALSE(ask<bool>(song_of({leaf(41472, {}, {{7, {note(0, 10)}}})}), section_accepts_subsections{{0}}));
    EXPECT_FALSE(ask<bool>(song, section_accepts_subsections{{0}}));
}

TEST(SectionQueries, RaiseForPathsThatNameNoSection)
{
    const auto song = nested_song();
    // {0,1} reaches below a leaf, and the empty path names the root, which is no section.
    EXPECT_FALSE(ask<bool>(song, is_section_at_path{{0, 1}}));
    EXPECT_FALSE(ask<bool>(song, is_section_at_path{{}}));
    EXPECT_TRUE(ask<bool>(song, is_section_at_path{{1, 1}}));
    try
    {
        ask<std::string>(song, section_name{{0, 1}});
        FAIL() << "expected std::out_of_range";
    }
    catch (const std::out_of_range& error)
    {
        // The exact message text is part of what the test checks.
        EXPECT_STREQ(error.what(), "trying to access a subsection where are none!");
    }
    // One past the end of a list has a start, but is no section.
    EXPECT_THROW(ask<MusicalTime>(song, section_start{{2}}), std::out_of_range);
    // [1] has two children, so {1,2} is one past the end.
    EXPECT_THROW(ask<MusicalTime>(song, section_end{{1, 2}}), std::out_of_range);
}

TEST(SectionQueries, CheckPathSetsAndCopyInPathOrder)
{
    const auto song = nested_song();
    // An empty set is valid for both checks.
    EXPECT_TRUE(ask<bool>(song, section_paths_valid{{}}));
    EXPECT_TRUE(ask<bool>(song, section_paths_valid{{{0}, {1, 1}}}));
    EXPECT_FALSE(ask<bool>(song, section_paths_valid{{{0}, {1, 2}}}));
    EXPECT_TRUE(ask<bool>(song, chord_paths_valid{{}}));
    EXPECT_TRUE(ask<bool>(song, chord_paths_valid{{{0, 2}}}));
    EXPECT_FALSE(ask<bool>(song, chord_paths_valid{{{0, 3}}}));
    // [1] is a branch and holds no chord entries.
    EXPECT_FALSE(ask<bool>(song, chord_paths_valid{{{1, 0}}}));

    // Copies follow the order in which the paths were passed, [1,1] first and then [0], not the
    // sorted order.
    const auto copies = ask<std::vector<Section>>(song, copy_sections_at{{{1, 1}, {0}}});
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0], std::get<std::vector<Section>>(song.sections[1].children)[1]);
    EXPECT_EQ(copies[1], song.sections[0]);
}

TEST(ChordQueries, ReadEntriesByPath)
{
    const auto song = nested_song();
    // Entries come back in request order: [0,1] with 20736, then [0,0] with 10368.
    const auto entries = ask<std::vector<ChordEntry>>(song, chords_at{{{0, 1}, {0, 0}}});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].length, MusicalTime{20736});
    EXPECT_EQ(entries[1].length, MusicalTime{10368});
    EXPECT_EQ(ask<Chord>(song, query_chord_at{{0, 1}}), (Chord{2, {3, 7}}));
    EXPECT_EQ(ask<MusicalTime>(song, chord_entry_length{{0, 2}}), MusicalTime{5184});
    // [0] has three entries, so {0,3} is past the end and throws.
    EXPECT_THROW(ask<Chord>(song, query_chord_at{{0, 3}}), std::out_of_range);
}
} // namespace
} // namespace orbelane::music
