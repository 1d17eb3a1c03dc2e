/*
 * Tests the editor's command menu over the fixture song. Each test changes the observables the
 * menu reads, then asks enabled() or invokes a command through the command manager, and checks the
 * song, selection, clipboard, frame and number of undo steps. A subclass adds a temporary folder
 * and counts the modal alerts that import and export open on failure.
 */
#include "EditFixture.h"

#include "editor/CommandTable.h"
#include "editor/EditingCommands.h"
#include "model/NoteCommands.h"
#include "model/NoteQueries.h"
#include "model/SectionQueries.h"
#include "model/SectionTree.h"
#include "model/SongFile.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbelane::music::ui::testing
{
namespace
{
// Each test gets a fresh EditFixture, so the project starts with the fixture song and an empty
// history.
class EditingCommandsTest : public ::testing::Test, public EditFixture
{
protected:
    // Gathered into a set, so comparisons ignore order.
    std::set<Note> notesOf(TrackHandle track)
    {
        const auto notes = query<std::vector<Note>>(project.song, all_notes_in_track{track});
        return {notes.begin(), notes.end()};
    }

    void hover(MusicalTime time, bool canInsert = true) { insertionHover.set(InsertionHoverPoint{time, canInsert}); }

    // at and std::get throw on a section without clips or an index out of range, which fails the
    // test rather than reading past the end.
    ChordEntry song_chord(std::size_t section, std::size_t index)
    {
        return std::get<Clips>(song().sections.at(section).children).chords.at(index);
    }
};

// ---------------------------------------------------------------------------------------------
// Enabling rules

TEST_F(EditingCommandsTest, AFreshEditorEnablesOnlyWhatNeedsNoSelection)
{
    const std::vector<juce::CommandID> enabledIds{exportProject,    importProject,   selectAllSections,
                                                  zoomInHorizontal, zoomOutHorizontal, zoomInVertical,
                                                  zoomOutVertical,  onlineHelp};
    // Walks every id from exportProject to onlineHelp, which relies on the ids being contiguous; a
    // new command in that range must be added to the list or be disabled in a fresh editor.
    for (juce::CommandID id = exportProject; id <= onlineHelp; ++id)
    {
        const auto expected = std::find(enabledIds.begin(), enabledIds.end(), id) != enabledIds.end();
        EXPECT_EQ(enabled(id), expected) << command_row(id).shortName;
    }
}

TEST_F(EditingCommandsTest, SelectedNotesEnableTheNoteCommandsWithinThePitchRange)
{
    struct Case
    {
        std::vector<int> pitches;
        bool semitoneUp, semitoneDown, twelveUp, twelveDown;
    };
    // Each case tests the 0..127 range against the extreme selected pitch: 127 cannot rise; 116 +
    // 12 = 128 blocks only octave up; 115 + 12 = 127 is allowed; 0 cannot fall; 11 - 12 = -1
    // blocks octave down, while 12 - 12 = 0 is allowed.
    const std::vector<Case> cases{
        {{60, 64}, true, true, true, true},  {{127}, false, true, false, true}, {{116}, true, true, false, true},
        {{115}, true, true, true, true},     {{0, 5}, true, false, true, false}, {{11}, true, true, true, false},
        {{12, 40}, true, true, true, true},
    };
    for (const auto& [pitches, semitoneUp, semitoneDown, twelveUp, twelveDown] : cases)
    {
        std::set<Note> notes;
        for (const auto pitch : pitches)
            notes.insert(note(0, 1296, pitch));
        // Most of these notes are not in the bass track; the expectations show that enabling
        // depends on the selection alone.
        selectNotes(notes);
        const auto label = ::testing::PrintToString(pitches);
        EXPECT_EQ(enabled(transposeUp), semitoneUp) << label;
        EXPECT_EQ(enabled(transposeDown), semitoneDown) << label;
        EXPECT_EQ(enabled(octaveUp), twelveUp) << label;
        EXPECT_EQ(enabled(octaveDown), twelveDown) << label;
        for (const auto id : {moveLeft, moveRight, findMatchingChords, cut, copy, deleteSelection})
            EXPECT_TRUE(enabled(id)) << command_row(id).shortName;
    }
}

TEST_F(EditingCommandsTest, SelectAllNotesNeedsTheVisiblePianoRollAndANote)
{
    struct Case
    {
        bool inPalette;
        TrackHandle track;
        bool expected;
    };
    // A nullopt track is the chord track. With the palette hidden, the fixture's voiced chord
    // entry gives the piano roll a note to select.
    const std::vector<Case> cases{
        {true, std::nullopt, false}, // the chord palette is shown
        {false, std::nullopt, true}, // the piano roll edits the chord voicings
        {true, bassId, true},
        {true, leadId, false}, // no notes
    };
    for (const auto& [inPalette, track, expected] : cases)
    {
        inChordPalette.set(inPalette);
        currentTrack.set(track);
        EXPECT_EQ(enabled(selectAllNotes), expected) << inPalette << " " << track.value_or(0);
        // Deleting the active track needs a real track, so it is never enabled for the chord
        // track.
        EXPECT_EQ(enabled(deleteActiveTrack), track.has_value());
    }
}

TEST_F(EditingCommandsTest, PasteDependsOnTheClipboardTheHoverAndTheSelection)
{
    const std::vector<Section> sections{leaf(1296)};
    const std::vector<ChordEntry> chords{entry(1296)};
    const std::set<Note> notes{note(0, 1296)};
    struct Case
    {
        std::string label;
        Clipboard clipboard;
        std::optional<InsertionHoverPoint> hover;
        Selection selection;
        bool expected;
    };
    // The rules traced: sections paste with nothing selected, or into one branch or empty leaf,
    // and never while hovering the piano roll. Chords follow a selected section or chord. Notes
    // need a hover point that can insert.
    const std::vector<Case> cases{
        {"nothing", Clipboard{}, std::nullopt, Selection{}, false},
        {"sections, nothing selected", sections, std::nullopt, Selection{}, true},
        {"sections over the piano roll", sections, InsertionHoverPoint{0, true}, Selection{}, false},
        {"sections into a branch", sections, std::nullopt, section_selection({{1}}), true},
        {"sections into an empty leaf", sections, std::nullopt, section_selection({{1, 0}}), true},
        {"sections into a leaf with chords", sections, std::nullopt, section_selection({{0}}), false},
        {"sections with two selected", sections, std::nullopt, section_selection({{0}, {1}}), false},
        {"sections with a chord selected", sections, std::nullopt, chord_selection({{0, 0}}), false},
        {"chords after a section", chords, std::nullopt, section_selection({{0}}), true},
        {"chords after a chord", chords, std::nullopt, chord_selection({{0, 1}}), true},
        {"chords with notes selected", chords, std::nullopt, NoteSelection{notes, bassId}, false},
        {"chords over the piano roll", chords, InsertionHoverPoint{0, false}, Selection{}, false},
        {"notes where one fits", notes, InsertionHoverPoint{0, true}, Selection{}, true},
        {"notes where none fits", notes, InsertionHoverPoint{0, false}, Selection{}, false},
        {"notes away from the piano roll", notes, std::nullopt, Selection{}, false},
    };
    // All three inputs are set on every pass, so no case inherits state from the one before it.
    for (const auto& [label, content, point, selected, expected] : cases)
    {
        clipboard.set(content);
        insertionHover.set(point);
        selection.set(selected);
        EXPECT_EQ(enabled(paste), expected) << label;
    }
}

TEST_F(EditingCommandsTest, UndoAndRedoFollowTheHistory)
{
    // Note 60 at 0 exists in the bass track, so transposing it records a real step.
    selectNotes({note(0, 1296, 60)});
    EXPECT_TRUE(invoke(transposeUp));
    EXPECT_TRUE(enabled(undo));
    EXPECT_FALSE(enabled(redo));
    EXPECT_TRUE(invoke(undo));
    EXPECT_FALSE(enabled(undo));
    EXPECT_TRUE(enabled(redo));
}

// ---------------------------------------------------------------------------------------------
// What the commands do

TEST_F(EditingCommandsTest, ADisabledCommandDoesNothing)
{
    const auto before = song();
    // invoke returns false for a disabled command, and no undo step is recorded.
    EXPECT_FALSE(invoke(deleteSelection));
    EXPECT_FALSE(invoke(paste));
    EXPECT_EQ(song(), before);
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(EditingCommandsTest, UndoWithNothingToUndoFiresNoEvent)
{
    auto events = 0;
    // The subscription handles live to the end of the test, so both counters see anything the undo
    // fires.
    const auto counting = project.aboutToUndo.subscribe([&] { ++events; });
    const auto changes = project.changed.subscribe([&] { ++events; });
    undo_last_change(project);
    EXPECT_EQ(events, 0);
}

TEST_F(EditingCommandsTest, TransposeIsOneUndoStepThatRestoresTheNotes)
{
    const auto before = song();
    selectNotes({note(0, 1296, 60), note(2592, 1296, 64)});
    // An octave up turns 60 and 64 into 72 and 76, and the selection follows the moved notes.
    ASSERT_TRUE(invoke(octaveUp));

    EXPECT_EQ(notesOf(bassId), (std::set<Note>{note(0, 1296, 72), note(2592, 1296, 76)}));
    EXPECT_EQ(selection.selectedNotes()->notes, notesOf(bassId));
    EXPECT_EQ(undoSteps(), 1u);
    ASSERT_TRUE(invoke(undo));
    EXPECT_EQ(song(), before);
}

TEST_F(EditingCommandsTest, TransposeScrollsThePianoRollToTheNotes)
{
    // The view starts at y 900, below the notes, so the octave up must scroll it up.
    frame.set(SongFrame{130.0f, 10.0f, 0, 900, 1, 200});
    selectNotes({note(0, 1296, 60), note(2592, 1296, 64)});
    ASSERT_TRUE(invoke(octaveUp));
    // The highest note, now 76, begins (127 - 76) x 10 pixels down.
    EXPECT_EQ(frame.get().y, 510);

    // Now y is 0, above the lowered notes (72 and 76 become 60 and 64), so the view scrolls down,
    // and 200 is the height subtracted so the view's bottom meets the note.
    frame.set(SongFrame{130.0f, 10.0f, 0, 0, 1, 200});
    selectNotes(notesOf(bassId));
    ASSERT_TRUE(invoke(octaveDown));
    // The lowest note, now 60, ends (129 - 60) x 10 pixels down; the view's bottom goes there.
    EXPECT_EQ(frame.get().y, 690 - 200);
}

TEST_F(EditingCommandsTest, MoveKeepsANoteThatWouldStartBeforeTheSongInPlace)
{
    // A left move steps by 1296 here: 2592 goes to 1296, while 600 would start at -696, so it
    // stays where it is.
    project.replaceSong(song_of({leaf(41472, {}, {{bassId, {note(600, 100), note(2592, 100)}}})}, {track(bassId)}));
    selectNotes({note(600, 100), note(2592, 100)});
    ASSERT_TRUE(invoke(moveLeft));
    EXPECT_EQ(notesOf(bassId), (std::set<Note>{note(600, 100), note(1296, 100)}));
    EXPECT_EQ(selection.selectedNotes()->notes, notesOf(bassId));
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(EditingCommandsTest, MoveKeepsANoteThatWouldFindNoPlaceInsteadOfLosingIt)
{
    // The song ends at 62208, the chord entries at 41472. The second leaf starts at 41472, so
    // its note at 19528 is at 61000 in the song.
    project.replaceSong(song_of({leaf(41472, {entry(41472, {note(41000, 100, 50)})}, {{bassId, {note(0, 100)}}}),
                                 leaf(20736, {}, {{bassId, {note(19528, 100)}}})},
                                {track(bassId)}));
    struct Case
    {
        TrackHandle track;
        std::set<Note> selected;
        std::set<Note> expected;
    };
    const std::vector<Case> cases{
        {bassId, {note(61000, 100), note(0, 100)}, {note(61000, 100), note(1296, 100)}},
        {std::nullopt, {note(41000, 100, 50)}, {note(41000, 100, 50)}},
    };
    for (const auto& [track, selected, expected] : cases)
    {
        selectNotes(selected, track);
        ASSERT_TRUE(invoke(moveRight));
        EXPECT_EQ(notesOf(track), expected);
        EXPECT_EQ(selection.selectedNotes(), (NoteSelection{expected, track}));
    }
    // Called directly, the same chord note can move left, to 41000 - 1296 = 39704.
    EXPECT_EQ(notes_moved(project, std::nullopt, {note(41000, 100, 50)}, -1296),
              (std::set<Note>{note(41000 - 1296, 100, 50)}));
}

TEST_F(EditingCommandsTest, MovingOrTransposingNeverMakesTwoEqualNotesOne)
{
    // Two equal notes an eighth apart against the song's start, and against its end at 41472.
    struct Case
    {
        const char* what;
        std::vector<Note> notes;
        juce::CommandID command;
    };
    const std::vector<Case> cases{
        {"left at the start", {note(0, 100), note(1296, 100)}, moveLeft},
        {"right at the end", {note(41472 - 1296 - 100, 100), note(41472 - 100, 100)}, moveRight},
    };
    for (const auto& [what, notes, command] : cases)
    {
        project.replaceSong(song_of({leaf(41472, {}, {{bassId, notes}})}, {track(bassId)}));
        currentTrack.set(bassId);
        inChordPalette.set(false);
        // Selecting all notes needs the current track and the hidden palette set just above.
        ASSERT_TRUE(invoke(selectAllNotes)) << what;
        ASSERT_TRUE(invoke(command)) << what;

        EXPECT_EQ(query<std::vector<Note>>(project.song, all_notes_in_track{bassId}), notes) << what;
        EXPECT_EQ(selection.selectedNotes(), (NoteSelection{{notes.begin(), notes.end()}, bassId})) << what;
        // Undo is enabled, so the unchanged move still counted as a step, and undoing it restores
        // the same notes.
        ASSERT_TRUE(invoke(undo)) << what;
        EXPECT_EQ(query<std::vector<Note>>(project.song, all_notes_in_track{bassId}), notes) << what;
    }
    const std::set<Note> top{note(0, 100, 126), note(0, 100, 127)};
    // 127 cannot rise and 126 would become a second 127, so the transpose returns the set
    // unchanged.
    EXPECT_EQ(notes_transposed(top, 1), top);
}

TEST_F(EditingCommandsTest, DeleteRemovesWhatIsSelectedAsOneStepAndSelectsNothing)
{
    struct Case
    {
        std::string label;
        Selection selected;
    };
    const std::vector<Case> cases{
        {"notes", NoteSelection{{note(0, 1296, 60)}, bassId}},
        {"chords", chord_selection({{0, 0}, {0, 1}})},
        {"sections", section_selection({{1}})},
    };
    for (const auto& [label, selected] : cases)
    {
        // replaceSong also resets the history, as the single undo step per case shows.
        project.replaceSong(fixture_song());
        selection.set(selected);
        ASSERT_TRUE(invoke(deleteSelection)) << label;
        EXPECT_EQ(selection.get().index(), nothing_selected) << label;
        EXPECT_EQ(undoSteps(), 1u) << label;
    }
    // After the loop, the song is the one from the last case, where deleting section [1] leaves
    // one section.
    EXPECT_EQ(song().sections.size(), 1u);
    project.replaceSong(fixture_song());
    selection.set(chord_selection({{0, 0}, {0, 1}}));
    ASSERT_TRUE(invoke(deleteSelection));
    // Deleting both chord entries leaves leaf [0] with no content.
    EXPECT_EQ(query<std::int32_t>(project.song, content_count{{0}}), 0);
}

TEST_F(EditingCommandsTest, CutOfSectionsKeepsThemInTheClipboardAndRemovesThemInOneStep)
{
    const auto bridge = song().sections[1];
    selection.set(section_selection({{1}}));
    ASSERT_TRUE(invoke(cut));
    // Index 1 of the clipboard variant holds sections; the copy test reads chord entries at index
    // 2.
    ASSERT_EQ(clipboard.get().index(), 1u);
    EXPECT_EQ(std::get<1>(clipboard.get()), std::vector<Section>{bridge});
    EXPECT_EQ(song().sections.size(), 1u);
    EXPECT_EQ(undoSteps(), 1u);

    // The cut left nothing selected, so the pasted section becomes top-level [1] again and is
    // selected.
    ASSERT_TRUE(invoke(paste));
    EXPECT_EQ(song().sections.size(), 2u);
    EXPECT_EQ(selection.selectedSections(), (std::set<Path>{{1}}));
}

TEST_F(EditingCommandsTest, CopyChangesNothingInTheSong)
{
    selection.set(chord_selection({{0, 1}}));
    ASSERT_TRUE(invoke(copy));
    EXPECT_EQ(std::get<2>(clipboard.get()), std::vector<ChordEntry>{song_chord(0, 1)});
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(EditingCommandsTest, PastedChordsWithNothingSelectedBecomeANewSectionThatIsSelected)
{
    // With nothing selected, the chords form a new top-level section at [2] holding both entries.
    clipboard.set(std::vector<ChordEntry>{entry(20736), entry(10368)});
    ASSERT_TRUE(invoke(paste));
    ASSERT_EQ(song().sections.size(), 3u);
    EXPECT_EQ(query<std::int32_t>(project.song, content_count{{2}}), 2);
    EXPECT_EQ(selection.selectedSections(), (std::set<Path>{{2}}));
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(EditingCommandsTest, PastedChordsFollowTheSelectedChordOrTheSelectedSectionsContent)
{
    clipboard.set(std::vector<ChordEntry>{entry(1296), entry(2592)});
    // The pasted entries go in at 1 and 2 after the selected chord, and the fixture's second entry
    // moves to 3.
    selection.set(chord_selection({{0, 0}}));
    ASSERT_TRUE(invoke(paste));
    EXPECT_EQ(song_chord(0, 1).length, 1296);
    EXPECT_EQ(song_chord(0, 2).length, 2592);
    EXPECT_EQ(selection.selectedChords(), (std::set<Path>{{0, 1}, {0, 2}}));

    // With section [0] selected, the paste is appended after its four entries, at 4 and 5, for six
    // in all.
    selection.set(section_selection({{0}}));
    ASSERT_TRUE(invoke(paste));
    EXPECT_EQ(query<std::int32_t>(project.song, content_count{{0}}), 6);
    EXPECT_EQ(selection.selectedChords(), (std::set<Path>{{0, 4}, {0, 5}}));
    EXPECT_EQ(undoSteps(), 2u);
}

TEST_F(EditingCommandsTest, PastedSectionsBecomeTheLastChildrenOfTheSelectedSection)
{
    clipboard.set(std::vector<Section>{leaf(10368, {}, {}, "one"), leaf(10368, {}, {}, "two")});
    selection.set(section_selection({{1}}));
    ASSERT_TRUE(invoke(paste));
    EXPECT_EQ(query<std::string>(project.song, section_name{{1, 1}}), "one");
    EXPECT_EQ(query<std::string>(project.song, section_name{{1, 2}}), "two");
    EXPECT_EQ(selection.selectedSections(), (std::set<Path>{{1, 1}, {1, 2}}));
}

// A song nested deeper than the reader takes could be saved but never opened again.
TEST_F(EditingCommandsTest, PastedSectionsNestNoDeeperThanTheSongReaderAccepts)
{
    // For example, depth 3 gives the path {0, 0, 0}.
    const auto at_depth = [](int depth) { return Path(static_cast<std::size_t>(depth), 0u); };
    project.replaceSong(song_of({nested_sections(max_section_depth - 1)}));
    const auto before = song();
    clipboard.set(std::vector<Section>{nested_sections(2)});

    selection.set(section_selection({at_depth(max_section_depth - 1)}));
    EXPECT_FALSE(enabled(paste));
    EXPECT_FALSE(invoke(paste));
    EXPECT_EQ(song(), before);

    // Two pasted levels under a section at depth max - 2 reach exactly max_section_depth; one
    // level deeper, as above, would go past it.
    selection.set(section_selection({at_depth(max_section_depth - 2)}));
    ASSERT_TRUE(enabled(paste));
    ASSERT_TRUE(invoke(paste));
    const auto pasted = song();
    EXPECT_EQ(section_levels(pasted.sections), max_section_depth);
    // The round trip confirms that the reader accepts the deepest song that pasting allows.
    EXPECT_EQ(read_song_file(write_song_file(pasted, std::nullopt)).song, pasted);
}

TEST_F(EditingCommandsTest, PastedNotesStartAtTheHoveredTimeOnTheCurrentTrack)
{
    frame.set(SongFrame{130.0f, 10.0f, 0, 0, 1, 100});
    clipboard.set(std::set<Note>{note(5000, 100, 40), note(6000, 200, 45)});
    currentTrack.set(leadId);
    // The earliest clipboard note, at 5000, lands on the hover: the offset is 5368, so 6000 goes
    // to 11368.
    hover(10368);
    ASSERT_TRUE(invoke(paste));

    const std::set<Note> pasted{note(10368, 100, 40), note(11368, 200, 45)};
    EXPECT_EQ(notesOf(leadId), pasted);
    EXPECT_EQ(selection.selectedNotes(), (NoteSelection{pasted, leadId}));
    EXPECT_EQ(undoSteps(), 1u);
    // The lowest pasted note, 40, ends (129 - 40) x 10 pixels down.
    EXPECT_EQ(frame.get().y, 890 - 100);
}

TEST_F(EditingCommandsTest, PastedNotesBeyondTheSongAreLeftOutAndNoneLandsAtTheSource)
{
    // The song ends at 62208. A phrase copied from the start of the lead, pasted at 50000: the
    // notes that would start after the end stay on the clipboard.
    const std::vector<Note> phrase{note(0, 100, 40), note(5000, 100, 43), note(10368, 100, 45), note(20000, 100, 47)};
    currentTrack.set(leadId);
    project.history.apply(insert_notes{leadId, {phrase.begin(), phrase.end()}}, false);
    selectNotes({phrase.begin(), phrase.end()}, leadId);
    ASSERT_TRUE(invoke(copy));
    // The offset is 50000: 0, 5000 and 10368 land at 50000, 55000 and 60368, while 20000 would
    // start at 70000, past 62208, and is left out.
    hover(50000);
    ASSERT_TRUE(invoke(paste));

    const std::vector<Note> pasted{note(50000, 100, 40), note(55000, 100, 43), note(60368, 100, 45)};
    auto expected = phrase;
    expected.insert(expected.end(), pasted.begin(), pasted.end());
    EXPECT_EQ(query<std::vector<Note>>(project.song, all_notes_in_track{leadId}), expected);
    EXPECT_EQ(selection.selectedNotes(), (NoteSelection{{pasted.begin(), pasted.end()}, leadId}));
    // The clipboard still holds the whole phrase, including the note that was left out.
    EXPECT_EQ(std::get<std::set<Note>>(clipboard.get()), (std::set<Note>{phrase.begin(), phrase.end()}));
    // Unlike a move, which keeps a note in place, a paste drops the note that does not fit, so no
    // copy lands on top of its source note.
    EXPECT_EQ(notes_moved_to(project, leadId, {note(0, 100), note(20000, 100)}, 50000),
              (std::set<Note>{note(50000, 100)}));
}

TEST_F(EditingCommandsTest, SelectAllSelectsTheTopLevelSectionsOrTheCurrentTracksNotes)
{
    ASSERT_TRUE(invoke(selectAllSections));
    // Only the top-level sections are selected, not the nested leaf [1, 0].
    EXPECT_EQ(selection.selectedSections(), (std::set<Path>{{0}, {1}}));

    currentTrack.set(bassId);
    ASSERT_TRUE(invoke(selectAllNotes));
    EXPECT_EQ(selection.selectedNotes(), (NoteSelection{notesOf(bassId), bassId}));
}

TEST_F(EditingCommandsTest, FindMatchingChordsHandsTheNotesToThePalette)
{
    inChordPalette.set(false);
    currentTrack.set(bassId);
    selectNotes(notesOf(bassId));
    ASSERT_TRUE(invoke(findMatchingChords));
    // The notes go to the palette, the palette shows, and the chord track becomes current.
    EXPECT_EQ(notesToMatch.get(), (NoteSelection{notesOf(bassId), bassId}));
    EXPECT_TRUE(inChordPalette.get());
    EXPECT_EQ(currentTrack.get(), std::nullopt);
}

TEST_F(EditingCommandsTest, ZoomCommandsScaleTheFrameBySingleSteps)
{
    ASSERT_TRUE(invoke(zoomInHorizontal));
    // One step multiplies by 1.2.
    EXPECT_FLOAT_EQ(frame.get().wholeNoteWidth, 130.0f * 1.2f);
    ASSERT_TRUE(invoke(zoomOutVertical));
    // The default pitch height of 15 is divided by 1.2 on zoom out; zooming changes only the view
    // and records no undo step.
    EXPECT_FLOAT_EQ(frame.get().pitchHeight, 15.0f * 0.8333333f);
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(EditingCommandsTest, DeleteActiveTrackRemovesItAndTheChordTrackBecomesCurrent)
{
    currentTrack.set(bassId);
    ASSERT_TRUE(invoke(deleteActiveTrack));
    EXPECT_EQ(song().tracks.size(), 1u);
    EXPECT_EQ(currentTrack.get(), std::nullopt);
    EXPECT_EQ(undoSteps(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Import and export

class ImportExportTest : public EditingCommandsTest
{
protected:
    // Each test gets its own folder, which the destructor removes.
    ImportExportTest() { folder.createDirectory(); }
    ~ImportExportTest() override
    {
        // Alerts left open by failed imports or exports are cancelled, and the message loop runs
        // for 20 ms to dismiss them before the folder goes.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        folder.deleteRecursively();
    }

    juce::File fileHolding(const juce::String& name, const std::string& text) const
    {
        const auto file = folder.getChildFile(name);
        file.replaceWithData(text.data(), text.size());
        return file;
    }

    static int openAlerts() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

    // The newest alert's title and message, as it offers them to a screen reader.
    static juce::String topAlertText()
    {
        auto* alert = juce::ModalComponentManager::getInstance()->getModalComponent(0);
        return alert == nullptr ? juce::String() : alert->getDescription();
    }

    const juce::File folder = orbelane::testing::unique_temp_folder("import-test");
};

TEST_F(ImportExportTest, ImportOfAFileThatCannotBeReadLeavesEverythingAndSaysWhy)
{
    // Still valid JSON, but without "tracks" it holds no readable song.
    auto illShaped = nlohmann::json::parse(write_song_file(fixture_song(), std::nullopt));
    illShaped.erase("tracks");
    struct Case
    {
        juce::File file;
        // What the alert says after its title.
        juce::String reason;
    };
    const std::vector<Case> cases{
        {fileHolding("garbage.tsr", "\x01\x7f garbage"), "parse error at byte 1"},
        {fileHolding("array.tsr", "[1,2,3]"), "a project file holds a JSON object, not array"},
        {fileHolding("ill-shaped.tsr", illShaped.dump()), "no readable song"},
        {folder.getChildFile("none.tsr"), "there is no file"},
    };

    // A history step, a selection, a current track and a non-default frame are set up, so that a
    // failed import can be shown to keep every one of them.
    selectNotes({note(0, 1296, 60)});
    ASSERT_TRUE(invoke(transposeUp));
    selectNotes({note(0, 1296, 61)});
    currentTrack.set(bassId);
    frame.set(SongFrame{200.0f, 20.0f, 10, 20, 300, 400});
    const auto before = song();

    for (const auto& [file, reason] : cases)
    {
        const auto alerts = openAlerts();
        ::testing::internal::CaptureStderr();
        menu->importFrom(file);
        ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(song(), before) << file.getFileName();
        EXPECT_EQ(undoSteps(), 1u) << file.getFileName();
        EXPECT_EQ(selection.selectedNotes(), (NoteSelection{{note(0, 1296, 61)}, bassId})) << file.getFileName();
        EXPECT_EQ(currentTrack.get(), TrackHandle{bassId}) << file.getFileName();
        EXPECT_EQ(frame.get(), (SongFrame{200.0f, 20.0f, 10, 20, 300, 400})) << file.getFileName();
        // No alert is closed inside the loop, so each failed import must add exactly one to the
        // count.
        EXPECT_EQ(openAlerts(), alerts + 1) << file.getFileName();
        EXPECT_TRUE(topAlertText().startsWith("The project could not be imported. " + reason)) << topAlertText();
    }
}

TEST_F(ImportExportTest, ImportReplacesTheSongWithOneFreshHistoryAndIgnoresTheFilesEditorState)
{
    auto imported = fixture_song();
    imported.name = "imported";
    // The file carries an editor state, which the import does not apply.
    const auto file = fileHolding("song.tsr", write_song_file(imported, nlohmann::json{{"frame", "ignored"}}));
    selectNotes({note(0, 1296, 60)});
    ASSERT_TRUE(invoke(transposeUp));

    menu->importFrom(file);

    EXPECT_EQ(song(), imported);
    // The earlier transpose step is gone: the import starts a fresh history.
    EXPECT_EQ(undoSteps(), 0u);
    EXPECT_EQ(frame.get(), SongFrame{});
    EXPECT_EQ(openAlerts(), 0);
}

TEST_F(ImportExportTest, ExportWritesTheSongWithoutEditorStateAndSaysWhenItCannot)
{
    const auto file = folder.getChildFile("out.tsr");
    menu->exportTo(file);
    const auto written = read_song_file(file.loadFileAsString().toStdString());
    EXPECT_EQ(written.song, song());
    // Export is written with no editor state, so the file holds none.
    EXPECT_FALSE(written.uiState.has_value());
    EXPECT_EQ(openAlerts(), 0);

    // The parent folder does not exist, so the write fails and opens one alert with a reason after
    // its title.
    menu->exportTo(folder.getChildFile("missing folder").getChildFile("out.tsr"));
    EXPECT_EQ(openAlerts(), 1);
    EXPECT_TRUE(topAlertText().startsWith("The project could not be exported. ")) << topAlertText();
    EXPECT_GT(topAlertText().length(), juce::String("The project could not be exported. ").length());
}
} // namespace
} // namespace orbelane::music::ui::testing
