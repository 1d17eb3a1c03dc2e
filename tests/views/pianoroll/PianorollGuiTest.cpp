#include "tests/views/pianoroll/PianorollHarness.h"
#include "tests/views/pianoroll/PianorollSongs.h"

#include "model/NoteCommands.h"
#include "model/NoteQueries.h"
#include "model/Query.h"
#include "views/pianoroll/PianorollGeometry.h"
#include "tests/support/gui/FakeOutputs.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"
#include "tests/support/gui/Snapshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace orbelane::music::ui::testing
{
namespace
{
using gui_test::Mouse;
using pianoroll::row_top;
using pianoroll::x_of_time;

class PianorollGui : public ::testing::Test
{
protected:
    PianorollGui()
    {
        harness.currentTrack.set(bass);
        // The viewport starts following the frame once the posted set-up has run.
        gui_test::pump_for(50);
    }

    // The middle of the row of pitch at time, in the note grid's coordinates.
    juce::Point<float> at(MusicalTime time, int pitch) const
    {
        const auto& f = harness.frame.get();
        return {static_cast<float>(x_of_time(time, f.wholeNoteWidth)) + 0.5f,
                static_cast<float>(row_top(pitch, f.pitchHeight)) + f.pitchHeight / 2.0f};
    }

    std::vector<Note> notesOf(TrackHandle track)
    {
        return query<std::vector<Note>>(project->song, all_notes_in_track{track});
    }

    std::set<Note> selectedNotes()
    {
        return harness.selection.selectedNotes().value_or(NoteSelection{}).notes;
    }

    std::vector<int> recordedNoteOns(const std::string& instrument)
    {
        std::vector<int> pitches;
        for (const auto& note : outputs.notes())
            if (note.on && note.instrument == instrument)
                pitches.push_back(note.pitch);
        return pitches;
    }

    juce::Component& grid() { return harness.content(); }

    std::unique_ptr<Project> project = sketch_project();
    gui_test::FakeOutputs outputs{*project};
    PianorollHarness harness{*project, outputs.outputs()};
    gui_test::OnDesktop desktop{harness, {100, 100, 1000, 620}};
    Mouse mouse;
};

TEST_F(PianorollGui, AClickOnEmptySpaceWritesANoteOnTheGridAndPlaysIt)
{
    harness.snapping.set(Snapping{"1/16", 648});
    const auto before = notesOf(bass);
    // 13 px is tick 1036: the note starts on the sixteenth before it and is a sixteenth long.
    mouse.click(grid(), {13.0f, at(0, 50).y});
    auto expected = before;
    expected.push_back(Note{648, 648, 50, 0.8f});
    std::sort(expected.begin(), expected.end());
    auto written = notesOf(bass);
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);
    EXPECT_EQ(project->history.getUndoStack().size(), 1u);
    EXPECT_TRUE(gui_test::pump_until([&] { return recordedNoteOns("fake_bass") == std::vector<int>{50}; }));
}

TEST_F(PianorollGui, ADoubleClickOnEmptySpaceLeavesTheSongAsItWasInTwoUndoSteps)
{
    const auto before = notesOf(bass);
    mouse.doubleClick(grid(), at(3 * 2592 + 100, 47));
    EXPECT_EQ(notesOf(bass), before);
    EXPECT_EQ(project->history.getUndoStack().size(), 2u);
}

TEST_F(PianorollGui, TheMiddleButtonWritesAndRemovesNothing)
{
    const auto before = notesOf(bass);
    const auto middle = juce::ModifierKeys::middleButtonModifier;
    mouse.click(grid(), at(3 * 2592 + 100, 47), middle);
    EXPECT_EQ(notesOf(bass), before);
    gui_test::pump_for(500); // longer than a double click

    const auto onNote = at(bass_notes[0].position + 648, bass_notes[0].pitch);
    mouse.click(grid(), onNote, middle);
    mouse.click(grid(), onNote, middle);
    EXPECT_EQ(notesOf(bass), before);
    EXPECT_EQ(project->history.getUndoStack().size(), 0u);
}

TEST_F(PianorollGui, AClickWithNotesSelectedClearsTheSelectionAndTheNextClickWrites)
{
    mouse.click(grid(), at(bass_notes[0].position + 100, bass_notes[0].pitch));
    ASSERT_EQ(selectedNotes(), (std::set<Note>{bass_notes[0]}));
    const auto before = notesOf(bass);
    mouse.click(grid(), at(3 * 2592 + 100, 47));
    EXPECT_EQ(selectedNotes(), std::set<Note>{});
    EXPECT_EQ(notesOf(bass), before);
    gui_test::pump_for(500); // longer than a double click
    mouse.click(grid(), at(3 * 2592 + 100, 47));
    EXPECT_EQ(notesOf(bass).size(), before.size() + 1);
}

TEST_F(PianorollGui, AClickOnTheFirstPixelColumnOfANoteSelectsIt)
{
    // The bass note at 1296 starts at x = 16, a pixel whose time (1276) lies before it.
    const auto& note = bass_notes[1];
    ASSERT_EQ(x_of_time(note.position, 130.0f), 16);
    const auto before = notesOf(bass);
    mouse.click(grid(), {16.0f, at(0, note.pitch).y});
    EXPECT_EQ(notesOf(bass), before);
    EXPECT_EQ(selectedNotes(), (std::set<Note>{note}));
}

TEST_F(PianorollGui, ALassoSelectsExactlyTheCoveredNotes)
{
    // From the start, pitch 49, to a little after the first beat, pitch 44: the notes at 0
    // (45) and 1296 (48) lie inside, the one at 2592 (43) lies below.
    const auto from = at(0, 49) + juce::Point<float>{2.0f, -7.0f};
    const auto to = at(2592 + 600, 44);
    mouse.drag(grid(), from, to);
    EXPECT_EQ(selectedNotes(), (std::set<Note>{bass_notes[0], bass_notes[1]}));
    EXPECT_EQ(project->history.getUndoStack().size(), 0u);
}

// The notes are grabbed in their middle: their first and last 4 px resize them.
TEST_F(PianorollGui, AltDragCopiesAndOneUndoRemovesTheCopy)
{
    const auto& note = bass_notes[0];
    const auto before = notesOf(bass);
    mouse.holdKeys(grid(), juce::ModifierKeys::altModifier);
    mouse.drag(grid(), at(note.position + 700, note.pitch), at(note.position + 700 + 2592, note.pitch + 2));
    mouse.holdKeys(grid(), {});
    auto expected = before;
    expected.push_back(Note{note.position + 2592, note.length, note.pitch + 2, note.velocity});
    std::sort(expected.begin(), expected.end());
    auto after = notesOf(bass);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, expected);
    project->history.undo();
    EXPECT_EQ(notesOf(bass), before);
}

TEST_F(PianorollGui, DraggingNotesAgainstTheEdgesLosesNone)
{
    // Pitch 127 at the top of the view.
    harness.frame.modify([](SongFrame& f) { f.y = 0; });
    gui_test::pump_for(50);
    struct Case
    {
        const char* what;
        std::set<Note> notes;
        Note grabbed;
        MusicalTime timeChange;
        int pitchChange;
        std::set<Note> expected;
    };
    const Note first{0, 1296, 100, 0.8f};
    const Note second{1296, 1296, 100, 0.8f};
    const Note low{0, 1296, 126, 0.8f};
    const Note high{0, 1296, 127, 0.8f};
    const std::vector<Case> cases{
        {"two equal notes an eighth apart, left against the song's start", {first, second}, second, -2592, 0,
         {first, second}},
        {"two notes squeezed against the highest pitch", {low, high}, low, 1296, 1,
         {{1296, 1296, 126, 0.8f}, {1296, 1296, 127, 0.8f}}},
    };
    for (const auto& [what, notes, grabbed, timeChange, pitchChange, expected] : cases)
    {
        project->history.apply(insert_notes{bass, notes}, false);
        harness.selection.selectNoteSet(notes, bass);
        const auto from = at(grabbed.position + 648, grabbed.pitch);
        mouse.drag(grid(), from, at(grabbed.position + 648 + timeChange, grabbed.pitch + pitchChange));

        auto expectedNotes = bass_notes;
        expectedNotes.insert(expectedNotes.end(), expected.begin(), expected.end());
        std::sort(expectedNotes.begin(), expectedNotes.end());
        auto after = notesOf(bass);
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, expectedNotes) << what;
        EXPECT_EQ(selectedNotes(), expected) << what;
        project->history.undo();
        project->history.undo();
        EXPECT_EQ(notesOf(bass), bass_notes) << what;
        gui_test::pump_for(500); // longer than a double click
    }
}

TEST_F(PianorollGui, ANoteSelectionOfAnotherTrackCountsAsNone)
{
    // The lead holds a note equal to the bass's first note; both lead notes are selected.
    const auto twin = bass_notes[0];
    project->history.apply(insert_note{lead, twin}, false);
    const auto leadBefore = notesOf(lead);
    harness.selection.selectNotes(leadBefore, lead);
    const auto bassBefore = notesOf(bass);

    mouse.drag(grid(), at(twin.position + 700, twin.pitch), at(twin.position + 700 + 2592, twin.pitch));

    EXPECT_EQ(notesOf(lead), leadBefore);
    auto expected = bassBefore;
    expected[0].position += 2592;
    std::sort(expected.begin(), expected.end());
    auto after = notesOf(bass);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, expected);
}

TEST_F(PianorollGui, UndoDuringADragEndsTheDrag)
{
    const auto& note = bass_notes[0];
    const auto before = notesOf(bass);
    mouse.down(grid(), at(note.position + 700, note.pitch));
    mouse.dragTo(grid(), at(note.position + 700 + 2592, note.pitch));
    ASSERT_NE(notesOf(bass), before);
    project->history.undo();
    mouse.dragTo(grid(), at(note.position + 700 + 2 * 2592, note.pitch + 3));
    mouse.up(grid(), at(note.position + 700 + 2 * 2592, note.pitch + 3));
    EXPECT_EQ(notesOf(bass), before);
    EXPECT_TRUE(project->history.canRedo());
}

TEST_F(PianorollGui, VelocityModeDragOfThirtyPixelsAddsThreeTenthsUpToOne)
{
    harness.pianoroll.velocityMode.set(true);
    const std::vector<Note> dragged{bass_notes[0], bass_notes[1]}; // velocities 0.8 and 0.5
    harness.selection.selectNotes(dragged, bass);
    const auto start = at(dragged[1].position + 300, dragged[1].pitch);
    mouse.drag(grid(), start, start - juce::Point<float>{0.0f, 30.0f}, 10);
    const auto after = notesOf(bass);
    ASSERT_EQ(after.size(), bass_notes.size());
    EXPECT_FLOAT_EQ(after[0].velocity, 1.0f);
    EXPECT_NEAR(after[1].velocity, 0.8f, 1e-4f);
    EXPECT_EQ(project->history.getUndoStack().size(), 1u);
    project->history.undo();
    EXPECT_EQ(notesOf(bass), bass_notes);
}

TEST_F(PianorollGui, TheContextMenuHoldsTheHoverAtTheClickedTimeWhileOpen)
{
    harness.selection.selectNotes({bass_notes[0]}, bass);
    mouse.click(grid(), at(3 * 2592 + 100, 47), juce::ModifierKeys::rightButtonModifier);
    // A right click on empty space clears the selection before the menu opens.
    EXPECT_EQ(harness.selection.get().index(), nothing_selected);
    ASSERT_TRUE(gui_test::pump_until([&] { return harness.getBlockDepth() == 1; }));
    ASSERT_TRUE(harness.insertionHover.get().has_value());
    EXPECT_EQ(harness.insertionHover.get()->time, MusicalTime{3 * 2592});
    gui_test::write_snapshot(harness, "pianoroll_context_menu");

    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE(gui_test::pump_until([&] { return harness.getBlockDepth() == 0 && !harness.insertionHover.get(); }));
}

// What the note grid paints when only the rectangle area of it is repainted.
juce::Image paint_grid(juce::Component& grid, juce::Rectangle<int> area)
{
    juce::Image image(juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.reduceClipRegion(area);
    grid.paint(g);
    return image;
}

TEST_F(PianorollGui, ANoteIsColouredByTheChordAtItsStartWhateverPartIsRepainted)
{
    // E from the last quarter of Am (where it is a chord tone) into F (where it is none).
    const Note crossing{3 * 2592, 2 * 2592, 52, 0.8f};
    project->history.apply(insert_note{bass, crossing}, false);
    const auto& f = harness.frame.get();
    const auto top = row_top(crossing.pitch, f.pitchHeight);
    const auto insideF = x_of_time(10368 + 400, f.wholeNoteWidth);
    const juce::Rectangle<int> column(x_of_time(10368 + 100, f.wholeNoteWidth), 0, 40, grid().getHeight());

    const auto whole = paint_grid(grid(), grid().getLocalBounds());
    const auto part = paint_grid(grid(), column);
    // The outline along the note's top edge is drawn in the note's colour, opaque.
    const auto outline = whole.getPixelAt(insideF, top);
    EXPECT_NE(outline, juce::Colour(0xff808080));
    EXPECT_EQ(part.getPixelAt(insideF, top), outline);
    EXPECT_EQ(part.getPixelAt(insideF, top + 5), whole.getPixelAt(insideF, top + 5));
}

TEST_F(PianorollGui, SnapshotsOfTheViews)
{
    // Where the grid draws a note, in the harness's coordinates.
    const auto drawnAt = [this](const Note& note) {
        const auto& f = harness.frame.get();
        const auto r = pianoroll::note_rect(note, f.wholeNoteWidth, f.pitchHeight);
        return harness.getLocalArea(&grid(), juce::Rectangle<int>{r.x, r.y, r.width, r.height});
    };
    const auto topEdge = [](const juce::Image& image, juce::Rectangle<int> r) {
        return image.getPixelAt(r.getCentreX(), r.getY());
    };
    const auto brightness = [](juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); };
    const auto white = juce::Colours::white;
    const auto whiteIn = [](const juce::Image& image, juce::Component& c, juce::Component& in) {
        return gui_test::pixels_near(image, in.getLocalArea(&c, c.getLocalBounds()), juce::Colours::white, 60);
    };
    auto& modes = harness.pianoroll.getModeSwitch();

    harness.selection.selectNotes({bass_notes[1], bass_notes[2]}, bass);
    const auto bassView = gui_test::write_snapshot(harness, "pianoroll_bass_with_chords_and_other_tracks");
    // The two selected bass notes outlined in white, the first one in its own colour.
    EXPECT_TRUE(gui_test::near_colour(topEdge(bassView, drawnAt(bass_notes[1])), white));
    EXPECT_TRUE(gui_test::near_colour(topEdge(bassView, drawnAt(bass_notes[2])), white));
    EXPECT_FALSE(gui_test::near_colour(topEdge(bassView, drawnAt(bass_notes[0])), white, 60));
    // The lead's first note (E, one quarter) shows lighter than its row after it.
    const auto leadNote = drawnAt(Note{0, 2592, 64, 0.9f});
    EXPECT_GT(brightness(bassView.getPixelAt(leadNote.getCentreX(), leadNote.getCentreY())),
              brightness(bassView.getPixelAt(leadNote.getRight() + 20, leadNote.getCentreY())) + 30);
    // Moving, not velocities: the move button's icon is the white one.
    EXPECT_GT(whiteIn(bassView, modes.moveButton(), harness), 10);
    EXPECT_EQ(whiteIn(bassView, modes.volumeButton(), harness), 0);

    harness.currentTrack.set(std::nullopt);
    const auto chordView = gui_test::write_snapshot(harness, "pianoroll_chord_track");
    // Am's voicing note A (57) is now a note of the edited track, outlined in its chord-tone
    // colour; the bass notes show without outline.
    const auto voicingNote = drawnAt(Note{0, 10368, 57, 0.7f});
    EXPECT_TRUE(gui_test::near_colour(topEdge(chordView, voicingNote),
                                      chordView.getPixelAt(voicingNote.getX(), voicingNote.getCentreY())));
    EXPECT_GT(brightness(topEdge(chordView, voicingNote)), brightness(topEdge(bassView, voicingNote)) + 30);
    EXPECT_FALSE(gui_test::near_colour(topEdge(chordView, drawnAt(bass_notes[1])), white, 60));

    harness.currentTrack.set(lead);
    harness.pianoroll.velocityMode.set(true);
    // Rows 11 px high, scrolled to the melody.
    harness.frame.modify([](SongFrame& f) {
        f.pitchHeight = 11.0f;
        f.y = row_top(76, 11.0f);
    });
    // Zoomed out and scrolled at once: the view shows where the frame says, though the content
    // shrank under the old position first.
    EXPECT_EQ(harness.pianoroll.getViewport().getViewPositionY(), row_top(76, 11.0f));
    EXPECT_EQ(harness.frame.get().y, row_top(76, 11.0f));
    const auto leadView = gui_test::write_snapshot(harness, "pianoroll_lead_velocity_mode");
    EXPECT_EQ(whiteIn(leadView, modes.moveButton(), harness), 0);
    EXPECT_GT(whiteIn(leadView, modes.volumeButton(), harness), 10);
    // The lead's first note (E, a chord tone of Am) outlined where the 11 px rows put it, the
    // row above it without.
    const auto leadE = drawnAt(Note{0, 2592, 64, 0.9f});
    ASSERT_TRUE(harness.getLocalBounds().contains(leadE));
    EXPECT_TRUE(gui_test::near_colour(topEdge(leadView, leadE), leadView.getPixelAt(leadE.getX(), leadE.getCentreY())));
    EXPECT_FALSE(gui_test::near_colour(topEdge(leadView, leadE), leadView.getPixelAt(leadE.getCentreX(), leadE.getY() - 2), 20));
}
} // namespace
} // namespace orbelane::music::ui::testing
