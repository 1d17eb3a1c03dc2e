/*
 * Tests the note filters and the song queries answered through ask. The tests cover the boundaries
 * of each filter, how notes_in_region turns clip-relative positions into song positions, which
 * notes a section or chord entry hides past its end, and the point and insertion queries.
 * ReferenceNotes states the collection rule the slow way, walking every section and entry and
 * applying the combined filters. RandomSong builds nested songs from a seed, so the final test
 * compares the query with that rule over 6000 regions on four tracks each.
 */
#include "SongBuilders.h"

#include "model/NoteFilters.h"
#include "model/NoteQueries.h"
#include "model/NoteVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace orbelane::music
{
namespace
{
using testing::branch;
using testing::entry;
using testing::leaf;
using testing::note;
using testing::song_of;
using testing::ask;

std::vector<Note> notes_between(const Song& song, TrackHandle track, MusicalTime start, MusicalTime end)
{
    // Pitches 0 to 127, so only time and track narrow the result.
    return ask<std::vector<Note>>(song, notes_in_region{track, start, end, 0, 127});
}

TEST(NoteFilters, IntersectingTimeRangeCountsOverlapsAndZeroLengthNotesAtTheEnds)
{
    const notes::intersecting_time_range range{100, 200};
    struct Case
    {
        Note note;
        bool expected;
    };
    // For the range 100 to 200, a note with length matches only if it starts before 200 and ends
    // after 100, so one ending at 100 or starting at 200 misses, while a zero-length note counts
    // anywhere from 100 to 200 inclusive.
    for (const auto& [n, expected] : std::vector<Case>{{note(50, 50), false},
                                                       {note(200, 10), false},
                                                       {note(200, 0), true},
                                                       {note(100, 0), true},
                                                       {note(99, 0), false},
                                                       {note(150, 500), true},
                                                       {note(0, 1000), true},
                                                       {note(199, 1), true}})
        EXPECT_EQ(range(n), expected) << n;
}

TEST(NoteFilters, WindowsAreHalfOpenAndIntersectingIsClosed)
{
    // starting_in and ending_in exclude their end (1296) and starting_before excludes 10, while
    // intersecting{648} counts both a note ending at 648 and one starting there;
    // within_pitch_range includes both bounds.
    EXPECT_TRUE((notes::starting_in{0, 1296}(note(0, 10))));
    EXPECT_FALSE((notes::starting_in{0, 1296}(note(1296, 10))));
    EXPECT_TRUE((notes::ending_in{0, 1296}(note(0, 1295))));
    EXPECT_FALSE((notes::ending_in{0, 1296}(note(0, 1296))));
    EXPECT_TRUE((notes::starting_before{10}(note(9, 100))));
    EXPECT_FALSE((notes::starting_before{10}(note(10, 100))));
    EXPECT_TRUE((notes::intersecting{648}(note(0, 648))));
    EXPECT_TRUE((notes::intersecting{648}(note(648, 10))));
    EXPECT_FALSE((notes::intersecting{648}(note(649, 10))));
    EXPECT_TRUE((notes::within_pitch_range{60, 62}(note(0, 1, 60))));
    EXPECT_TRUE((notes::within_pitch_range{60, 62}(note(0, 1, 62))));
    EXPECT_FALSE((notes::within_pitch_range{60, 62}(note(0, 1, 63))));
}

TEST(NoteFilters, FirstEqualToRemovesOneOfTwoEqualNotes)
{
    const auto twice = note(0, 100, 60, 0.5f);
    std::vector<Note> notes{note(0, 100, 60, 0.25f), twice, twice, note(10, 1)};
    // Only the first of the two equal notes goes; the note that differs only in velocity is not
    // equal and stays.
    remove_notes_if(notes, notes::first_equal_to{twice});
    EXPECT_EQ(notes, (std::vector<Note>{note(0, 100, 60, 0.25f), twice, note(10, 1)}));
}

TEST(NoteFilters, SatisfyingAllStopsAtTheFirstFilterThatFails)
{
    int laterCalls = 0;
    const notes::satisfying_all all{{notes::within_pitch_range{0, 10}, [&](const Note&) {
                                         ++laterCalls;
                                         return true;
                                     }}};
    // Pitch 60 fails the first filter, so the counting lambda is never reached; an empty list
    // accepts any note.
    EXPECT_FALSE(all(note(0, 1, 60)));
    EXPECT_EQ(laterCalls, 0);
    EXPECT_TRUE(all(note(0, 1, 5)));
    EXPECT_EQ(laterCalls, 1);
    EXPECT_TRUE(notes::satisfying_all{}(note(0, 1)));
}

TEST(NotesInRegion, ReturnsALongNoteBeforeShortOnesAndPositionsAreAbsolute)
{
    // Two leaves of 41472; track 7's notes live in the second, at clip positions 0 and 100.
    const auto song = song_of({leaf(41472), leaf(41472, {}, {{7, {note(0, 20000), note(100, 100)}}})});
    // The window 51472 to 61472 meets only the long note, which runs from 41472 to 61472, and that
    // note comes back at its song position.
    EXPECT_EQ(notes_between(song, 7, 41472 + 10000, 41472 + 20000), (std::vector<Note>{note(41472, 20000)}));
    EXPECT_EQ(notes_between(song, 7, 0, 100000), (std::vector<Note>{note(41472, 20000), note(41572, 100)}));
}

TEST(NotesInRegion, ReturnsANoteOfAnEarlierSectionThatReachesIntoTheRegion)
{
    // The note starts inside the first leaf (10000 < 10368) and runs to 40000, past both later
    // leaves.
    const auto song = song_of({leaf(10368, {}, {{7, {note(10000, 30000)}}}), leaf(10368), leaf(10368)});
    EXPECT_EQ(notes_between(song, 7, 30000, 30100), (std::vector<Note>{note(10000, 30000)}));
    // A note ending exactly at 40000 does not intersect a region starting there.
    EXPECT_TRUE(notes_between(song, 7, 40000, 40100).empty());
}

TEST(NotesInRegion, HidesNotesPastTheirSectionsOrEntrysEnd)
{
    // Track 7: a note exactly at the leaf's end. Track 8: in a subsection, past its parent's end.
    // Chord track: a voicing note at the entry's end, and one past the leaf's end.
    const auto song = song_of({leaf(41472, {entry(10368, {note(0, 10), note(10368, 10)}), entry(41472, {note(31104, 5)})},
                                    {{7, {note(0, 10), note(41472, 10)}}}),
                               branch(10368, {leaf(20736, {}, {{8, {note(10367, 10), note(10368, 10)}}})})});
    // The leaf is 41472 long but its entries add up to 51840, and the subsection (20736) is longer
    // than its branch (10368); notes starting at or past a visible end are dropped and one
    // starting just before it (10367) is kept, leaving one note per track.
    for (const TrackHandle track : {TrackHandle{7}, TrackHandle{8}, TrackHandle{}})
    {
        // An empty handle stands for the chord track.
        SCOPED_TRACE(track ? std::to_string(*track) : "chords");
        const auto all = ask<std::vector<Note>>(song, all_notes_in_track{track});
        EXPECT_EQ(all.size(), 1u);
        EXPECT_EQ(notes_between(song, track, 0, 1000000), all);
    }
    // Section and entry queries answer in the section's or entry's own time, so 10367 is not
    // shifted by the first leaf's 41472.
    EXPECT_EQ(ask<std::vector<Note>>(song, all_notes_in_section{{1}, 8}), (std::vector<Note>{note(10367, 10)}));
    EXPECT_EQ(ask<std::vector<Note>>(song, chord_notes_of_entry{{0, 0}}), (std::vector<Note>{note(0, 10)}));
}

TEST(NotesInRegion, PlacesVoicingsAtTheirEntrysStart)
{
    const auto song = song_of({leaf(10368), leaf(41472, {entry(10368), entry(10368, {note(0, 100, 64), note(50, 100, 60)})})});
    // The second entry starts 10368 into a leaf that itself starts at 10368, so voicing positions
    // 0 and 50 become 20736 and 20786.
    EXPECT_EQ(notes_between(song, {}, 0, 100000), (std::vector<Note>{note(20736, 100, 64), note(20786, 100, 60)}));
    EXPECT_EQ(ask<std::vector<Note>>(song, chord_notes_of_entry{{1, 1}}),
              (std::vector<Note>{note(0, 100, 64), note(50, 100, 60)}));
    EXPECT_EQ(ask<std::vector<Note>>(song, all_notes_in_section{{1}, {}}),
              (std::vector<Note>{note(10368, 100, 64), note(10418, 100, 60)}));
}

TEST(NotesAtPoint, HitsTheNoteOfThePitchWithinTheTolerance)
{
    const auto song = song_of({leaf(41472, {}, {{7, {note(4950, 10, 60), note(4950, 10, 61), note(5200, 10, 60)}}})});
    // From 5000, the note at 4950 of the asked pitch is hit and the one at 5200 is not; no note of
    // pitch 62 exists.
    EXPECT_EQ(ask<std::vector<Note>>(song, notes_at_point{5000, 60, 7, 100}), (std::vector<Note>{note(4950, 10, 60)}));
    EXPECT_EQ(ask<std::vector<Note>>(song, notes_at_point{5000, 61, 7, 100}), (std::vector<Note>{note(4950, 10, 61)}));
    EXPECT_TRUE(ask<std::vector<Note>>(song, notes_at_point{5000, 62, 7, 100}).empty());
}

TEST(CanInsertNotes, NeedsALeafAndOnTheChordTrackAnEntry)
{
    const auto song = song_of({leaf(41472, {entry(10368)}), branch(41472, {leaf(10368)})});
    struct Case
    {
        TrackHandle track;
        MusicalTime position;
        bool expected;
    };
    // The chord track accepts only positions inside its one entry (0 to 10367); other tracks need
    // a leaf, which 41472, where the branch's leaf begins, has but 51840 (inside the branch past
    // that leaf), 82944 (the song's end) and -1 do not.
    for (const auto& [track, position, expected] : std::vector<Case>{{{}, 0, true},
                                                                     {{}, 10367, true},
                                                                     {{}, 10368, false},
                                                                     {7, 10368, true},
                                                                     {7, 41471, true},
                                                                     {7, 41472, true},
                                                                     {7, 41472 + 10368, false},
                                                                     {{}, 41472 + 10368, false},
                                                                     {7, 82944, false},
                                                                     {7, -1, false}})
        EXPECT_EQ(ask<bool>(song, can_insert_notes{track, position}), expected)
            << (track ? "track" : "chords") << " at " << position;
}

// The notes of one track exactly as the collection rule states it: every section walked,
// every note tested by the combined filters. The queries must answer the same while
// skipping what cannot match.
class ReferenceNotes
{
public:
    // An empty track handle means the chord track; low and high are inclusive pitches.
    ReferenceNotes(TrackHandle track, MusicalTime start, MusicalTime end, int low, int high)
        : track(track), start(start), end(end), low(low), high(high)
    {
    }

    // Shifts the region into each sibling's own time by the running offset and cuts visibility at
    // the sibling's length or at what is left of the parent's limit, whichever is smaller, then
    // shifts positions back. A 10368 branch holding a 20736 leaf lets that leaf show only notes
    // starting before 10368.
    std::vector<Note> fromList(const std::vector<Section>& sections, MusicalTime a, MusicalTime b,
                               MusicalTime limit) const
    {
        std::vector<Note> collected;
        MusicalTime offset;
        for (const auto& section : sections)
        {
            for (auto n : fromSection(section, a - offset, b - offset, std::min(section.length, limit - offset)))
            {
                n.position += offset;
                collected.push_back(n);
            }
            offset += section.length;
        }
        return collected;
    }

    std::vector<Note> all(const Song& song) const
    {
        // The song's total length is the outermost limit, so notes starting past the last section
        // are hidden.
        MusicalTime length;
        for (const auto& section : song.sections)
            length += section.length;
        return fromList(song.sections, start, end, length);
    }

private:
    std::vector<Note> fromSection(const Section& section, MusicalTime a, MusicalTime b, MusicalTime visible) const
    {
        // A branch recurses with its own visible length as the limit for its subsections.
        if (const auto* subsections = std::get_if<std::vector<Section>>(&section.children))
            return fromList(*subsections, a, b, visible);
        const auto& clips = std::get<Clips>(section.children);
        if (track)
        {
            // A track with no clip in this leaf, such as 9 in the random test, contributes
            // nothing.
            const auto found = clips.clipByTrack.find(*track);
            return found == clips.clipByTrack.end() ? std::vector<Note>{} : select(found->second, a, b, visible);
        }
        std::vector<Note> collected;
        MusicalTime offset;
        // Chord entries follow one another in the leaf; each voicing is entry-relative and visible
        // up to its entry's end or the leaf's visible end, whichever comes first.
        for (const auto& chord : clips.chords)
        {
            for (auto n : select(chord.voicing, a - offset, b - offset, std::min(chord.length, visible - offset)))
            {
                n.position += offset;
                collected.push_back(n);
            }
            offset += chord.length;
        }
        return collected;
    }

    std::vector<Note> select(const std::vector<Note>& notes, MusicalTime a, MusicalTime b, MusicalTime bound) const
    {
        // A match needs its pitch in range, a start before the visible end, and an overlap with
        // the region by intersecting_time_range's rule.
        return filter_notes(notes, notes::satisfying_all{{notes::within_pitch_range{low, high},
                                                          notes::starting_before{bound},
                                                          notes::intersecting_time_range{a, b}}});
    }

    TrackHandle track;
    MusicalTime start;
    MusicalTime end;
    int low;
    int high;
};

class RandomSong
{
public:
    // The seed fixes the generator, so a failing seed reported by the test can be replayed.
    explicit RandomSong(unsigned seed) : random(seed) {}

    Song make()
    {
        std::vector<Section> sections;
        for (int count = pick(1, 6); count > 0; --count)
            sections.push_back(section(0));
        return song_of(std::move(sections));
    }

    // Uniform over low to high, both inclusive.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

private:
    Section section(int depth)
    {
        // Length is 0 to 4 blocks of 2592, plus half the time a remainder of 1 to 2591, so
        // zero-length sections and lengths off the 2592 grid both occur.
        const MusicalTime length = pick(0, 4) * 2592 + pick(0, 1) * pick(1, 2591);
        // One section in four below depth 3 becomes a branch of 0 to 4 subsections, possibly
        // empty.
        if (depth < 3 && pick(0, 3) == 0)
        {
            std::vector<Section> subsections;
            for (int count = pick(0, 4); count > 0; --count)
                subsections.push_back(section(depth + 1));
            return branch(length, std::move(subsections));
        }
        std::vector<ChordEntry> chords;
        for (int count = pick(0, 4); count > 0; --count)
            chords.push_back(entry(pick(1, 4) * 1296, notes()));
        // Only tracks 7 and 8 get clips, so track 9 is always absent.
        return leaf(length, std::move(chords), {{7, notes()}, {8, notes()}});
    }

    std::vector<Note> notes()
    {
        std::vector<Note> made;
        for (int count = pick(0, 12); count > 0; --count)
        {
            // Mostly short notes, some long ones that reach over later sections, some of length 0.
            const int kind = pick(0, 9);
            // One note in ten has length 0 and one in ten is 10000 to 60000 long; positions up to
            // 12000 often start past a short section's end.
            const MusicalTime length = kind == 0 ? 0 : kind == 1 ? pick(10000, 60000) : pick(1, 1296);
            made.push_back(note(pick(0, 12000), length, pick(55, 65), 0.5f));
        }
        // Sorted into Note order, the order add_notes keeps clips in.
        std::sort(made.begin(), made.end());
        return made;
    }

    std::mt19937 random;
};

TEST(NotesInRegion, AnswersAsTheCollectionRuleOnRandomSongs)
{
    for (unsigned seed = 1; seed <= 300; ++seed)
    {
        RandomSong random{seed};
        const auto song = random.make();
        for (int question = 0; question < 20; ++question)
        {
            // Regions may start before 0 or past the song's end.
            const MusicalTime start = random.pick(-2000, 80000);
            // Half the time the end equals the start, giving a zero-width region.
            const MusicalTime end = start + random.pick(0, 1) * random.pick(0, 30000);
            const int low = random.pick(50, 62);
            const int high = random.pick(low, 70);
            // Track 9 never has a clip, and the empty handle is the chord track.
            for (const TrackHandle track : {TrackHandle{7}, TrackHandle{8}, TrackHandle{9}, TrackHandle{}})
                ASSERT_EQ(ask<std::vector<Note>>(song, notes_in_region{track, start, end, low, high}),
                          ReferenceNotes(track, start, end, low, high).all(song))
                    << "seed " << seed << ", region " << start << " to " << end;
        }
    }
}
} // namespace
} // namespace orbelane::music
