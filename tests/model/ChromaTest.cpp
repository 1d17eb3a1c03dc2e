/*
 * Checks chroma vectors, which are twelve pitch-class bins normalised to sum to one, and the score
 * that rates a candidate chord's chroma against a target. Chord chroma weighs each pitch class
 * equally, while note chroma weighs by length times velocity regardless of octave or position.
 * match_score gives 0.5 plus half of the candidate's dot product with the target divided by the
 * target's dot product with itself, and gives 0.9 when the target is absent or has no weight.
 */
#include "model/Chroma.h"

#include "model/ChordPalette.h"
#include "model/ChordSymbols.h"
#include "model/Scales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace orbelane::music
{
namespace
{
constexpr std::int64_t whole = ticks_per_whole_note;

Chroma chroma_of(const Chord& chord)
{
    return chroma_of_pitch_classes(chords::make_candidate(chord).pitchClasses);
}

Note note(int pitch, std::int64_t length, float velocity, std::int64_t position = 0)
{
    return Note{position, length, pitch, velocity};
}

TEST(Chroma, OfPitchClasses)
{
    const auto chroma = chroma_of_pitch_classes({0, 4, 7});
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
        EXPECT_DOUBLE_EQ(chroma[static_cast<std::size_t>(pitchClass)],
                         pitchClass == 0 || pitchClass == 4 || pitchClass == 7 ? 1.0 / 3.0 : 0.0);
}

TEST(Chroma, OfNotesWeighsLengthAndVelocityNotPositionOrOctave)
{
    struct Case
    {
        std::string what;
        std::set<Note> notes;
        std::map<int, double> bins;
    };
    // In the last case D's two half notes add up to one whole, matching A, so each bin gets 0.5.
    const Case cases[] = {
        {"same pitch class, different octave and time",
         {note(60, whole, 0.8f), note(72, whole, 0.8f, 3 * whole)},
         {{0, 1.0}}},
        {"twice as long counts twice", {note(60, 2 * whole, 1.0f), note(64, whole, 1.0f)}, {{0, 2.0 / 3.0}, {4, 1.0 / 3.0}}},
        {"velocity weighs", {note(67, whole, 0.25f), note(71, whole, 0.75f)}, {{7, 0.25}, {11, 0.75}}},
        {"held together or apart", {note(62, whole / 2, 1.0f), note(62, whole / 2, 1.0f, whole), note(69, whole, 1.0f)},
         {{2, 0.5}, {9, 0.5}}},
    };
    for (const auto& c : cases)
    {
        const auto chroma = chroma_of_notes(c.notes);
        for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
        {
            const auto bin = c.bins.find(pitchClass);
            EXPECT_NEAR(chroma[static_cast<std::size_t>(pitchClass)], bin == c.bins.end() ? 0.0 : bin->second, 1e-12)
                << c.what << ", pitch class " << pitchClass;
        }
    }
}

TEST(Chroma, NormalizeAndMatch)
{
    // normalize divides by the bin sum, 8 here; an all-zero chroma stays all zero.
    EXPECT_EQ(normalize(Chroma{2, 0, 0, 0, 6}), (Chroma{0.25, 0, 0, 0, 0.75}));
    EXPECT_EQ(normalize(Chroma{}), Chroma{});
    // The match is a dot product: 0.5 times 0.25 plus 0.5 times 0 gives 0.125.
    EXPECT_DOUBLE_EQ(chroma_match(Chroma{0.5, 0.5}, Chroma{0.25, 0, 0.75}), 0.125);
}

TEST(Chroma, ScoresAgainstTheSelectedChord)
{
    const auto target = chroma_of(Chord{0, {4, 7}});
    struct Case
    {
        Chord chord;
        double score;
    };
    // C major has 1/3 per bin, so its self-match is 3/9. Am shares C and E for 2/9, Dm shares
    // nothing and scores 0.5, and C5 gets 2/6 from its two halves.
    const Case cases[] = {
        {{0, {4, 7}}, 1.0},
        {{9, {3, 7}}, 0.5 + 0.5 * (2.0 / 9.0) / (3.0 / 9.0)},
        {{4, {3, 7}}, 0.5 + 0.5 * (2.0 / 9.0) / (3.0 / 9.0)},
        {{2, {3, 7}}, 0.5},
        {{0, {7}}, 0.5 + 0.5 * (2.0 / 6.0) / (3.0 / 9.0)},
        {{0, {4, 7, 11}}, 0.5 + 0.5 * (3.0 / 12.0) / (3.0 / 9.0)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(match_score(target, chroma_of(c.chord)), c.score, 1e-12) << c.chord;
}

TEST(Chroma, ScoresAgainstNotesToMatch)
{
    // Weights 0.45 on C, 0.1 on E and 0.45 on G.
    const auto target = chroma_of_notes({note(60, whole, 0.9f), note(64, whole, 0.2f), note(67, whole, 0.9f)});
    // The weights sum to 2.0 and the self-match is 0.415, while C5 meets the target at 0.45, so
    // leaving out the light E scores above 1.
    EXPECT_NEAR(match_score(target, chroma_of(Chord{0, {7}})), 0.5 + 0.5 * 0.45 / 0.415, 1e-6);
    EXPECT_GT(match_score(target, chroma_of(Chord{0, {7}})), 1.0);
    EXPECT_NEAR(match_score(target, chroma_of(Chord{0, {4, 7}})), 0.5 + 0.5 * (1.0 / 3.0) / 0.415, 1e-6);
}

TEST(Chroma, BestTriadOfThePaletteForNotes)
{
    // A and E each weigh 0.4 and the half-length C weighs 0.2; Am covers all three for 1/3,
    // beating C major's 0.2.
    const auto target = chroma_of_notes({note(57, whole, 1.0f), note(60, whole / 2, 1.0f), note(64, whole, 1.0f)});
    std::string best;
    double bestScore = 0.0;
    for (const auto& column : chords::palette_entries(c_major))
    {
        const auto score = match_score(target, chroma_of_pitch_classes(column.triad.pitchClasses));
        if (score > bestScore)
        {
            bestScore = score;
            best = pitch_name_chord_head(column.triad.chord, c_major) + chord_suffix(column.triad.chord);
        }
    }
    EXPECT_EQ(best, "Am");
}

TEST(Chroma, WithoutATargetOrWithoutWeightEveryChordScoresPointNine)
{
    const auto chord = chroma_of(Chord{7, {4, 7, 10}});
    // Each target is either absent or has no weight: no notes, zero velocity, zero length, or
    // all-zero bins.
    const std::optional<Chroma> targets[] = {
        std::nullopt,
        chroma_of_notes({}),
        chroma_of_notes({note(60, whole, 0.0f), note(64, whole, 0.0f)}),
        chroma_of_notes({note(60, 0, 1.0f)}),
        Chroma{},
    };
    for (const auto& target : targets)
    {
        const auto score = match_score(target, chord);
        EXPECT_FALSE(std::isnan(score));
        EXPECT_DOUBLE_EQ(score, 0.9);
    }
    for (const auto bin : chroma_of_notes({}))
        EXPECT_EQ(bin, 0.0);
}
} // namespace
} // namespace orbelane::music
