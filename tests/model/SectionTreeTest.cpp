/*
 * Exercises the section-tree queries and edits on a small song whose sections are either leaves
 * holding Clips or branches holding subsections, addressed by Paths of indices from the top level.
 * The local builders make leaves and branches, and tree() fixes one song that most lookup, timing
 * and content tests read. expect_out_of_range checks that bad paths throw std::out_of_range,
 * optionally with an exact message. Several tests copy the song first and compare it afterwards,
 * pinning that the failing calls leave it unchanged.
 */
#include "model/SectionTree.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orbelane::music
{
namespace
{
// Every chord is the same Chord{0, {4, 7}}, so entries differ only in length; std::get on children
// relies on a default Section holding Clips and would throw std::bad_variant_access otherwise.
Section leaf(MusicalTime length, std::vector<MusicalTime> chordLengths = {}, std::string name = "leaf")
{
    Section section;
    section.name = std::move(name);
    section.length = length;
    auto& clips = std::get<Clips>(section.children);
    for (auto chordLength : chordLengths)
        clips.chords.push_back(ChordEntry{Chord{0, {4, 7}}, chordLength, {}});
    return section;
}

Section branch(MusicalTime length, std::vector<Section> subsections, std::string name = "branch")
{
    Section section;
    section.name = std::move(name);
    section.length = length;
    section.children = std::move(subsections);
    return section;
}

Song song_of(std::vector<Section> sections)
{
    Song song;
    song.sections = std::move(sections);
    return song;
}

// [0] leaf 41472 with chords 10368 x 3; [1] branch 20736 of [1,0] leaf 10368 and
// [1,1] branch 10368 of [1,1,0] leaf 5184; [2] empty branch 10368; [3] leaf 10368.
Song tree()
{
    // Top-level starts are running sums of the lengths: 0, 41472, 62208 and 72576, with the song
    // ending at 82944; inside [1], [1,0] starts at 41472 and [1,1] at 51840.
    return song_of({
        leaf(41472, {10368, 10368, 10368}, "A"),
        branch(20736, {leaf(10368, {}, "B0"), branch(10368, {leaf(5184, {}, "B10")}, "B1")}, "B"),
        branch(10368, {}, "C"),
        leaf(10368, {}, "D"),
    });
}

// Passes only if f throws std::out_of_range; an empty message skips the text check, and any other
// exception type escapes to the test runner and fails the test.
void expect_out_of_range(const std::function<void()>& f, const std::string& message)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception, expected " << message;
    }
    catch (const std::out_of_range& e)
    {
        if (!message.empty())
        {
            EXPECT_EQ(std::string{e.what()}, message);
        }
    }
}

// Text thrown when a path steps below a leaf; tests compare it verbatim, so changing the thrown
// text breaks them.
const std::string noSubsections = "trying to access a subsection where are none!";

TEST(SectionTree, SectionAtFollowsThePath)
{
    auto song = tree();
    // Path {1,1,0} walks to B, then to its second child B1, then to B1's only child.
    EXPECT_EQ(section_at({1}, song.sections).name, "B");
    EXPECT_EQ(section_at({1, 1, 0}, song.sections).name, "B10");
    const auto& constSong = song;
    EXPECT_EQ(section_at({1, 0}, constSong.sections).name, "B0");
    // subsection_at indexes one level of a section's children directly.
    EXPECT_EQ(subsection_at(song.sections[1], 1).name, "B1");
}

TEST(SectionTree, SectionAtRejectsBadPaths)
{
    auto song = tree();
    const auto before = song;
    // {0,0} and {3,0} go below a leaf and carry the specific message; {4} and {1,2} run past the
    // end of a level and {} names no section, so for those only the exception type is checked.
    expect_out_of_range([&] { section_at({0, 0}, song.sections); }, noSubsections);
    expect_out_of_range([&] { section_at({3, 0}, song.sections); }, noSubsections);
    expect_out_of_range([&] { section_at({4}, song.sections); }, "");
    expect_out_of_range([&] { section_at({1, 2}, song.sections); }, "");
    expect_out_of_range([&] { section_at({}, song.sections); }, "");
    // [0] is a leaf, while [2] is a branch with no children, so indexing it is a plain range error
    // rather than the leaf message.
    expect_out_of_range([&] { subsection_at(song.sections[0], 0); }, noSubsections);
    expect_out_of_range([&] { subsection_at(song.sections[2], 0); }, "");
    // The failed lookups must not have converted the empty branch [2] or changed anything else.
    EXPECT_EQ(song, before);
}

TEST(SectionTree, IsSectionPathAndIsChordPath)
{
    const auto song = tree();
    struct Case
    {
        Path path;
        bool section, chord;
    };
    // Under a leaf the last index is a chord index, so [0,0] and [0,2] are chords while [0,3] is
    // one past A's three entries; [1,0,0] and [3,0] go into chordless leaves and [2,0] into an
    // empty branch, so they are neither kind.
    const Case cases[] = {
        {{}, false, false},     {{0}, true, false},      {{0, 0}, false, true},  {{0, 2}, false, true},
        {{0, 3}, false, false}, {{1, 0}, true, false},   {{1, 1, 0}, true, false}, {{1, 0, 0}, false, false},
        {{2}, true, false},     {{2, 0}, false, false},  {{3, 0}, false, false}, {{4}, false, false},
        {{4, 0}, false, false}, {{0, 0, 0}, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(is_section_path(c.path, song), c.section) << ::testing::PrintToString(c.path);
        EXPECT_EQ(is_chord_path(c.path, song), c.chord) << ::testing::PrintToString(c.path);
    }
}

TEST(SectionTree, StartOfSection)
{
    const auto song = tree();
    struct Case
    {
        Path path;
        std::int64_t start;
    };
    // A path one past the last child gives the parent's start plus its children's lengths, e.g.
    // [1,1,1] is 51840 + 5184 = 57024, and [4] is the song's end; such paths work here though
    // section_at rejects them.
    const Case cases[] = {
        {{}, 0},           {{0}, 0},          {{1}, 41472},         {{1, 0}, 41472}, {{1, 1}, 51840},
        {{1, 1, 0}, 51840}, {{1, 1, 1}, 57024}, {{2}, 62208},         {{3}, 72576},
        {{4}, 82944}, // one past the last section: the song's end
    };
    for (const auto& c : cases)
        EXPECT_EQ(start_of_section(c.path, song.sections), MusicalTime{c.start}) << ::testing::PrintToString(c.path);
    // Two past the end, or descending from the past-the-end position, throws, as does stepping
    // below leaf A.
    expect_out_of_range([&] { start_of_section({5}, song.sections); }, "");
    expect_out_of_range([&] { start_of_section({4, 0}, song.sections); }, "");
    expect_out_of_range([&] { start_of_section({0, 0}, song.sections); }, noSubsections);
}

TEST(SectionTree, LeafAtTimeBoundaries)
{
    auto song = song_of({leaf(41472, {}, "first"), leaf(20736, {}, "second")});
    struct Case
    {
        std::int64_t time;
        std::optional<std::int64_t> start;
    };
    // Leaves cover half-open ranges [start, start + length): 41471 is still in the first leaf,
    // 41472 begins the second, and 62208, the song's end, finds nothing, like -1.
    const Case cases[] = {{-1, {}}, {0, 0}, {41471, 0}, {41472, 41472}, {62207, 41472}, {62208, {}}};
    for (const auto& c : cases)
    {
        const auto found = leaf_at_time(c.time, song);
        ASSERT_EQ(found.has_value(), c.start.has_value()) << c.time;
        if (found)
        {
            EXPECT_EQ(found->start, MusicalTime{*c.start}) << c.time;
            // Expected start 0 means the first leaf and any other start the second; the returned
            // clips pointer must point into that section of the song itself.
            const auto& expected = section_at({c.start == 0 ? 0u : 1u}, song.sections);
            EXPECT_EQ(found->clips, &std::get<Clips>(expected.children)) << c.time;
        }
    }
}

TEST(SectionTree, LeafAtTimeDescendsIntoBranches)
{
    const auto song = tree();
    struct Case
    {
        std::int64_t time;
        std::optional<std::int64_t> start;
        std::string name;
    };
    // B10 ends at 57024 but B1 runs on to 62208, so that stretch has no leaf; C has no children,
    // so its whole range is empty, and 82944 is the song's end.
    const Case cases[] = {
        {41472, 41472, "B0"}, {51839, 41472, "B0"}, {51840, 51840, "B10"}, {57023, 51840, "B10"},
        {57024, {}, ""},      // inside B1 but past its only subsection
        {62207, {}, ""},      {62208, {}, ""}, // the empty branch C
        {72576, 72576, "D"},  {82944, {}, ""},
    };
    for (const auto& c : cases)
    {
        const auto found = leaf_at_time(c.time, song);
        ASSERT_EQ(found.has_value(), c.start.has_value()) << c.time;
        if (found)
        {
            EXPECT_EQ(found->start, MusicalTime{*c.start}) << c.time;
        }
    }
}

TEST(SectionTree, BranchLongerThanItsSubsections)
{
    // The branch spans 0 to 41472 but its only leaf ends at 10368: 5000 lands in the leaf and
    // 20000 in the uncovered tail.
    const auto song = song_of({branch(41472, {leaf(10368)})});
    EXPECT_TRUE(leaf_at_time(5000, song).has_value());
    EXPECT_FALSE(leaf_at_time(20000, song).has_value());
}

TEST(SectionTree, LeafAtTimeForEditOpensAnEmptyBranch)
{
    auto song = tree();
    const auto before = song;
    // The read-only query leaves C a childless branch; the edit variant turns it into a leaf and
    // returns clips stored in song.sections[2].
    EXPECT_FALSE(leaf_at_time(62208, song).has_value());
    const auto found = leaf_at_time_for_edit(62208, song);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->start, MusicalTime{62208});
    EXPECT_EQ(found->clips, &std::get<Clips>(song.sections[2].children));
    // A branch whose subsections do not reach the time stays as it is.
    EXPECT_FALSE(leaf_at_time_for_edit(57024, song).has_value());
    EXPECT_EQ(section_at({1, 1}, song.sections), section_at({1, 1}, before.sections));
}

TEST(SectionTree, SubsectionsOfAndClipsOfConvertOnlyEmptySections)
{
    // Variant index 0 holds the subsection vector and 1 the Clips; a leaf with a chord is not
    // empty, so asking it for subsections yields nullptr and it stays a leaf.
    auto full = leaf(10368, {10368});
    EXPECT_EQ(subsections_of(full), nullptr);
    EXPECT_EQ(full.children.index(), 1u);

    auto empty = leaf(10368);
    std::get<Clips>(empty.children).clipByTrack[5] = {}; // an empty note vector counts as empty
    // An empty leaf is switched in place to an empty subsection list, and clips_of switches it
    // back again.
    auto* subsections = subsections_of(empty);
    ASSERT_NE(subsections, nullptr);
    EXPECT_TRUE(subsections->empty());
    EXPECT_EQ(empty.children.index(), 0u);

    auto* clips = clips_of(empty);
    ASSERT_NE(clips, nullptr);
    EXPECT_EQ(empty.children.index(), 1u);

    // A branch with a child is not empty, so clips_of refuses it; the required_ forms throw
    // std::out_of_range instead of returning nullptr and leave the variant as it was.
    auto parent = branch(10368, {leaf(10368)});
    EXPECT_EQ(clips_of(parent), nullptr);
    EXPECT_EQ(parent.children.index(), 0u);
    expect_out_of_range([&] { required_clips_of(parent); }, "");
    expect_out_of_range([&] { required_subsections_of(full); }, "");
    EXPECT_EQ(full.children.index(), 1u);
}

TEST(SectionTree, ClipsEmpty)
{
    Clips clips;
    EXPECT_TRUE(clips_empty(clips));
    clips.clipByTrack[1] = {};
    EXPECT_TRUE(clips_empty(clips));
    // One note on any track, or a single chord entry, makes the Clips non-empty.
    clips.clipByTrack[2] = {Note{0, 648, 60, 1.0f}};
    EXPECT_FALSE(clips_empty(clips));
    EXPECT_FALSE(clips_empty(Clips{{ChordEntry{}}, {}}));
}

TEST(SectionTree, ChordEntryAt)
{
    auto song = tree();
    // Both overloads must return a reference into the song, so the length written through std::get
    // shows up through chord_entry_at.
    std::get<Clips>(song.sections[0].children).chords[2].length = 777;
    EXPECT_EQ(chord_entry_at({0, 2}, song).length, MusicalTime{777});
    const auto& constSong = song;
    EXPECT_EQ(chord_entry_at({0, 2}, constSong).length, MusicalTime{777});

    const auto before = song;
    // Each path is rejected: a bare section, the empty path, one past A's chords, a section where
    // a chord is expected, the empty branch C, a chordless leaf and a missing section.
    for (const Path& path : {Path{0}, Path{}, Path{0, 3}, Path{1, 0}, Path{2, 0}, Path{1, 0, 0}, Path{5, 0}})
    {
        expect_out_of_range([&] { chord_entry_at(path, song); }, "");
        expect_out_of_range([&] { chord_entry_at(path, constSong); }, "");
    }
    EXPECT_EQ(song, before); // the empty branch [2] was not turned into a leaf
}

TEST(SectionTree, ForEachSectionOnPathVisitsTopDown)
{
    auto song = tree();
    std::vector<std::string> names;
    // Visits each section from the top-level one down to the path's last index, in that order.
    for_each_section_on_path({1, 1, 0}, song, [&](Section& s) { names.push_back(s.name); });
    EXPECT_EQ(names, (std::vector<std::string>{"B", "B1", "B10"}));

    names.clear();
    // [1,1,3] fails only at its last step, yet names stays empty, so the whole path is checked
    // before the callback runs on any section.
    expect_out_of_range([&] { for_each_section_on_path({1, 1, 3}, song, [&](Section& s) { names.push_back(s.name); }); },
                        "");
    expect_out_of_range([&] { for_each_section_on_path({0, 1}, song, [&](Section& s) { names.push_back(s.name); }); },
                        noSubsections);
    expect_out_of_range([&] { for_each_section_on_path({}, song, [&](Section& s) { names.push_back(s.name); }); }, "");
    EXPECT_TRUE(names.empty());
}

TEST(SectionTree, ContentLengthAndCount)
{
    const auto song = tree();
    struct Case
    {
        Path path;
        std::int64_t length;
        std::int32_t count;
    };
    // For the empty path and branches these are the sum and count of direct children, e.g. [1]
    // gives 10368 + 10368 over 2; for a leaf they are its chord lengths and count, so A gives 3 x
    // 10368 = 31104 though it is 41472 long.
    const Case cases[] = {
        {{}, 82944, 4}, {{0}, 31104, 3}, {{1}, 20736, 2}, {{1, 1}, 5184, 1}, {{2}, 0, 0}, {{3}, 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(content_length_of(c.path, song), MusicalTime{c.length}) << ::testing::PrintToString(c.path);
        EXPECT_EQ(content_count_of(c.path, song), c.count) << ::testing::PrintToString(c.path);
    }
}

TEST(SectionTree, CopySectionsAppendsInPathOrderOrNothing)
{
    const auto song = tree();
    std::vector<Section> out{leaf(1, {}, "existing")};
    // Copies are appended after the existing items in the order the paths are given, [3] before
    // [1,0], and keep the source section's id.
    copy_sections({{3}, {1, 0}}, song, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1], song.sections[3]);
    EXPECT_EQ(out[2].name, "B0");
    EXPECT_EQ(out[2].id, section_at({1, 0}, song.sections).id);

    // [0] is valid but [9] is not, and out stays at 3 items, so nothing is appended when any path
    // fails.
    expect_out_of_range([&] { copy_sections({{0}, {9}}, song, out); }, "");
    EXPECT_EQ(out.size(), 3u);
}

TEST(SectionTree, GrowAndShrinkAlongAPath)
{
    auto song = tree();
    const auto before = song;
    // Each section on the path grows by 100 ([1], [1,1] and [1,1,0]) while the sibling [1,0] keeps
    // its length; shrinking by the same amount restores the song exactly.
    grow_sections_on_path({{1, 1, 0}, 100}, song);
    EXPECT_EQ(section_at({1}, song.sections).length, MusicalTime{20836});
    EXPECT_EQ(section_at({1, 1}, song.sections).length, MusicalTime{10468});
    EXPECT_EQ(section_at({1, 1, 0}, song.sections).length, MusicalTime{5284});
    EXPECT_EQ(section_at({1, 0}, song.sections).length, MusicalTime{10368});
    shrink_sections_on_path({{1, 1, 0}, 100}, song);
    EXPECT_EQ(song, before);

    // An invalid last index throws before any length is changed.
    expect_out_of_range([&] { grow_sections_on_path({{1, 1, 5}, 100}, song); }, "");
    EXPECT_EQ(song, before);
}

TEST(SectionTree, GrowToFitContent)
{
    // The inner branch [0,1] is 41472 long but its leaves sum to 41472 + 10368 = 51840, so it
    // grows by 10368, and its parent [0] grows by the same amount, from 62208 to 72576.
    auto song = song_of({branch(62208, {leaf(1), branch(41472, {leaf(41472), leaf(10368)})})});
    auto& inner = section_at({0, 1}, song.sections);
    const auto growth = grow_to_fit_content(inner, {0, 1}, song);
    ASSERT_TRUE(growth.has_value());
    EXPECT_EQ(*growth, (SectionGrowth{{0, 1}, 10368}));
    EXPECT_EQ(section_at({0, 1}, song.sections).length, MusicalTime{51840});
    EXPECT_EQ(section_at({0}, song.sections).length, MusicalTime{72576});

    // Content equal to the length (41472) or shorter (20000) yields no growth and leaves the song
    // untouched, so a shorter content does not shrink the section.
    for (std::int64_t content : {41472, 20000})
    {
        auto fitting = song_of({branch(41472, {leaf(content)})});
        const auto before = fitting;
        EXPECT_FALSE(grow_to_fit_content(fitting.sections[0], {0}, fitting).has_value());
        EXPECT_EQ(fitting, before);
    }
}
} // namespace
} // namespace orbelane::music
