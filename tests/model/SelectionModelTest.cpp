/*
 * Checks the editor's selection model against a Project loaded with rich_song: which chord,
 * section or note selections it accepts, how adding and removing items reshape them, how song
 * edits, undo and redo clear them, their JSON form, and the clipboard built from them. The fixture
 * subscribes a counter, so tests can assert how many change notifications a call sends. Commands
 * go through project.history, so the model sees them as real song changes.
 */
#include "CommandFixtures.h"

#include "model/ChordCommands.h"
#include "model/NoteCommands.h"
#include "model/Project.h"
#include "model/SectionCommands.h"
#include "model/SelectionModel.h"
#include "model/TrackCommands.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbelane::music::ui
{
namespace
{
using testing::bass;
using testing::lead;
using testing::note;
using testing::rich_song;

class SelectionModelTest : public ::testing::Test
{
protected:
    SelectionModelTest()
    {
        project.replaceSong(rich_song());
        // Counts each notification the model sends; tests reset it to zero before the call they
        // measure.
        model.subscribePermanently([this] { ++notifications; });
    }

    void apply(Command<Song> command) { project.history.apply(std::move(command), false); }

    Project project;
    SelectionModel model{project};
    int notifications = 0;
};

TEST_F(SelectionModelTest, StartsWithNothing)
{
    EXPECT_EQ(model.get().index(), nothing_selected);
    EXPECT_FALSE(model.isSingleItem());
    EXPECT_FALSE(model.selectedNotes());
    EXPECT_FALSE(model.selectedSections());
    EXPECT_FALSE(model.selectedChords());
}

TEST_F(SelectionModelTest, SetStoresOnlyWhatTheSongHasAndNotifiesEitherWay)
{
    struct Case
    {
        const char* name;
        Selection selection;
        bool stored;
    };
    // Only a non-empty selection whose paths or track all exist in the song is stored: [0,4] lies
    // past section 0's last chord, [0,0] sits below a leaf, 999 is no track, and a nullopt track
    // means the chord track.
    const std::vector<Case> cases = {
        {"chord entry", chord_selection({Path{0, 3}}), true},
        {"chord entry past the last", chord_selection({Path{0, 4}}), false},
        {"one of two chord entries missing", chord_selection({Path{0, 0}, Path{2, 0}}), false},
        {"no chord entries", chord_selection({}), false},
        {"sections", section_selection({Path{1, 1, 0}, Path{4}}), true},
        {"section below a leaf", section_selection({Path{0, 0}}), false},
        {"no sections", section_selection({}), false},
        {"notes of a track", NoteSelection{{note(1, 2, 3)}, lead}, true},
        {"notes of the chord track", NoteSelection{{note(1, 2, 3)}, std::nullopt}, true},
        {"notes of a track not in the song", NoteSelection{{note(1, 2, 3)}, 999u}, false},
        {"no notes", NoteSelection{{}, lead}, false},
    };
    for (const auto& c : cases)
    {
        // Clearing first makes each case start from nothing, and the count is reset afterwards so
        // only the measured set counts; a rejected selection still notifies once.
        model.set(Selection{});
        notifications = 0;
        model.set(c.selection);
        EXPECT_EQ(notifications, 1) << c.name;
        EXPECT_EQ(model.get(), c.stored ? c.selection : Selection{}) << c.name;
    }
}

TEST_F(SelectionModelTest, AddingASectionReplacesItsSelectedAncestorsAndDescendants)
{
    // Adding [1] drops its selected descendant [1,0]; adding [1,0] back drops the ancestor [1];
    // the unrelated [2] stays both times.
    model.set(section_selection({Path{1, 0}, Path{2}}));
    model.addSection(Path{1});
    EXPECT_EQ(model.selectedSections(), (std::set<Path>{Path{1}, Path{2}}));
    model.addSection(Path{1, 0});
    EXPECT_EQ(model.selectedSections(), (std::set<Path>{Path{1, 0}, Path{2}}));
}

TEST_F(SelectionModelTest, RemovingTheLastSelectedItemLeavesNothing)
{
    // An emptied set of any kind collapses to nothing_selected rather than an empty selection of
    // that kind.
    model.selectOnlyChord(Path{0, 1});
    EXPECT_TRUE(model.isSingleItem());
    model.removeChord(Path{0, 1});
    EXPECT_EQ(model.get().index(), nothing_selected);

    model.addSection(Path{3});
    model.removeSection(Path{3});
    EXPECT_EQ(model.get().index(), nothing_selected);

    model.selectNotes({note(0, 1, 60)}, bass);
    model.removeNotes({note(0, 1, 60)}, bass);
    EXPECT_EQ(model.get().index(), nothing_selected);
}

TEST_F(SelectionModelTest, ChordsAreAddedOneByOne)
{
    model.addChord(Path{0, 1});
    model.addChord(Path{1, 0, 0});
    EXPECT_EQ(model.selectedChords(), (std::set<Path>{Path{0, 1}, Path{1, 0, 0}}));
    EXPECT_TRUE(model.containsChord(Path{1, 0, 0}));
    EXPECT_FALSE(model.containsChord(Path{0, 0}));
    EXPECT_FALSE(model.isSingleItem());
    // Adding an item of another kind replaces the whole selection instead of mixing kinds.
    model.addSection(Path{0});
    EXPECT_EQ(model.selectedSections(), std::set<Path>{Path{0}});
    EXPECT_FALSE(model.containsChord(Path{0, 1}));
}

TEST_F(SelectionModelTest, AddingNotesOfAnotherTrackStartsAfresh)
{
    model.selectNotes({note(0, 1, 60), note(5, 1, 60)}, bass);
    model.addNotes({note(9, 1, 60)}, bass);
    EXPECT_EQ(model.selectedNotes()->notes.size(), 3u);
    // Notes from a different track discard the bass notes rather than merging with them.
    model.addNotes({note(7, 1, 70)}, lead);
    EXPECT_EQ(model.selectedNotes(), (NoteSelection{{note(7, 1, 70)}, lead}));
    EXPECT_TRUE(model.containsNote(note(7, 1, 70)));
    // Containment compares the whole note, so one with the same position, length and pitch but a
    // differing fourth argument is not contained.
    EXPECT_FALSE(model.containsNote(note(7, 1, 70, 0.5f)));
    model.removeNotes({note(7, 1, 70)}, bass);
    EXPECT_EQ(model.selectedNotes(), std::nullopt) << "removing from no notes of bass leaves none";
}

TEST_F(SelectionModelTest, ThePitchSpanComesFromEverySelectedNoteNotFromTheFirstAndLast)
{
    EXPECT_EQ(model.selectedPitchSpan(), std::nullopt);
    // The span is the lowest and highest pitch over all four notes, 12 and 91, whereas the first
    // and last listed have 64 and 70.
    model.selectNotes({note(0, 1, 64), note(3, 1, 91), note(5, 1, 12), note(9, 1, 70)}, bass);
    EXPECT_EQ(model.selectedPitchSpan(), (PitchSpan{12, 91}));
    model.set(section_selection({Path{0}}));
    EXPECT_EQ(model.selectedPitchSpan(), std::nullopt) << "sections have no pitches";
}

TEST_F(SelectionModelTest, AChangeClearsOnlyASelectionItInvalidates)
{
    model.set(section_selection({Path{4}}));
    notifications = 0;
    // A change that keeps every selected path valid leaves the selection as it is and sends no
    // notification.
    apply(set_song_bpm{100.0});
    EXPECT_EQ(model.selectedSections(), std::set<Path>{Path{4}});
    EXPECT_EQ(notifications, 0);
    // Removing [3] shifts the later sections down, so path [4] no longer exists and the selection
    // is cleared with one notification.
    apply(remove_sections{{Path{3}}});
    EXPECT_EQ(model.get().index(), nothing_selected);
    EXPECT_EQ(notifications, 1);

    model.set(chord_selection({Path{0, 3}}));
    // Removing chord [0,0] leaves [0,3] past the end of section 0, which clears the chord
    // selection too.
    apply(remove_chords{{Path{0, 0}}});
    EXPECT_EQ(model.get().index(), nothing_selected);
}

TEST_F(SelectionModelTest, ANoteSelectionGoesWithItsTrackNotWithItsNotes)
{
    model.selectNotes({note(0, 2592, 48)}, bass);
    // Removing the selected notes from the song keeps the note selection, which lasts while its
    // track exists; removing the track clears it.
    apply(remove_notes{bass, {note(0, 2592, 48)}});
    EXPECT_TRUE(model.selectedNotes());
    apply(remove_track{static_cast<std::int32_t>(bass)});
    EXPECT_FALSE(model.selectedNotes());
}

TEST_F(SelectionModelTest, UndoAndRedoClearEverySelection)
{
    apply(set_song_bpm{100.0});
    model.set(section_selection({Path{0}}));
    notifications = 0;
    // Undo clears even a selection that is still valid, with one notification; redo clears a
    // chord-track note selection the same way.
    project.history.undo();
    EXPECT_EQ(model.get().index(), nothing_selected);
    EXPECT_EQ(notifications, 1);
    model.selectNotes({note(0, 1, 1)}, std::nullopt);
    project.history.redo();
    EXPECT_EQ(model.get().index(), nothing_selected);
}

TEST_F(SelectionModelTest, JsonOfEachKindOfSelection)
{
    struct Case
    {
        Selection selection;
        const char* json;
    };
    // Sections are written under "_paths" and chords under "paths"; note position and length are
    // divided by 10368, so 2592 becomes 0.25 and 1296 becomes 0.125, and a nullopt track is
    // written as chordTrack 0. Each case must read back to the same selection.
    const std::vector<Case> cases = {
        {Selection{}, "null"},
        {chord_selection({Path{0, 1}, Path{1, 0, 0}}), R"({"chords":{"paths":[{"indices":[0,1]},{"indices":[1,0,0]}]}})"},
        {section_selection({Path{4}}), R"({"sections":{"_paths":[{"indices":[4]}]}})"},
        {NoteSelection{{note(2592, 1296, 60, 0.5f)}, lead},
         R"({"notes":{"notes":[{"length":0.125,"pitch":60,"position":0.25,"velocity":0.5}],"track":{"trackId":102}}})"},
        {NoteSelection{{note(0, 1296, 60, 0.5f)}, std::nullopt},
         R"({"notes":{"notes":[{"length":0.125,"pitch":60,"position":0.0,"velocity":0.5}],"track":{"chordTrack":0}}})"},
    };
    for (const auto& c : cases)
    {
        model.set(c.selection);
        EXPECT_EQ(model.toJson().dump(), c.json);
        model.set(Selection{});
        model.fromJson(nlohmann::json::parse(c.json));
        EXPECT_EQ(model.get(), c.selection) << c.json;
    }
}

TEST_F(SelectionModelTest, ReadingASavedSelectionKeepsOnlyWhatFitsTheSong)
{
    const auto saved = nlohmann::json::parse(R"({"sections":{"_paths":[{"indices":[0]}]}})");
    // fromJson checks paths against the current song: [0] exists in rich_song but not in an empty
    // Song, where the read selection is dropped.
    model.fromJson(saved);
    EXPECT_EQ(model.selectedSections(), std::set<Path>{Path{0}});
    project.replaceSong(Song{});
    model.fromJson(saved);
    EXPECT_EQ(model.get().index(), nothing_selected);
}

TEST_F(SelectionModelTest, ReadingAValueWithoutSelectionKeysLeavesTheSelection)
{
    model.addSection(Path{2});
    // Values with none of the chords, sections or notes keys leave the current selection alone; a
    // known key with an inner shape it cannot read, such as chords with "_paths" or notes without
    // a track, throws a JSON exception instead.
    for (const char* json : {"null", "5", "[]", R"({"other":1})"})
    {
        model.fromJson(nlohmann::json::parse(json));
        EXPECT_EQ(model.selectedSections(), std::set<Path>{Path{2}}) << json;
    }
    EXPECT_THROW(model.fromJson(nlohmann::json::parse(R"({"chords":{"_paths":[]}})")), nlohmann::json::exception);
    EXPECT_THROW(model.fromJson(nlohmann::json::parse(R"({"notes":{"notes":[]}})")), nlohmann::json::exception);
}

TEST_F(SelectionModelTest, ReadingPrefersChordsThenSectionsThenNotes)
{
    // With all three keys present, chords win over sections and notes.
    model.fromJson(nlohmann::json::parse(
        R"({"notes":{"notes":[],"track":{"chordTrack":0}},"sections":{"_paths":[{"indices":[1]}]},"chords":{"paths":[{"indices":[0,0]}]}})"));
    EXPECT_EQ(model.selectedChords(), (std::set<Path>{Path{0, 0}}));
}

TEST_F(SelectionModelTest, TheClipboardTakesCopiesOfTheSelectedContent)
{
    // Clipboard index 0 means nothing to copy, 1 holds sections, 2 holds chord entries, and a note
    // selection gives a set of notes.
    EXPECT_EQ(clipboard_from_selection(model, project).index(), 0u);

    model.set(section_selection({Path{4}, Path{1, 0}}));
    const auto song = rich_song();
    std::vector<Section> selected;
    project.song.read([&selected](const Song& current) {
        selected = {std::get<std::vector<Section>>(current.sections[1].children)[0], current.sections[4]};
    });
    // Copies come out in sorted path order, [1,0] before [4], not in the order the selection was
    // built.
    auto clipboard = clipboard_from_selection(model, project);
    ASSERT_EQ(clipboard.index(), 1u);
    const auto& sections = std::get<1>(clipboard);
    EXPECT_EQ(sections, selected);
    EXPECT_EQ(sections[0].length, 20736);
    EXPECT_EQ(sections[1].length, 10368);
    // Once the selected sections are gone from the song, there is nothing left to copy.
    apply(remove_sections{{Path{1}, Path{4}}});
    EXPECT_EQ(clipboard_from_selection(model, project).index(), 0u);

    model.set(chord_selection({Path{0, 2}, Path{0, 0}}));
    clipboard = clipboard_from_selection(model, project);
    ASSERT_EQ(clipboard.index(), 2u);
    // The reference is a fresh rich_song, and section 0 is untouched by the removal, so its chords
    // still match; entries come out as [0,0] then [0,2], though the selection listed [0,2] first.
    const auto& entries = std::get<Clips>(song.sections[0].children).chords;
    EXPECT_EQ(std::get<2>(clipboard), (std::vector<ChordEntry>{entries[0], entries[2]}));

    model.selectNotes({note(0, 1, 60), note(5, 1, 61)}, lead);
    clipboard = clipboard_from_selection(model, project);
    EXPECT_EQ(clipboard, (Clipboard{std::set<Note>{note(0, 1, 60), note(5, 1, 61)}}));
}
} // namespace
} // namespace orbelane::music::ui
