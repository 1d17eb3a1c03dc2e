/*
 * Checks the pure note-set transforms used while dragging. Each takes a set and an amount and
 * returns a new set. Pitch is clamped to 0 to 127 and velocity to 0 to 1. A note that would become
 * shorter than 162 ticks keeps its length, and any note whose result would equal another's stays
 * as it is.
 */
#include "views/pianoroll/NoteTransforms.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
// Default velocity 0.5 and the test's other velocities are sums of halves, so float EXPECT_EQ
// compares exactly.
Note note(MusicalTime position, MusicalTime length, int pitch, float velocity = 0.5f)
{
    return {position, length, pitch, velocity};
}

TEST(NoteTransforms, ShiftNotes)
{
    const std::set<Note> pair{note(1000, 500, 60), note(3000, 500, 64)};
    struct Case
    {
        const char* what;
        std::set<Note> notes;
        int pitchChange;
        MusicalTime timeChange;
        std::set<Note> expected;
    };
    // "stops the earliest note at 0" clips the shift to -1000 for both notes. In the "keeps its
    // pitch" case both notes would become note(50, 100, 127), so the pitch change is dropped while
    // the time change still applies.
    for (const auto& c : std::vector<Case>{
             {"moves every note", pair, 2, 648, {note(1648, 500, 62), note(3648, 500, 66)}},
             {"stops the earliest note at 0", pair, 0, -5000, {note(0, 500, 60), note(2000, 500, 64)}},
             {"squeezes at the top", {note(0, 100, 126), note(200, 100, 127)}, 2, 0,
              {note(0, 100, 127), note(200, 100, 127)}},
             {"squeezes at the bottom", {note(0, 100, 1), note(200, 100, 0)}, -3, 0, {note(0, 100, 0), note(200, 100, 0)}},
             {"a note squeezed onto another keeps its pitch and moves", {note(0, 100, 126), note(0, 100, 127)}, 2, 50,
              {note(50, 100, 126), note(50, 100, 127)}},
             {"nothing to move", {}, 5, 100, {}},
         })
        EXPECT_EQ(shift_notes(c.notes, c.pitchChange, c.timeChange), c.expected) << c.what;
}

TEST(NoteTransforms, ChangeNoteEnds)
{
    const std::set<Note> notes{note(0, 200, 60), note(100, 1000, 62)};
    EXPECT_EQ(change_note_ends(notes, 300), (std::set<Note>{note(0, 500, 60), note(100, 1300, 62)}));
    // Shortening below 162 ticks leaves that note alone while the longer one shrinks.
    EXPECT_EQ(change_note_ends(notes, -39), (std::set<Note>{note(0, 200, 60), note(100, 961, 62)}));
    EXPECT_EQ(change_note_ends(notes, -38), (std::set<Note>{note(0, 162, 60), note(100, 962, 62)}));
    // The longer note would shrink to the length of the one that is too short to shrink.
    const std::set<Note> twins{note(0, 200, 60), note(0, 300, 60)};
    // 300 - 100 would make the longer twin equal to the shorter one, which cannot shrink (100
    // ticks), so neither changes.
    EXPECT_EQ(change_note_ends(twins, -100), twins);
}

TEST(NoteTransforms, ChangeNoteStarts)
{
    const std::set<Note> notes{note(100, 200, 60), note(500, 1000, 62)};
    struct Case
    {
        const char* what;
        MusicalTime change;
        std::set<Note> expected;
    };
    for (const auto& c : std::vector<Case>{
             {"later starts keep the ends", 38, {note(138, 162, 60), note(538, 962, 62)}},
             {"a note that would be too short stays", 39, {note(100, 200, 60), note(539, 961, 62)}},
             {"earlier starts", -100, {note(0, 300, 60), note(400, 1100, 62)}},
             {"nothing before 0", -101, notes},
         })
        EXPECT_EQ(change_note_starts(notes, c.change), c.expected) << c.what;
    // Both end at 300: the first would start where the second, too short to move, stays.
    const std::set<Note> sameEnds{note(0, 300, 60), note(100, 200, 60)};
    EXPECT_EQ(change_note_starts(sameEnds, 100), sameEnds);
}

TEST(NoteTransforms, ChangeVelocitiesClampsWithoutMakingTwoNotesOne)
{
    // Velocities are dyadic so sums are exact. With +0.25 the first two would both clamp to 1.0
    // and become one note, so both keep their values.
    const std::set<Note> notes{note(0, 100, 60, 0.75f), note(0, 100, 60, 0.875f), note(200, 100, 60, 0.125f)};
    // Both would end at 1: both keep their velocities while the third changes.
    EXPECT_EQ(change_velocities(notes, 0.25f),
              (std::set<Note>{note(0, 100, 60, 0.75f), note(0, 100, 60, 0.875f), note(200, 100, 60, 0.375f)}));
    // 0.875 + 0.125 lands on 1.0 without clamping, so the two stay distinct and all three change.
    EXPECT_EQ(change_velocities(notes, 0.125f),
              (std::set<Note>{note(0, 100, 60, 0.875f), note(0, 100, 60, 1.0f), note(200, 100, 60, 0.25f)}));
    // The third note clamps at 0.0 while the others shift by -0.5.
    EXPECT_EQ(change_velocities(notes, -0.5f),
              (std::set<Note>{note(0, 100, 60, 0.25f), note(0, 100, 60, 0.375f), note(200, 100, 60, 0.0f)}));
}
} // namespace
} // namespace orbelane::music::ui
