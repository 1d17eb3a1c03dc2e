// The piano roll and the track list in the editor, driven through the editor's window.

#include "editor/EditorComponent.h"
#include "engine/HighResProjectPlayer.h"
#include "model/NoteQueries.h"
#include "model/Query.h"
#include "model/TrackCommands.h"
#include "model/TrackQueries.h"
#include "tests/support/gui/FakeOutputs.h"
#include "tests/support/gui/FixtureSongs.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"
#include "tests/support/gui/PopupMenus.h"
#include "tests/support/gui/Snapshots.h"
#include "views/pianoroll/PianorollGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
using gui_test::Mouse;

// Id of the first standard track in the sketch fixture; clicking row 0 must make it current.
constexpr std::uint32_t bass = 11;

// Drives a real editor shown on the desktop over the sketch project, with fake outputs that record
// what is played and a player whose transport the editor uses.
class EditorPianoroll : public ::testing::Test
{
protected:
    EditorPianoroll()
    {
        // The piano roll follows its viewport once the posted set-up has run.
        gui_test::pump_for(50);
    }

    // The piano roll's note grid, whose own coordinates the mouse clicks use.
    PianorollContentComponent& grid() { return editor.pianoroll.getContent(); }

    // The middle of the row of pitch at a little after time, in the note grid's coordinates.
    juce::Point<float> at(MusicalTime time, int pitch)
    {
        const auto& f = editor.frame.get();
        // The 3.5 px puts the click inside the cell that starts at time, not on its boundary with
        // the one before; y is the middle of the pitch's row.
        return {static_cast<float>(pianoroll::x_of_time(time, f.wholeNoteWidth)) + 3.5f,
                static_cast<float>(pianoroll::row_top(pitch, f.pitchHeight)) + f.pitchHeight / 2.0f};
    }

    // A point of a standard track row's background, right of its widgets.
    void clickRow(std::size_t index)
    {
        // at() throws if the list has no such row.
        auto& row = *editor.trackList.getContent().standardTracks.getRows().at(index);
        mouse.click(row, {255.0f, 120.0f});
    }

    std::vector<Note> notesOf(TrackHandle track)
    {
        return query<std::vector<Note>>(project->song, all_notes_in_track{track});
    }

    // Pitches of note-on events for one instrument name, in recorded order; note-offs and other
    // instruments are skipped.
    std::vector<int> recordedNoteOns(const std::string& instrument)
    {
        std::vector<int> pitches;
        for (const auto& note : outputs.notes())
            if (note.on && note.instrument == instrument)
                pitches.push_back(note.pitch);
        return pitches;
    }

    // Declared so the project exists before everything built on it, and the editor before it is
    // put on the desktop.
    std::unique_ptr<Project> project = gui_test::fixture_project("sketch");
    gui_test::FakeOutputs outputs{*project};
    HighResProjectPlayer player{*project};
    TransportControl transport = transport_control_of(player);
    EditorComponent editor{*project, outputs.outputs(), transport, nullptr};
    gui_test::OnDesktop desktop{editor, {40, 40, 1200, 800}};
    Mouse mouse;
};

TEST_F(EditorPianoroll, ClickingATrackRowShowsItsPianoRollWhereAClickWritesANoteHeardThroughTheOutputs)
{
    ASSERT_TRUE(editor.chordPalette.isVisible());
    clickRow(0);
    ASSERT_EQ(editor.currentTrack.get(), TrackHandle{bass});
    ASSERT_TRUE(editor.pianoroll.isVisible());
    EXPECT_FALSE(editor.chordPalette.isVisible());

    const auto before = notesOf(bass);
    // Clicks at 20736 on pitch 50; the new note must start exactly there with length 1296 and
    // velocity 0.8, as a single undo step.
    mouse.click(grid(), at(2 * 10368, 50));
    const auto after = notesOf(bass);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_NE(std::find(after.begin(), after.end(), Note{2 * 10368, 1296, 50, 0.8f}), after.end());
    EXPECT_EQ(project->history.getUndoStack().size(), 1u);
    // The new note reaches the outputs asynchronously, so messages are pumped until one note-on at
    // pitch 50 is recorded for the bass instrument.
    EXPECT_TRUE(gui_test::pump_until([&] { return recordedNoteOns("fake_bass") == std::vector<int>{50}; }));
}

TEST_F(EditorPianoroll, AddingATrackMakesItCurrentAndShowsItsPianoRoll)
{
    mouse.click(editor.trackList.getAddButton(), editor.trackList.getAddButton().getLocalBounds().getCentre().toFloat());
    const auto tracks = query<std::vector<Track>>(project->song, all_standard_tracks{});
    // The sketch song starts with two standard tracks; the add button makes a third, last in the
    // list.
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(editor.currentTrack.get(), TrackHandle{tracks.back().id});
    EXPECT_TRUE(editor.pianoroll.isVisible());
    EXPECT_TRUE(editor.trackList.getContent().standardTracks.getRows().back()->isCurrent());
}

TEST_F(EditorPianoroll, VoicingEditsTheChordVoicingsInThePianoRollAndChordsBringsThePaletteBack)
{
    auto& chordRow = editor.trackList.getContent().chordTrack;
    auto& voicing = chordRow.voicingButton();
    // Voicing leaves the palette with no current track, and the piano roll then edits the chord
    // voicings.
    mouse.click(voicing, voicing.getLocalBounds().getCentre().toFloat());
    EXPECT_FALSE(editor.inChordPalette.get());
    EXPECT_EQ(editor.currentTrack.get(), TrackHandle{});
    EXPECT_TRUE(editor.pianoroll.isVisible());
    gui_test::write_snapshot(editor, "editor_chord_voicings");

    auto& chords = chordRow.chordsButton();
    mouse.click(chords, chords.getLocalBounds().getCentre().toFloat());
    EXPECT_TRUE(editor.inChordPalette.get());
    EXPECT_TRUE(editor.chordPalette.isVisible());
    EXPECT_FALSE(editor.pianoroll.isVisible());
}

TEST_F(EditorPianoroll, TheContextMenuRunsTheEditorsCommandsAndHoldsTheHoverWhileOpen)
{
    clickRow(0);
    // Right-clicks at 7776 on pitch 47; the insertion hover must stay at the clicked time while
    // the menu is open.
    mouse.click(grid(), at(3 * 2592, 47), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(gui_test::pump_until([] { return gui_test::find_menu_item("Select All Notes") != nullptr; }));
    ASSERT_TRUE(editor.insertionHover.get().has_value());
    EXPECT_EQ(editor.insertionHover.get()->time, MusicalTime{3 * 2592});
    gui_test::write_snapshot(editor, "editor_pianoroll_context_menu");

    ASSERT_TRUE(gui_test::choose_menu_item(mouse, "Select All Notes"));
    const auto all = notesOf(bass);
    EXPECT_TRUE(gui_test::pump_until([&] {
        const auto selected = editor.selection.selectedNotes();
        return selected && selected->track == TrackHandle{bass}
               && selected->notes == std::set<Note>(all.begin(), all.end());
    }));
    // Closing the menu releases the hover.
    EXPECT_TRUE(gui_test::pump_until([&] { return !editor.insertionHover.get().has_value(); }));

    // With notes selected, Find Matching Chords hands them to the chord palette.
    mouse.click(grid(), at(all.front().position, all.front().pitch), juce::ModifierKeys::rightButtonModifier);
    // Right-clicking on the first note keeps the selection of all notes that the command passes
    // on.
    ASSERT_TRUE(gui_test::choose_menu_item(mouse, "Find Matching Chords"));
    EXPECT_TRUE(gui_test::pump_until([&] { return editor.chordPalette.isVisible(); }));
    ASSERT_TRUE(editor.chordPalette.notesToMatch.get().has_value());
    EXPECT_EQ(editor.chordPalette.notesToMatch.get()->track, TrackHandle{bass});
}

TEST_F(EditorPianoroll, VelocityModeIsPartOfTheEditorStateAndABadOneKeepsTheMode)
{
    clickRow(0);
    auto& volume = editor.pianoroll.getModeSwitch().volumeButton();
    mouse.click(volume, volume.getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE(editor.pianoroll.velocityMode.get());
    auto state = editor.getUiState();
    // Velocity mode is written under pianoroll as that object's only key.
    EXPECT_EQ(state.at("pianoroll"), (nlohmann::json{{"velocity_mode", true}}));

    EditorComponent second(*project, outputs.outputs(), transport, nullptr);
    second.setUiState(state);
    EXPECT_TRUE(second.pianoroll.velocityMode.get());
    EXPECT_TRUE(second.pianoroll.isVisible());

    // A non-boolean velocity mode fails the read: one line is printed, and the mode from the
    // previous read stays on.
    state["pianoroll"] = {{"velocity_mode", "yes"}};
    ::testing::internal::CaptureStdout();
    second.setUiState(state);
    const auto printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_TRUE(second.pianoroll.velocityMode.get());
}

TEST_F(EditorPianoroll, SnapshotOfTheEditorWithThePianoRollAndTheTrackList)
{
    clickRow(0);
    const auto notes = notesOf(bass);
    editor.selection.selectNotes({notes.begin(), notes.begin() + 2}, bass);
    // Solos track 12, the lead in the second row, so its S button draws in the solo colour.
    project->history.apply(toggle_solo{TrackHandle{12u}}, false);
    // Lets the selection and solo changes repaint before the image is taken.
    gui_test::pump_for(100);
    const auto image = gui_test::write_snapshot(editor, "editor_pianoroll_and_tracklist");
    const auto inEditor = [this](juce::Component& c) { return editor.getLocalArea(&c, c.getLocalBounds()); };
    const auto leftEdge = [&](juce::Component& row) {
        const auto area = inEditor(row);
        // Samples one pixel just inside the row's left edge at its vertical middle, where a
        // current row's accent bar is drawn.
        return image.getPixelAt(area.getX() + 1, area.getCentreY());
    };

    // The bass's row is current: the accent bar at its left edge, and no other row has one.
    const auto& rows = editor.trackList.getContent().standardTracks.getRows();
    const juce::Colour accent{0xff3c519b};
    EXPECT_TRUE(gui_test::near_colour(leftEdge(*rows.at(0)), accent));
    // The looser tolerance of 20 makes the negative check stricter, so even a rough match in the
    // lead's row fails it.
    EXPECT_FALSE(gui_test::near_colour(leftEdge(*rows.at(1)), accent, 20));
    // The lead's "S" is on, in its violet; the bass's is not.
    const auto soloOn = juce::Colours::blueviolet.brighter(0.4f);
    // More than 100 pixels within 12 of the solo colour in the lead's button, and none in the
    // bass's.
    EXPECT_GT(gui_test::pixels_near(image, inEditor(rows.at(1)->getMuteSolo().soloButton()), soloOn, 12), 100);
    EXPECT_EQ(gui_test::pixels_near(image, inEditor(rows.at(0)->getMuteSolo().soloButton()), soloOn, 12), 0);

    // The piano roll shows the bass, its two selected notes outlined in white along their top.
    const auto& f = editor.frame.get();
    for (std::size_t i = 0; i < 2; ++i)
    {
        // Maps each selected note's rectangle from grid to editor coordinates and checks the pixel
        // at the middle of its top edge.
        const auto r = pianoroll::note_rect(notes[i], f.wholeNoteWidth, f.pitchHeight);
        const auto drawn = editor.getLocalArea(&grid(), juce::Rectangle<int>{r.x, r.y, r.width, r.height});
        ASSERT_TRUE(image.getBounds().contains(drawn.getPosition())) << i;
        EXPECT_TRUE(gui_test::near_colour(image.getPixelAt(drawn.getCentreX(), drawn.getY()), juce::Colours::white))
            << i;
    }
}
} // namespace
} // namespace orbelane::music::ui
