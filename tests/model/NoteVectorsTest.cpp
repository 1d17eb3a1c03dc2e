/*
 * Tests the note vector helpers. add_notes merges and sorts, filter_notes and remove_notes_if keep
 * order, stretch_notes_at changes the length of voicing notes that reach a given time, and
 * track_notes files an empty clip for a new track.
 */
#include "model/NoteVectors.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orbelane::music
{
namespace
{
TEST(NoteVectors, AddNotesKeepsTheVectorSortedAndKeepsDuplicates)
{
    std::vector<Note> notes{{0, 648, 60, 1.0f}, {1296, 648, 62, 1.0f}};
    // The duplicate (0, 648, 60) is kept beside the existing one.
    add_notes(notes, {{648, 648, 61, 1.0f}, {0, 648, 60, 1.0f}, {2000, 10, 1, 0.5f}});
    EXPECT_EQ(notes, (std::vector<Note>{{0, 648, 60, 1.0f},
                                        {0, 648, 60, 1.0f},
                                        {648, 648, 61, 1.0f},
                                        {1296, 648, 62, 1.0f},
                                        {2000, 10, 1, 0.5f}}));
}

TEST(NoteVectors, AddNotesSortsAVectorThatWasNotSorted)
{
    std::vector<Note> notes{{500, 1, 1, 1.0f}, {0, 1, 1, 1.0f}};
    add_notes(notes, {{250, 1, 1, 1.0f}});
    EXPECT_TRUE(std::is_sorted(notes.begin(), notes.end()));
    EXPECT_EQ(notes.size(), 3u);
}

TEST(NoteVectors, RemoveAndFilterKeepTheOrder)
{
    const std::vector<Note> notes{{0, 1, 60, 1.0f}, {1, 1, 61, 1.0f}, {2, 1, 60, 1.0f}, {3, 1, 62, 1.0f}};
    const auto isC = [](const Note& n) { return n.pitch == 60; };
    EXPECT_EQ(filter_notes(notes, isC), (std::vector<Note>{{0, 1, 60, 1.0f}, {2, 1, 60, 1.0f}}));
    auto remaining = notes;
    remove_notes_if(remaining, isC);
    EXPECT_EQ(remaining, (std::vector<Note>{{1, 1, 61, 1.0f}, {3, 1, 62, 1.0f}}));
}

TEST(NoteVectors, StretchNotesAt)
{
    struct Case
    {
        Note note;
        std::int64_t delta;
        std::int64_t expectedLength;
    };
    // At time 5184, a note is stretched only if it starts at or before 5184 and ends at or after
    // it. So 0 to 5184 and the note starting at 5184 change, while 0 to 4000 and the note starting
    // at 5185 do not; 1000 less 1296 would be negative, so that note stops at 648.
    const Case cases[] = {
        {{0, 5184, 60, 1.0f}, -1296, 3888},
        {{4184, 1000, 60, 1.0f}, -1296, 648}, // never shorter than a sixteenth
        {{0, 4000, 60, 1.0f}, -1296, 4000},   // ends before the time: untouched
        {{5184, 100, 60, 1.0f}, 1296, 1396},  // starts exactly at the time
        {{5185, 100, 60, 1.0f}, 1296, 100},
        {{0, 5184, 60, 1.0f}, 0, 5184},
    };
    for (const auto& c : cases)
    {
        ChordEntry entry{Chord{}, 10368, {c.note}};
        stretch_notes_at(c.delta, 5184, entry);
        ASSERT_EQ(entry.voicing.size(), 1u);
        EXPECT_EQ(entry.voicing[0].length, MusicalTime{c.expectedLength}) << c.note;
    }
}

TEST(NoteVectors, StretchedVoicingStaysSorted)
{
    ChordEntry entry{Chord{}, 10368, {{0, 5184, 64, 1.0f}, {0, 6000, 60, 1.0f}}};
    stretch_notes_at(-2000, 5184, entry);
    // Both notes reach past 5184 and lose 2000 each; the result is compared in sorted order.
    EXPECT_EQ(entry.voicing, (std::vector<Note>{{0, 3184, 64, 1.0f}, {0, 4000, 60, 1.0f}}));
}

TEST(NoteVectors, TrackNotesFilesAnEmptyVectorForANewTrack)
{
    Clips clips;
    EXPECT_TRUE(track_notes(clips, 7).empty());
    // Asking for a track's notes creates its entry, and the returned reference writes into that
    // clip.
    EXPECT_TRUE(clips.clipByTrack.contains(7));
    track_notes(clips, 7).push_back({0, 1, 60, 1.0f});
    EXPECT_EQ(clips.clipByTrack[7].size(), 1u);
}
} // namespace
} // namespace orbelane::music
