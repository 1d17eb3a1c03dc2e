/*
 * Tests the pitch-row helpers of the piano roll. Scale and chord tables are indexed by pitch class
 * 0 to 11 and mark each present class with its semitone offset from the root. rows_in_range turns
 * a table into the concrete pitches between two bounds. span_at finds the chord span covering a
 * time, chord_spans builds spans from chord query results, and root_bar_pitches picks the pitches
 * that get a root bar.
 */
#include "views/pianoroll/PitchRows.h"

#include "model/Scales.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbelane::music::ui::pianoroll
{
namespace
{
TEST(PitchRows, ScaleTableHoldsEveryDegreeWithItsOffset)
{
    // Each present class is the root plus the running sum of the scale's steps, mod 12: 9, 11,
    // 12→0, 2, 4, 5, 7. The offsets are those running sums themselves.
    const auto table = scale_pitch_class_table(Scale{9, scale_types[1]}); // A minor
    const std::vector<int> present{9, 11, 0, 2, 4, 5, 7};
    const std::vector<int> offsets{0, 2, 3, 5, 7, 8, 10};
    for (std::size_t degree = 0; degree < present.size(); ++degree)
        EXPECT_EQ(table[static_cast<std::size_t>(present[degree])], (PitchClassEntry{offsets[degree], true}));
    for (const int absent : {1, 3, 6, 8, 10})
        EXPECT_FALSE(table[static_cast<std::size_t>(absent)].present);
}

TEST(PitchRows, ChordTableKeepsTheLargerIntervalOfAPitchClass)
{
    // D with a major third, a fifth and a major ninth, which shares E's pitch class with no
    // other tone, and an octave, which shares the root's.
    const auto table = chord_pitch_class_table(Chord{2, {4, 7, 12, 14}});
    // The root's class holds 12, not 0: the octave and the root share class 2, and the table keeps
    // the larger interval.
    EXPECT_EQ(table[2], (PitchClassEntry{12, true}));
    EXPECT_EQ(table[6], (PitchClassEntry{4, true}));
    EXPECT_EQ(table[9], (PitchClassEntry{7, true}));
    // 2 + 14 = 16, which is class 4. The ninth is the only tone there, so it keeps 14.
    EXPECT_EQ(table[4], (PitchClassEntry{14, true}));
    EXPECT_FALSE(table[0].present);
}

TEST(PitchRows, RowsInRange)
{
    const auto table = chord_pitch_class_table(Chord{0, {4, 7}});
    // Both bounds are inclusive here: 72 is returned, and (0, 0) yields pitch 0. Each row pairs a
    // pitch with its offset from C.
    EXPECT_EQ(rows_in_range(table, 58, 72),
              (std::vector<PitchRow>{{60, 0}, {64, 4}, {67, 7}, {72, 0}}));
    // Pitches 61 to 63 hold no C, E or G, so the result is empty rather than an error.
    EXPECT_EQ(rows_in_range(table, 61, 63), std::vector<PitchRow>{});
    EXPECT_EQ(rows_in_range(table, 0, 0), (std::vector<PitchRow>{{0, 0}}));
}

TEST(PitchRows, SpanAtATime)
{
    // Spans are half-open [start, end), and the third field lists the chord's pitch classes. The
    // gap from 2000 to 3000 belongs to no span.
    const std::vector<ChordSpan> spans{{0, 1000, {0}}, {1000, 2000, {2}}, {3000, 4000, {4}}};
    struct Case
    {
        MusicalTime time;
        const ChordSpan* span;
    };
    // An end time belongs to no span; the following span covers it only if it starts there. Times
    // before the first span also give null.
    for (const auto& c : std::vector<Case>{
             {0, &spans[0]},
             {999, &spans[0]},
             {1000, &spans[1]},
             {2000, nullptr}, // in the gap
             {3999, &spans[2]},
             {4000, nullptr},
             {-1, nullptr},
         })
        EXPECT_EQ(span_at(spans, c.time), c.span) << c.time;
    // An empty span list gives null for any time.
    EXPECT_EQ(span_at({}, 0), nullptr);
}

TEST(PitchRows, ChordSpansFromTheQuery)
{
    const std::vector<ChordQueryResultEntry> chords{{100, 900, Chord{9, {3, 7}}, {}}};
    // The span runs from the entry's position 100 to position plus length (100 + 900 = 1000). Its
    // classes are the root followed by root plus each interval, mod 12: 9, 12→0, 16→4.
    EXPECT_EQ(chord_spans(chords), (std::vector<ChordSpan>{{100, 1000, {9, 0, 4}}}));
}

TEST(PitchRows, RootBarsSkipTheLowestVisiblePitch)
{
    struct Case
    {
        int root;
        int lowest;
        int highest;
        std::vector<int> pitches;
    };
    // Bars go on each pitch of the root's class that lies above the lowest visible pitch. In the
    // first case 48 is a C and is skipped. With root 11 and a range of 0 to 10 there is no such
    // pitch, so the list is empty.
    for (const auto& c : std::vector<Case>{
             {0, 48, 75, {60, 72}},  // the root on the lowest pitch gets no bar
             {0, 47, 75, {48, 60, 72}},
             {7, 50, 80, {55, 67, 79}},
             {11, 0, 10, {}},
             {2, 0, 127, {2, 14, 26, 38, 50, 62, 74, 86, 98, 110, 122}},
         })
        EXPECT_EQ(root_bar_pitches(c.root, c.lowest, c.highest), c.pitches) << c.root << " " << c.lowest;
}
} // namespace
} // namespace orbelane::music::ui::pianoroll
