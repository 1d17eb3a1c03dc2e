/*
 * Tests the section commands: adding, removing, wrapping, inserting and renaming sections, and
 * changing an item's length. Most tests call apply, undo and redo on a command and compare the
 * song with a copy. Others go through a Project's history, where a command that throws leaves both
 * song and history as they were. A command that lengthens a section records it in growth, with the
 * path and the amount, and undo shrinks it back. Nesting commands refuse to go below
 * max_section_depth, so whatever they build can be saved and read back.
 */
#include "CommandFixtures.h"

#include "model/Project.h"
#include "model/Query.h"
#include "model/SectionCommands.h"
#include "model/SectionQueries.h"
#include "model/SectionTree.h"
#include "model/SongFile.h"
#include "model/SongQueries.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace orbelane::music::testing
{
namespace
{
Song song_of(std::vector<Section> sections)
{
    Song song;
    song.sections = std::move(sections);
    return song;
}

// Ids follow sections through undo and redo, so comparing them checks identity and order, not only
// shape.
std::vector<std::uint32_t> ids_of(const std::vector<Section>& sections)
{
    std::vector<std::uint32_t> ids;
    for (const auto& section : sections)
        ids.push_back(section.id);
    return ids;
}

// std::get throws bad_variant_access when the section holds clips instead of subsections.
const std::vector<Section>& subsections(const Section& section)
{
    return std::get<std::vector<Section>>(section.children);
}

TEST(NewSectionAtRoot, AppendsADefaultSectionAndRedoDrawsAnotherOne)
{
    Song song;
    // Applying again after undo draws a fresh id, so the second section is not the one undone.
    new_section_at_root command;
    command.apply(song);
    ASSERT_EQ(song.sections.size(), 1u);
    EXPECT_EQ(song.sections[0].name, "New Section");
    EXPECT_EQ(song.sections[0].length, 41472);
    const auto firstId = song.sections[0].id;
    command.undo(song);
    EXPECT_TRUE(song.sections.empty());
    command.apply(song);
    ASSERT_EQ(song.sections.size(), 1u);
    EXPECT_NE(song.sections[0].id, firstId);
}

TEST(NewSectionAtEndOf, GrowsTheSectionOnlyWhenItsSubsectionsOutlastIt)
{
    // The first new subsection matches the leaf's 41472, so nothing grows; the second brings the
    // subsections to 82944, so the section grows by 41472.
    auto song = song_of({leaf(41472)});
    new_section_at_end_of first{Path{0}};
    first.apply(song);
    EXPECT_EQ(subsections(song.sections[0]).size(), 1u);
    EXPECT_EQ(song.sections[0].length, 41472);
    EXPECT_FALSE(first.growth);

    new_section_at_end_of second{Path{0}};
    second.apply(song);
    EXPECT_EQ(song.sections[0].length, 82944);
    EXPECT_EQ(second.growth, (SectionGrowth{Path{0}, 41472}));

    second.undo(song);
    EXPECT_EQ(song.sections[0].length, 41472);
    EXPECT_EQ(subsections(song.sections[0]).size(), 1u);
}

TEST(NewSectionAtEndOf, ANestedEmptyLeafBecomesABranchWithoutGrowingAnything)
{
    auto song = song_of({leaf(41472), branch(41472, {leaf(41472)})});
    // {1, 0} is the leaf inside the branch; it becomes a branch (children index 0) whose one
    // subsection fits its length.
    new_section_at_end_of command{Path{1, 0}};
    command.apply(song);
    const auto& nested = subsections(song.sections[1])[0];
    ASSERT_EQ(nested.children.index(), 0u);
    EXPECT_EQ(subsections(nested).size(), 1u);
    EXPECT_EQ(nested.length, 41472);
    EXPECT_EQ(song.sections[1].length, 41472);
    EXPECT_FALSE(command.growth);
}

TEST(RemoveSections, UndoPutsEachBackAtItsIndexAndRedoRemovesAgain)
{
    auto song = song_of({leaf(10368), leaf(20736), leaf(31104)});
    const auto ids = ids_of(song.sections);
    // Both paths refer to the song as it was before the removal.
    remove_sections command{{Path{0}, Path{2}}};
    command.apply(song);
    EXPECT_EQ(ids_of(song.sections), std::vector<std::uint32_t>{ids[1]});
    command.undo(song);
    EXPECT_EQ(ids_of(song.sections), ids);
    command.redo(song);
    EXPECT_EQ(ids_of(song.sections), std::vector<std::uint32_t>{ids[1]});
}

TEST(RemoveSections, RemovingTheOnlySubsectionLeavesAnEmptyBranchWithoutALeaf)
{
    auto song = song_of({branch(41472, {leaf(10368)})});
    remove_sections command{{Path{0, 0}}};
    // The parent keeps its length but becomes a branch without subsections, so no leaf covers time
    // 1000.
    command.apply(song);
    EXPECT_EQ(song.sections[0].length, 41472);
    ASSERT_EQ(song.sections[0].children.index(), 0u);
    EXPECT_TRUE(subsections(song.sections[0]).empty());
    EXPECT_FALSE(leaf_at_time(1000, song));
}

TEST(RemoveSections, ADescendantGivenWithItsAncestorIsNotPutBackTwice)
{
    auto song = song_of({branch(41472, {leaf(10368), leaf(10368)}), leaf(10368)});
    const auto before = song;
    // The descendant is dropped when the command is built, since removing {0} already takes {0, 1}
    // with it.
    remove_sections command{{Path{0}, Path{0, 1}}};
    EXPECT_EQ(command.paths, std::vector<Path>{Path{0}});
    command.apply(song);
    EXPECT_EQ(song.sections.size(), 1u);
    command.undo(song);
    EXPECT_EQ(song, before);
}

TEST(WrapInNewSection, WrapsSiblingsIntoOneSectionAsLongAsThey)
{
    auto song = song_of({leaf(41472), leaf(10368), leaf(20736), leaf(41472)});
    const auto before = song;
    // The wrapper is as long as the sections it wraps: 10368 + 20736 = 31104.
    wrap_in_new_section command{{Path{1}, Path{2}}};
    command.apply(song);
    ASSERT_EQ(song.sections.size(), 3u);
    const auto& wrapper = song.sections[1];
    EXPECT_EQ(wrapper.name, "New Section");
    EXPECT_EQ(wrapper.length, 31104);
    EXPECT_EQ(ids_of(subsections(wrapper)), (std::vector<std::uint32_t>{before.sections[1].id, before.sections[2].id}));
    const auto wrapperId = wrapper.id;

    command.undo(song);
    EXPECT_EQ(song, before);
    command.redo(song);
    // Redo brings back the same wrapper, id included.
    EXPECT_EQ(song.sections[1].id, wrapperId);
}

// The new section takes the place of the first: a section from elsewhere in the tree would
// move into it.
TEST(WrapInNewSection, TakesOnlySiblingsAndTheMenusQueryAgrees)
{
    Project project;
    project.replaceSong(song_of({branch(41472, {leaf(20736), leaf(20736)}), leaf(41472), leaf(41472)}));
    const auto before = query<Song>(project.song, full_song{});
    // Each set mixes sections of different parents: the query says no and apply throws
    // out_of_range, leaving no history entry.
    for (const auto& paths : std::vector<std::set<Path>>{{Path{0, 1}, Path{2}}, {Path{0, 0}, Path{1}}})
    {
        EXPECT_FALSE(query<bool>(project.song, sections_wrappable{paths}));
        EXPECT_THROW(project.history.apply(wrap_in_new_section{paths}, false), std::out_of_range);
    }
    EXPECT_EQ(query<Song>(project.song, full_song{}), before);
    EXPECT_FALSE(project.history.canUndo());

    const std::set<Path> siblings{Path{0, 0}, Path{0, 1}};
    EXPECT_TRUE(query<bool>(project.song, sections_wrappable{siblings}));
    project.history.apply(wrap_in_new_section{siblings}, false);
    // {0} now holds only the wrapper, which holds the two former subsections.
    EXPECT_EQ(query<std::int32_t>(project.song, content_count{Path{0}}), 1);
    EXPECT_EQ(query<std::int32_t>(project.song, content_count{Path{0, 0}}), 2);
}

// Every command that nests sections stops where the song reader does, so that whatever the
// editor builds can be saved and opened again.
TEST(SectionCommands, NestNoDeeperThanTheSongReaderAccepts)
{
    constexpr int deepest = max_section_depth;
    // A path of depth zeros goes into the first section on each level.
    const auto at_depth = [](int depth) { return Path(static_cast<std::size_t>(depth), 0u); };
    struct Case
    {
        std::string name;
        // Of the nested sections at [0]; [1] is a leaf.
        int depth;
        std::function<SongCommand()> command;
        bool refused;
    };
    const std::vector<Case> cases{
        {"a sub-section on the deepest level", deepest - 1,
         [&] { return SongCommand(new_section_at_end_of{at_depth(deepest - 1), {}}); }, false},
        {"a sub-section below the deepest level", deepest,
         [&] { return SongCommand(new_section_at_end_of{at_depth(deepest), {}}); }, true},
        {"wrapping sections down to the deepest level", deepest - 1,
         [] { return SongCommand(wrap_in_new_section{{Path{0}, Path{1}}}); }, false},
        {"wrapping sections below the deepest level", deepest,
         [] { return SongCommand(wrap_in_new_section{{Path{0}, Path{1}}}); }, true},
        {"wrapping the deepest section", deepest,
         [&] { return SongCommand(wrap_in_new_section{{at_depth(deepest)}}); }, true},
        {"sections pasted or dropped down to the deepest level", deepest - 1,
         [&] { return SongCommand(insert_sections{{nested_sections(2)}, child_path(at_depth(deepest - 2), 1), {}}); },
         false},
        // The file nests a leaf's chords, voicings and notes a few levels further still.
        {"a leaf with chords and notes pasted or dropped on the deepest level", deepest,
         [&] {
             const auto full = leaf(41472, {entry(0, 41472, {note(0, 2592, 60)})}, {{bass, {note(0, 1296, 40)}}});
             return SongCommand(insert_sections{{full}, child_path(at_depth(deepest - 1), 1), {}});
         },
         false},
        {"sections pasted or dropped below the deepest level", deepest,
         [&] { return SongCommand(insert_sections{{nested_sections(2)}, child_path(at_depth(deepest - 1), 1), {}}); },
         true},
        // The file holds its empty list of subsections a level further down.
        {"a branch without subsections on the deepest level", deepest,
         [&] { return SongCommand(insert_sections{{branch(41472, {})}, child_path(at_depth(deepest - 1), 1), {}}); },
         true},
        {"a branch without subsections above the deepest level", deepest - 1,
         [&] { return SongCommand(insert_sections{{branch(41472, {})}, child_path(at_depth(deepest - 2), 1), {}}); },
         false},
    };
    for (const auto& [name, depth, command, refused] : cases)
    {
        SCOPED_TRACE(name);
        Project project;
        project.replaceSong(song_of({nested_sections(depth), leaf(41472)}));
        const auto before = query<Song>(project.song, full_song{});
        // A refused command throws before it edits, so the song and the history are unchanged.
        if (refused)
        {
            EXPECT_THROW(project.history.apply(command(), false), std::out_of_range);
            EXPECT_EQ(query<Song>(project.song, full_song{}), before);
            EXPECT_FALSE(project.history.canUndo());
            continue;
        }
        project.history.apply(command(), false);
        const auto after = query<Song>(project.song, full_song{});
        // An accepted command reaches exactly the deepest level, and the written song reads back
        // equal.
        EXPECT_EQ(section_levels(after.sections), deepest);
        EXPECT_EQ(read_song_file(write_song_file(after, std::nullopt)).song, after);
    }
}

TEST(InsertSections, IntoAFullBranchGrowsItAndUndoShrinksItBack)
{
    auto song = song_of({branch(41472, {leaf(20736), leaf(20736)})});
    // Inserting at index 1 of a branch its subsections already fill grows it by 5184 + 10368 =
    // 15552.
    insert_sections command{{leaf(5184), leaf(10368)}, Path{0, 1}};
    command.apply(song);
    EXPECT_EQ(song.sections[0].length, 41472 + 15552);
    EXPECT_EQ(subsections(song.sections[0])[1].length, 5184);
    command.undo(song);
    EXPECT_EQ(song.sections[0].length, 41472);
    EXPECT_EQ(subsections(song.sections[0]).size(), 2u);
}

TEST(InsertSections, IntoAnEmptyLeafIgnoresTheIndexAndUndoErasesWhatItInserted)
{
    auto song = song_of({leaf(41472)});
    const auto first = leaf(5184);
    // Index 7 lies past the empty leaf's subsections; the command rewrites its path to {0, 0} and
    // undo removes from there.
    insert_sections command{{first, leaf(5184)}, Path{0, 7}};
    command.apply(song);
    EXPECT_EQ(command.path, (Path{0, 0}));
    ASSERT_EQ(subsections(song.sections[0]).size(), 2u);
    EXPECT_EQ(subsections(song.sections[0])[0].id, first.id);
    command.undo(song);
    EXPECT_TRUE(subsections(song.sections[0]).empty());
    command.apply(song);
    EXPECT_EQ(subsections(song.sections[0]).size(), 2u);
}

TEST(SetSectionNames, RenamesEverySectionAndUndoRestoresEachName)
{
    auto song = song_of({leaf(10368), branch(10368, {leaf(10368)})});
    song.sections[0].name = "A";
    std::get<std::vector<Section>>(song.sections[1].children)[0].name = "B0";
    // Only the named paths are renamed; the branch at {1} keeps its default name.
    set_section_names command{"Chorus", {Path{0}, Path{1, 0}}};
    command.apply(song);
    EXPECT_EQ(song.sections[0].name, "Chorus");
    EXPECT_EQ(subsections(song.sections[1])[0].name, "Chorus");
    EXPECT_EQ(song.sections[1].name, "New Section");
    command.undo(song);
    EXPECT_EQ(song.sections[0].name, "A");
    EXPECT_EQ(subsections(song.sections[1])[0].name, "B0");
}

// change_item_length

struct Remainders
{
    // The remainders the command reported, in order.
    std::vector<MusicalTime> heard;

    std::function<void(MusicalTime)> listener()
    {
        return [this](MusicalTime remainder) { heard.push_back(remainder); };
    }
};

// Builds a resize of path by delta, with the other members zero or empty; onRemainder hears the
// part of delta that was not applied.
change_item_length resize(Path path, MusicalTime delta, std::function<void(MusicalTime)> onRemainder)
{
    return change_item_length{std::move(path), delta, 0, 0, {}, std::move(onRemainder)};
}

TEST(ChangeItemLength, NeverLeavesAnItemASixteenthOrShorter)
{
    struct Case
    {
        MusicalTime delta;
        MusicalTime length;
        MusicalTime remainder;
    };
    // From a 1296 entry: -648 would leave 648, so none of it applies and all of it comes back as
    // the remainder; -647 leaves 649 and applies in full; -2000 applies nothing; +648 gives 1944.
    // applied is delta minus remainder.
    for (const auto& c : {Case{-648, 1296, -648}, Case{-647, 649, 0}, Case{-2000, 1296, -2000}, Case{648, 1944, 0}})
    {
        auto song = song_of({leaf(41472, {entry(0, 1296)})});
        Remainders remainders;
        auto command = resize(Path{0, 0}, c.delta, remainders.listener());
        command.apply(song);
        EXPECT_EQ(chord_entry_at(Path{0, 0}, song).length, c.length) << c.delta;
        EXPECT_EQ(command.applied, c.delta - c.remainder) << c.delta;
        EXPECT_EQ(remainders.heard, std::vector<MusicalTime>{c.remainder}) << c.delta;
    }
}

TEST(ChangeItemLength, ReportsTheRemainderOnTheFirstApplyOnly)
{
    auto song = song_of({leaf(41472, {entry(0, 1296)})});
    Remainders remainders;
    auto command = resize(Path{0, 0}, -1000, remainders.listener());
    command.apply(song);
    command.undo(song);
    command.apply(song);
    // The apply after undo reports nothing further.
    EXPECT_EQ(remainders.heard, std::vector<MusicalTime>{-1000});
}

TEST(ChangeItemLength, WithoutARemainderListenerChangesNothing)
{
    auto song = song_of({leaf(41472, {entry(0, 10368, {note(0, 10368, 60)})})});
    const auto before = song;
    // Without a listener even a change that would fit is not applied.
    auto command = resize(Path{0, 0}, 5184, nullptr);
    command.apply(song);
    EXPECT_EQ(song, before);
    EXPECT_EQ(command.applied, 0);
    command.undo(song);
    EXPECT_EQ(song, before);
}

TEST(ChangeItemLength, LengtheningTheLastEntryOfAFullLeafGrowsTheLeafAndItsAncestors)
{
    // The second leaf's entries fill its 20736, so adding 2592 to its last entry grows the leaf
    // and the branch by 2592, and growth names the leaf.
    auto song = song_of({branch(41472, {leaf(20736), leaf(20736, {entry(0, 10368), entry(0, 10368)})})});
    auto lengthen = resize(Path{0, 1, 1}, 2592, [](MusicalTime) {});
    lengthen.apply(song);
    EXPECT_EQ(section_at(Path{0, 1}, song.sections).length, 20736 + 2592);
    EXPECT_EQ(song.sections[0].length, 41472 + 2592);
    EXPECT_EQ(lengthen.growth, (SectionGrowth{Path{0, 1}, 2592}));
    lengthen.undo(song);
    EXPECT_EQ(section_at(Path{0, 1}, song.sections).length, 20736);
    EXPECT_EQ(song.sections[0].length, 41472);

    // Shortening takes the entry from 10368 to 7776 and leaves the leaf's length as it was.
    auto shorten = resize(Path{0, 1, 1}, -2592, [](MusicalTime) {});
    shorten.apply(song);
    EXPECT_EQ(chord_entry_at(Path{0, 1, 1}, song).length, 7776);
    EXPECT_EQ(section_at(Path{0, 1}, song.sections).length, 20736);
    EXPECT_FALSE(shorten.growth);
}

TEST(ChangeItemLength, LengtheningIntoRoomTheParentHasGrowsItOnlyByTheExcess)
{
    // The entries take 31104 of the 41472 leaf, leaving 10368 free, so lengthening by 20736 grows
    // the leaf only by the 10368 beyond that.
    auto song = song_of({leaf(41472, {entry(0, 10368), entry(0, 20736)})});
    auto command = resize(Path{0, 1}, 20736, [](MusicalTime) {});
    command.apply(song);
    EXPECT_EQ(command.growth, (SectionGrowth{Path{0}, 10368}));
    EXPECT_EQ(song.sections[0].length, 51840);
}

TEST(ChangeItemLength, ATopLevelSectionChangesAloneAndTheNextStartsLater)
{
    auto song = song_of({leaf(41472), leaf(10368)});
    // A top-level section is resized by itself, so growth stays empty and only the sections after
    // it start later.
    auto command = resize(Path{0}, 10368, [](MusicalTime) {});
    command.apply(song);
    EXPECT_EQ(song.sections[0].length, 51840);
    EXPECT_EQ(song.sections[1].length, 10368);
    EXPECT_EQ(start_of_section(Path{1}, song.sections), 51840);
    EXPECT_FALSE(command.growth);
}

TEST(ChangeItemLength, UndoOfAMergedDragRestoresTheLengthFromBeforeTheDrag)
{
    Project project;
    project.replaceSong(song_of({leaf(41472, {entry(0, 10368)})}));
    project.history.apply(resize(Path{0, 0}, 1296, [](MusicalTime) {}), false);
    // true merges this resize into the previous one, so one undo takes back both: 1296 + 2592 =
    // 3888.
    project.history.apply(resize(Path{0, 0}, 2592, [](MusicalTime) {}), true);
    const auto entryLength = [&] {
        return query<MusicalTime>(project.song, [](const Song& song, MusicalTime& length) {
            length = chord_entry_at(Path{0, 0}, song).length;
        });
    };
    EXPECT_EQ(entryLength(), 10368 + 3888);
    project.history.undo();
    EXPECT_EQ(entryLength(), 10368);
    EXPECT_FALSE(project.history.canUndo());
}

TEST(ChangeItemLength, StretchesTheVoicingNotesThatReachTheOldEnd)
{
    auto song = song_of({leaf(41472, {entry(0, 10368, {note(0, 2592, 64), note(0, 10368, 60)})})});
    // Only the note that ends at the entry's old end of 10368 follows the entry down to 5184; the
    // shorter note stays as it was.
    auto command = resize(Path{0, 0}, -5184, [](MusicalTime) {});
    command.apply(song);
    EXPECT_EQ(chord_entry_at(Path{0, 0}, song).voicing, (std::vector<Note>{note(0, 2592, 64), note(0, 5184, 60)}));
    command.undo(song);
    EXPECT_EQ(chord_entry_at(Path{0, 0}, song).voicing, (std::vector<Note>{note(0, 2592, 64), note(0, 10368, 60)}));
}
} // namespace
} // namespace orbelane::music::testing
