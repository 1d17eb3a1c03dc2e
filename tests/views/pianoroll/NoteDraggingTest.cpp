/*
 * Drives the piano roll's drag gestures against a real project and checks the resulting song,
 * selection and undo history. Each test calls load first, because drag() takes its notes from
 * whatever is selected at that moment. It then builds a Dragging of one note part, or a
 * VelocityDrag, and feeds it mouse positions through dragTo. The song is read back through a query
 * on the one track.
 */
#include "views/pianoroll/NoteDragging.h"

#include "model/NoteCommands.h"
#include "model/NoteQueries.h"
#include "model/Query.h"
#include "tests/model/SongBuilders.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
using testing::leaf;
using testing::note;
using testing::song_of;
using testing::track;

constexpr std::uint32_t melody = 7;

class NoteDraggingTest : public ::testing::Test
{
protected:
    // Replacing the whole song lets a test reload between drags, and selecting every loaded note
    // makes all of them move. A snap width of 1 lets drag amounts through unrounded.
    void load(std::vector<Note> notes, MusicalTime snapWidth = 2592)
    {
        project.replaceSong(song_of({leaf(4 * 10368, {}, {{melody, notes}})}, {track(melody)}));
        snapping.set(Snapping{"1/4 ", snapWidth});
        selection.selectNotes(notes, melody);
    }

    std::vector<Note> songNotes()
    {
        return query<std::vector<Note>>(project.song, all_notes_in_track{melody});
    }

    // When nothing is selected this gives an empty set instead of failing.
    std::set<Note> selected() { return selection.selectedNotes().value_or(NoteSelection{}).notes; }

    template <typename Part>
    std::unique_ptr<NoteDragging> drag(const Note& hit, MusicalTime mouseDown, bool copy = false)
    {
        // The drag captures the selection, the grabbed note and the mouse-down time when it is
        // built. Pass copy as true for an Alt-drag.
        return std::make_unique<Dragging<Part>>(project, selection, snapping, melody, selected(), hit, mouseDown, copy);
    }

    Project project;
    SelectionModel selection{project};
    Observable<Snapping> snapping;
};

TEST_F(NoteDraggingTest, WholeNoteDragSnapsOntoTheGridOrKeepsItsOffset)
{
    // The note starts 100 ticks after a quarter-note line; it lands on a line or keeps the
    // 100 ticks, whichever needs the smaller snap, and on the line when both are equal.
    struct Case
    {
        MusicalTime mouse;
        MusicalTime position;
    };
    for (const auto& c : std::vector<Case>{
             {2692 + 2592, 2692 + 2592},   // exactly one beat: keeps its offset
             {2692 + 2542, 2592 + 2592},   // 50 short of that: onto the line (50 against 50)
             {2692 + 2600, 2692 + 2592},   // 8 past: keeps its offset
             {2692 + 1296, 5184},        // half a beat: the line is nearer
             {2692 + 30, 2692},            // too little to move
         })
    {
        load({note(2692, 1296, 60)});
        auto dragging = drag<WholeNote>(note(2692, 1296, 60), 2692);
        dragging->dragTo(c.mouse, 60);
        EXPECT_EQ(songNotes(), (std::vector<Note>{note(c.position, 1296, 60)})) << c.mouse;
        EXPECT_EQ(selected(), (std::set<Note>{note(c.position, 1296, 60)})) << c.mouse;
    }
}

TEST_F(NoteDraggingTest, ADragIsOneUndoStepAndStopsTheEarliestNoteAtZero)
{
    const std::vector<Note> notes{note(2592, 1296, 60), note(5184, 1296, 64)};
    load(notes);
    std::vector<int> pitchChanges;
    auto dragging = drag<WholeNote>(notes[1], 5184);
    dragging->onPitchChange = [&](int pitch) { pitchChanges.push_back(pitch); };
    // The drop at 0 would put the earlier note at -2592, so the move is held to -2592 and both
    // notes stop there. Staying at pitch 66 fires no second callback, and moving to 65 fires one
    // for 65.
    dragging->dragTo(5184 + 2592, 66);
    dragging->dragTo(0, 66);
    dragging->dragTo(-20000, 65);
    EXPECT_EQ(songNotes(), (std::vector<Note>{note(0, 1296, 61), note(2592, 1296, 65)}));
    EXPECT_EQ(pitchChanges, (std::vector<int>{66, 65}));
    EXPECT_EQ(project.history.getUndoStack().size(), 1u);
    project.history.undo();
    EXPECT_EQ(songNotes(), notes);
}

TEST_F(NoteDraggingTest, AltDragCopiesAndOneUndoRemovesTheCopy)
{
    const std::vector<Note> notes{note(2592, 1296, 60)};
    load(notes);
    auto dragging = drag<WholeNote>(notes[0], 2592, true);
    // Two moves still leave one copy, and the original stays at its place and pitch.
    dragging->dragTo(2592 * 2, 62);
    dragging->dragTo(2592 * 3, 62);
    EXPECT_EQ(songNotes(), (std::vector<Note>{note(2592, 1296, 60), note(7776, 1296, 62)}));
    EXPECT_EQ(selected(), (std::set<Note>{note(7776, 1296, 62)}));
    project.history.undo();
    EXPECT_EQ(songNotes(), notes);
}

TEST_F(NoteDraggingTest, ResizingKeepsNotesThatWouldBecomeTooShort)
{
    const std::vector<Note> notes{note(0, 324, 60), note(2592, 2592, 62)};
    load(notes, 1);
    auto ends = drag<EndOfNote>(notes[1], 5184);
    // The 324-tick note would shrink to 124, so only the long note ends 200 earlier.
    ends->dragTo(5184 - 200, 62);
    EXPECT_EQ(songNotes(), (std::vector<Note>{note(0, 324, 60), note(2592, 2392, 62)}));

    load(notes, 1);
    auto starts = drag<BeginningOfNote>(notes[1], 2592);
    starts->dragTo(2592 - 100, 62); // the earlier note would start before 0: nothing moves
    EXPECT_EQ(songNotes(), notes);

    load(notes, 1);
    starts = drag<BeginningOfNote>(notes[1], 2592);
    starts->dragTo(2592 + 200, 62); // the short note keeps its start
    EXPECT_EQ(songNotes(), (std::vector<Note>{note(0, 324, 60), note(2792, 2392, 62)}));
}

// After any outside change to the song or its history, further dragTo calls must neither edit
// notes nor add undo steps.
TEST_F(NoteDraggingTest, UndoRedoOrANewSongDuringADragEndsIt)
{
    const std::vector<Note> notes{note(2592, 1296, 60)};
    struct Case
    {
        const char* what;
        std::function<void(Project&)> interrupt;
    };
    for (const auto& c : std::vector<Case>{
             {"undo", [](Project& p) { p.history.undo(); }},
             {"redo", [](Project& p) { p.history.undo(); p.history.redo(); }},
             {"new song", [&](Project& p) { p.replaceSong(song_of({leaf(4 * 10368, {}, {{melody, notes}})}, {track(melody)})); }},
             {"another edit", [](Project& p) { p.history.apply(insert_note{melody, note(0, 100, 40)}, false); }},
         })
    {
        load(notes);
        auto dragging = drag<WholeNote>(notes[0], 2592);
        dragging->dragTo(5184, 60);
        c.interrupt(project);
        const auto before = songNotes();
        const auto steps = project.history.getUndoStack().size();
        dragging->dragTo(7776, 62);
        EXPECT_EQ(songNotes(), before) << c.what;
        EXPECT_EQ(project.history.getUndoStack().size(), steps) << c.what;
    }
}

TEST_F(NoteDraggingTest, VelocityDragAddsOneHundredthPerPixelUpToOne)
{
    const std::vector<Note> notes{note(0, 1296, 60, 0.5f), note(2592, 1296, 62, 0.875f)};
    load(notes);
    // Positions are pixel rows scaled by -0.01, so the start is -1.0. The loop ends at -0.70, a
    // rise of 0.30, reached in 30 one-pixel steps that still make one undo step.
    VelocityDrag dragging(project, selection, melody, selected(), notes[0], 100 * -0.01f);
    for (int y = 99; y >= 70; --y)
        dragging.dragTo(static_cast<float>(y) * -0.01f);
    const auto dragged = songNotes();
    ASSERT_EQ(dragged.size(), 2u);
    // EXPECT_NEAR is used because 0.5 plus a float sum of 0.01 steps is not exactly 0.8. The other
    // note reaches 1.0 exactly because it is clamped there.
    EXPECT_NEAR(dragged[0].velocity, 0.8f, 1e-4f);
    EXPECT_EQ(dragged[1].velocity, 1.0f);
    EXPECT_NEAR(dragging.note().velocity, 0.8f, 1e-4f);
    EXPECT_EQ(project.history.getUndoStack().size(), 1u);
    project.history.undo();
    EXPECT_EQ(songNotes(), notes);
}
} // namespace
} // namespace orbelane::music::ui
