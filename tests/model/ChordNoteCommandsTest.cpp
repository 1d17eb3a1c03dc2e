/*
 * Tests the note and chord editing commands on small songs built from leaf and branch sections.
 * Each test applies a command, checks where notes, chord entries and section lengths end up, then
 * undoes it, sometimes redoes it, and checks that the song comes back whole. A path names
 * top-level and nested sections by index, with a chord entry's index last; the chord track is the
 * empty track handle. The helpers read one leaf's clips, walk voicings through branches, gather
 * what a whole-song query finds, and check that no child reaches past its parent.
 */
#include "CommandFixtures.h"

#include "model/ChordCommands.h"
#include "model/CommandPaths.h"
#include "model/NoteCommands.h"
#include "model/NoteQueries.h"
#include "model/SectionTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace orbelane::music::testing
{
namespace
{
// One track, "Bass", under the fixture's bass id; notes go into it or into the chord track.
Song song_with_bass(std::vector<Section> sections)
{
    Song song;
    song.sections = std::move(sections);
    song.tracks = {Track{{}, "Bass", bass}};
    return song;
}

const Clips& clips_at(const Path& path, const Song& song)
{
    // std::get throws std::bad_variant_access when the section at path is a branch, so path must
    // name a leaf.
    return std::get<Clips>(section_at(path, song.sections).children);
}

std::vector<Note> notes_of(std::uint32_t track, const Path& path, const Song& song)
{
    const auto& byTrack = clips_at(path, song).clipByTrack;
    const auto found = byTrack.find(track);
    // An empty vector when the leaf has no clip for the track; otherwise a copy of its notes.
    return found == byTrack.end() ? std::vector<Note>{} : found->second;
}

MusicalTime song_length_of(const Song& song)
{
    MusicalTime length;
    for (const auto& section : song.sections)
        length += section.length;
    return length;
}

void for_each_voicing(const Section& section, const std::function<void(const std::vector<Note>&)>& visit)
{
    // A leaf's voicings are visited in entry order; a branch recurses into each subsection.
    if (const auto* clips = std::get_if<Clips>(&section.children))
    {
        for (const auto& chordEntry : clips->chords)
            visit(chordEntry.voicing);
        return;
    }
    for (const auto& subsection : std::get<std::vector<Section>>(section.children))
        for_each_voicing(subsection, visit);
}

std::vector<std::int32_t> roots_of(const Path& path, const Song& song)
{
    std::vector<std::int32_t> roots;
    for (const auto& chordEntry : clips_at(path, song).chords)
        roots.push_back(chordEntry.chord.root);
    return roots;
}

// What reaches past its parent's end is shown by no view and played by nothing.
void expect_every_child_inside_its_parent(const std::vector<Section>& sections)
{
    for (const auto& section : sections)
    {
        EXPECT_LE(content_length_of(section), section.length) << section.name;
        if (const auto* subsections = std::get_if<std::vector<Section>>(&section.children))
            expect_every_child_inside_its_parent(*subsections);
    }
}

std::vector<Note> heard(const TrackHandle& track, const Song& song)
{
    std::vector<Note> notes;
    // The whole song, across the full pitch range 0 to 127.
    notes_in_region{track, 0, song_length_of(song), 0, 127}(song, notes);
    return notes;
}

TEST(InsertNote, StoresTheNoteRelativeToTheLeafThatCoversIt)
{
    // Two leaves of 41472: time 41572 falls 100 into the second.
    auto song = song_with_bass({leaf(41472), leaf(41472)});
    insert_note command{bass, note(41472 + 100, 648, 60)};
    command.apply(song);
    EXPECT_EQ(notes_of(bass, Path{1}, song), std::vector<Note>{note(100, 648, 60)});
    EXPECT_TRUE(notes_of(bass, Path{0}, song).empty());
    command.undo(song);
    EXPECT_TRUE(notes_of(bass, Path{1}, song).empty());
}

TEST(InsertNote, OfTheChordTrackGoesIntoTheVoicingOfTheCoveringEntry)
{
    // With entries of 10368, time 10868 lies 500 into the second entry.
    auto song = song_with_bass({leaf(41472, {entry(0, 10368), entry(5, 10368)})});
    insert_note command{std::nullopt, note(10368 + 500, 648, 65)};
    command.apply(song);
    EXPECT_EQ(chord_entry_at(Path{0, 1}, song).voicing, std::vector<Note>{note(500, 648, 65)});
    EXPECT_TRUE(chord_entry_at(Path{0, 0}, song).voicing.empty());
}

TEST(InsertNote, OfTheChordTrackAfterTheLastEntryChangesNothingEitherWay)
{
    // Time 20000 lies in the leaf but after its only entry, which ends at 10368; 41482 lies in a
    // branch with no subsections. Neither has an entry to take the note.
    auto song = song_with_bass({leaf(41472, {entry(0, 10368)}), branch(10368, {})});
    const auto before = song;
    for (MusicalTime time : {20000, 41472 + 10})
    {
        insert_note command{std::nullopt, note(time, 648, 65)};
        command.apply(song);
        EXPECT_EQ(song, before) << time;
        command.undo(song);
        EXPECT_EQ(song, before) << time;
    }
}

TEST(InsertNotes, WritesEachNoteIntoItsOwnLeafAndUndoRemovesThemAll)
{
    auto song = song_with_bass({leaf(41472), branch(41472, {leaf(20736), leaf(20736)})});
    // The second subsection starts at 41472 + 20736 = 62208, so the second note lands 5 into it;
    // the third, at 90000, lies past the song's end at 82944.
    insert_notes command{bass, {note(1000, 648, 60), note(41472 + 20736 + 5, 648, 62), note(90000, 648, 64)}};
    command.apply(song);
    EXPECT_EQ(notes_of(bass, Path{0}, song), std::vector<Note>{note(1000, 648, 60)});
    EXPECT_EQ(notes_of(bass, Path{1, 1}, song), std::vector<Note>{note(5, 648, 62)});
    command.undo(song);
    EXPECT_TRUE(notes_of(bass, Path{0}, song).empty());
    EXPECT_TRUE(notes_of(bass, Path{1, 1}, song).empty());
}

TEST(InsertNotes, KeepsTheLeafsNotesSorted)
{
    auto song = song_with_bass({leaf(41472, {}, {{bass, {note(0, 648, 60), note(5000, 648, 60)}}})});
    // Existing notes at 0 and 5000, new ones at 2000 and 9000 and a lower pitch at 0: all five
    // kept, in order.
    insert_notes{bass, {note(2000, 648, 60), note(9000, 648, 60), note(0, 648, 59)}}.apply(song);
    const auto notes = notes_of(bass, Path{0}, song);
    EXPECT_TRUE(std::is_sorted(notes.begin(), notes.end()));
    EXPECT_EQ(notes.size(), 5u);
}

TEST(RemoveNotes, RemovesOneOfTwoEqualNotesAndUndoPutsOneBack)
{
    const auto twice = note(2592, 648, 60);
    auto song = song_with_bass({leaf(41472, {}, {{bass, {twice, twice}}})});
    // One copy is taken per listed note, even when the leaf holds two equal ones.
    remove_notes command{bass, {twice}};
    command.apply(song);
    EXPECT_EQ(notes_of(bass, Path{0}, song), std::vector<Note>{twice});
    command.undo(song);
    EXPECT_EQ(notes_of(bass, Path{0}, song), (std::vector<Note>{twice, twice}));
}

TEST(RemoveNotes, UndoPutsBackOnlyTheNotesApplyFound)
{
    const auto present = note(2592, 648, 60);
    const auto absent = note(5184, 648, 61);
    auto song = song_with_bass({leaf(41472, {}, {{bass, {present}}})});
    remove_notes command{bass, {present, absent}};
    command.apply(song);
    // The absent note is not in removed, so undo cannot insert a note that was never there.
    EXPECT_EQ(command.removed, std::set<Note>{present});
    command.undo(song);
    EXPECT_EQ(notes_of(bass, Path{0}, song), std::vector<Note>{present});
}

TEST(RemoveNotes, ANoteIsMatchedOnAllFourFields)
{
    const auto stored = note(2592, 648, 60, 0.5f);
    auto song = song_with_bass({leaf(41472, {}, {{bass, {stored}}})});
    // Each candidate differs from the stored note in exactly one of its last three fields, so none
    // matches.
    remove_notes{bass, {note(2592, 648, 60, 0.25f), note(2592, 1296, 60, 0.5f), note(2592, 648, 61, 0.5f)}}.apply(song);
    EXPECT_EQ(notes_of(bass, Path{0}, song), std::vector<Note>{stored});
}

TEST(RemoveChords, ErasesTheEntriesAndUndoPutsThemBackInOrder)
{
    auto song = song_with_bass({leaf(51840, {entry(0, 10368), entry(1, 10368), entry(2, 10368), entry(3, 10368),
                                      entry(4, 10368)})});
    const auto before = song;
    // Entries 1 and 3 of five; roots 0, 2 and 4 remain, and the leaf keeps its length.
    remove_chords command{{Path{0, 1}, Path{0, 3}}};
    command.apply(song);
    EXPECT_EQ(roots_of(Path{0}, song), (std::vector<std::int32_t>{0, 2, 4}));
    EXPECT_EQ(song.sections[0].length, 51840);
    command.undo(song);
    EXPECT_EQ(song, before);
    command.redo(song);
    EXPECT_EQ(roots_of(Path{0}, song), (std::vector<std::int32_t>{0, 2, 4}));
}

TEST(InsertChords, AtTheEndOfALeafAppendsAndUndoRemovesExactlyThose)
{
    auto song = song_with_bass({leaf(51840, {entry(0, 10368), entry(1, 10368), entry(2, 10368), entry(3, 10368),
                                      entry(4, 10368)})});
    // Index 5 is one past the last of five entries. Without the third argument set, the leaf keeps
    // 51840.
    insert_chords command{{entry(5, 2592), entry(6, 2592)}, Path{0, 5}};
    command.apply(song);
    EXPECT_EQ(roots_of(Path{0}, song), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(song.sections[0].length, 51840);
    command.undo(song);
    EXPECT_EQ(roots_of(Path{0}, song), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

TEST(InsertChords, AtTheTopLevelBuildsASectionAtLeastFourWholeNotesLong)
{
    for (const auto& [entries, length] : std::vector<std::pair<std::vector<ChordEntry>, MusicalTime>>{
             {{entry(0, 10368)}, 41472}, {{entry(0, 41472), entry(2, 10368)}, 51840}})
    {
        auto song = song_with_bass({leaf(41472), leaf(41472)});
        // Path{1} between two top-level leaves makes a new section at index 1, as long as its
        // entries but no shorter than 41472: 10368 gives 41472, and 41472 + 10368 gives 51840.
        insert_chords command{entries, Path{1}};
        command.apply(song);
        ASSERT_EQ(song.sections.size(), 3u);
        EXPECT_EQ(song.sections[1].name, "New Section");
        EXPECT_EQ(song.sections[1].length, length);
        EXPECT_EQ(clips_at(Path{1}, song).chords, entries);
        command.undo(song);
        EXPECT_EQ(song.sections.size(), 2u);
    }
}

TEST(InsertChords, GrowingTheParentLengthensTheLeafAndItsAncestorsAndUndoShrinksThem)
{
    auto song = song_with_bass({branch(41472, {leaf(41472, {entry(0, 41472)})})});
    // The leaf is full with one 41472 entry; adding 5184 grows it and its branch to 46656, and
    // growth records the leaf's path and the amount for undo.
    insert_chords command{{entry(2, 5184)}, Path{0, 0, 1}, true};
    command.apply(song);
    EXPECT_EQ(command.growth, (SectionGrowth{Path{0, 0}, 5184}));
    EXPECT_EQ(section_at(Path{0, 0}, song.sections).length, 46656);
    EXPECT_EQ(song.sections[0].length, 46656);
    command.undo(song);
    EXPECT_EQ(section_at(Path{0, 0}, song.sections).length, 41472);
    EXPECT_EQ(song.sections[0].length, 41472);
}

TEST(InsertChords, GrowsTheParentByNoMoreThanTheInsertedLength)
{
    auto song = song_with_bass({leaf(10368, {entry(0, 20736)})});
    // The 10368 leaf already holds 20736; it grows only by the inserted 5184, to 15552.
    insert_chords command{{entry(2, 5184)}, Path{0, 0}, true};
    command.apply(song);
    EXPECT_EQ(command.growth, (SectionGrowth{Path{0}, 5184}));
    EXPECT_EQ(song.sections[0].length, 15552);
}

// Dropping a chord at the edge of a narrow subsection: the new section is four whole notes
// long however short the chord, and the parent has to make room for all of it.
TEST(InsertChords, IntoABranchGrowsItByTheWholeNewSectionSoEverySubsectionStaysInside)
{
    // A 41472 branch filled by subsections A and B of 20736 each, with one bass note in B.
    const auto twoSubsections = [] {
        auto first = leaf(20736);
        first.name = "A";
        auto second = leaf(20736, {}, {{bass, {note(0, 1296, 40)}}});
        second.name = "B";
        return branch(41472, {first, second});
    };
    struct Case
    {
        const char* name;
        std::vector<Section> sections;
        Path path;
    };
    const std::vector<Case> cases{
        {"a branch at the top level", {twoSubsections()}, Path{0, 0}},
        {"a branch inside a full branch", {branch(41472, {twoSubsections()})}, Path{0, 0, 0}},
    };
    for (const auto& [name, sections, path] : cases)
    {
        SCOPED_TRACE(name);
        auto song = song_with_bass(sections);
        const auto before = song;
        // A 10368 chord at the first child position still makes a 41472 subsection. Its parent
        // grows by all 41472, so B moves later but stays inside and its note is still heard; in
        // the nested case the outer branch grows to 82944 as well.
        insert_chords command{{entry(2, 10368)}, path, true};
        command.apply(song);
        ASSERT_EQ(section_at(path, song.sections).length, 41472);
        EXPECT_EQ(command.growth, (SectionGrowth{parent_path(path), 41472}));
        EXPECT_EQ(song.sections[0].length, 82944);
        expect_every_child_inside_its_parent(song.sections);
        EXPECT_EQ(heard(bass, song).size(), 1u);
        command.undo(song);
        EXPECT_EQ(song, before);
    }
}

TEST(InsertChords, IntoABranchWithoutSubsectionsIgnoresTheIndex)
{
    auto song = song_with_bass({branch(41472, {})});
    // The branch has no subsections, so index 3 is brought down to 0, and command.path records the
    // path actually used.
    insert_chords command{{entry(0, 10368), entry(7, 10368)}, Path{0, 3}};
    command.apply(song);
    EXPECT_EQ(command.path, (Path{0, 0}));
    EXPECT_EQ(roots_of(Path{0}, song), (std::vector<std::int32_t>{0, 7}));
    command.undo(song);
    EXPECT_TRUE(clips_at(Path{0}, song).chords.empty());
}

// The note queries binary-search the voicings: a voicing stored out of order hides notes.
TEST(InsertChords, StoresEveryVoicingSortedWhateverOrderItCameIn)
{
    // Out of order: the note at 5184 comes before two at 0, and pitch 67 before 60.
    const std::vector<Note> unsorted{note(5184, 2592, 64), note(0, 2592, 67), note(0, 2592, 60)};
    struct Case
    {
        const char* name;
        std::vector<Section> sections;
        Path path;
    };
    // Four placements: into an existing leaf, as a new top-level section, into an empty branch,
    // and as a new subsection.
    const std::vector<Case> cases{
        {"into a leaf", {leaf(41472, {entry(0, 10368)})}, Path{0, 0}},
        {"as a new top-level section", {leaf(41472)}, Path{0}},
        {"into a branch without subsections", {branch(41472, {})}, Path{0, 0}},
        {"as a new subsection", {branch(41472, {leaf(41472)})}, Path{0, 0}},
    };
    for (const auto& [name, sections, path] : cases)
    {
        SCOPED_TRACE(name);
        auto song = song_with_bass(sections);
        insert_chords command{{entry(0, 10368, unsorted)}, path};
        command.apply(song);
        std::vector<Note> heard;
        notes_in_region{std::nullopt, 0, song_length_of(song), 0, 127}(song, heard);
        // All three notes must be found, whatever the placement.
        EXPECT_EQ(heard.size(), unsorted.size());
        for (const auto& section : song.sections)
            for_each_voicing(section, [](const std::vector<Note>& voicing) {
                EXPECT_TRUE(std::is_sorted(voicing.begin(), voicing.end()));
            });
    }
}

TEST(ReplaceChordAt, KeepsAVoicingSortedThatTheStretchReorders)
{
    auto song = song_with_bass({leaf(41472, {entry(0, 10368)})});
    // Stretched to 10368, the first note sorts after the second.
    replace_chord_at command{Path{0, 0}, {entry(9, 2592, {note(0, 2592, 57), note(0, 5000, 69)})}};
    command.apply(song);
    const auto& voicing = chord_entry_at(Path{0, 0}, song).voicing;
    EXPECT_TRUE(std::is_sorted(voicing.begin(), voicing.end()));
    std::vector<Note> heard;
    // Only pitch 57 is asked for, and it must be found exactly once.
    notes_in_region{std::nullopt, 0, 41472, 57, 57}(song, heard);
    EXPECT_EQ(heard.size(), 1u);
}

// Dragging two chords onto one in a full leaf.
TEST(ReplaceChordAt, SeveralEntriesGrowAFullLeafAndItsAncestorsSoNoEntryIsPushedOut)
{
    auto song = song_with_bass({branch(41472, {leaf(41472, {entry(0, 10368), entry(1, 10368), entry(2, 10368),
                                                            entry(3, 10368, {note(0, 10368, 52)})})})});
    const auto before = song;
    // Entry 2 of four full entries gives way to two that together take 20736, so the leaf and its
    // branch grow by 10368 to 51840. Entry 3 and its note now start at 4 × 10368 = 41472.
    replace_chord_at command{Path{0, 0, 2}, {entry(7, 2592), entry(9, 2592)}};
    command.apply(song);
    EXPECT_EQ(roots_of(Path{0, 0}, song), (std::vector<std::int32_t>{0, 1, 7, 9, 3}));
    EXPECT_EQ(command.growth, (SectionGrowth{Path{0, 0}, 10368}));
    EXPECT_EQ(song.sections[0].length, 51840);
    expect_every_child_inside_its_parent(song.sections);
    EXPECT_EQ(heard(std::nullopt, song), (std::vector<Note>{note(41472, 10368, 52)}));
    const auto after = song;

    command.undo(song);
    EXPECT_EQ(song, before);
    // Redo after undo must give back exactly the song apply made, and a second undo must still
    // restore the original.
    command.redo(song);
    EXPECT_EQ(song, after);
    command.undo(song);
    EXPECT_EQ(song, before);
}

// A leaf the user shortened keeps hiding what it hid: it grows only by what a replacement adds.
TEST(ReplaceChordAt, AShortenedLeafGrowsOnlyByWhatTheReplacementAdds)
{
    struct Case
    {
        const char* name;
        std::vector<ChordEntry> replacement;
        MusicalTime length;
    };
    const std::vector<Case> cases{
        {"one entry", {entry(7, 2592)}, 20736},
        {"two entries", {entry(7, 2592), entry(9, 2592)}, 31104},
    };
    for (const auto& [name, replacement, length] : cases)
    {
        SCOPED_TRACE(name);
        // A 20736 leaf holding three entries of 10368 hides the third. Replacing entry 0 by one
        // entry adds nothing and by two adds 10368, while the hidden 10368 stays hidden in both
        // cases.
        auto song = song_with_bass({leaf(20736, {entry(0, 10368), entry(1, 10368), entry(2, 10368)})});
        const auto before = song;
        replace_chord_at command{Path{0, 0}, replacement};
        command.apply(song);
        EXPECT_EQ(song.sections[0].length, length);
        EXPECT_EQ(content_length_of(song.sections[0]) - song.sections[0].length, 10368);
        command.undo(song);
        EXPECT_EQ(song, before);
    }
}

TEST(ReplaceChordAt, TheReplacementTakesTheOldLengthAndStretchesItsVoicing)
{
    auto song = song_with_bass({leaf(41472, {entry(0, 10368), entry(1, 10368), entry(2, 10368, {note(0, 10368, 50)})})});
    const auto before = song;
    // Entry 2 keeps its 10368. The note that ended with the 2592 entry is drawn out to 10368,
    // while the 1296 note keeps its length.
    replace_chord_at command{Path{0, 2}, {entry(9, 2592, {note(0, 1296, 57), note(0, 2592, 69)})}};
    command.apply(song);
    const auto& replaced = chord_entry_at(Path{0, 2}, song);
    EXPECT_EQ(replaced.chord.root, 9);
    EXPECT_EQ(replaced.length, 10368);
    EXPECT_EQ(replaced.voicing, (std::vector<Note>{note(0, 1296, 57), note(0, 10368, 69)}));
    command.undo(song);
    EXPECT_EQ(song, before);
    // After redo, entry 2 holds root 9 again and the leaf still has three entries.
    command.redo(song);
    EXPECT_EQ(chord_entry_at(Path{0, 2}, song).chord.root, 9);
    EXPECT_EQ(clips_at(Path{0}, song).chords.size(), 3u);
}
} // namespace
} // namespace orbelane::music::testing
