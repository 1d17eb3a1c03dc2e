/*
 * Checks palette_target, which builds the chroma tiles are scored against from the relations mode,
 * the selected chord and the notes to match. It also checks match_score, which turns a chord's
 * pitch classes and that target into a tile size. Mode 0 targets the selected chord and mode 1 the
 * weighted notes, while the parameterised cases list inputs that must give no target.
 */
#include "views/palette/PaletteTarget.h"

#include "model/ChordPalette.h"
#include "model/Scales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace orbelane::music::ui
{
namespace
{
const Chord c_triad{0, {4, 7}};
const Chord a_minor{9, {3, 7}};
const Chord d_minor{2, {3, 7}};
// The whole-note length in ticks, used for note starts and lengths below.
constexpr int whole = static_cast<int>(ticks_per_whole_note);

double score_of(const Chord& chord, const std::optional<Chroma>& target)
{
    // Scores a chord by the pitch classes of its palette candidate.
    return match_score(target, chroma_of_pitch_classes(chords::make_candidate(chord).pitchClasses));
}

NoteSelection notes(std::set<Note> chosen)
{
    return NoteSelection{std::move(chosen), TrackHandle{1u}};
}

TEST(PaletteTarget, SelectedChordSizesTilesByShare)
{
    const auto target = palette_target(0, c_triad, std::nullopt);
    ASSERT_TRUE(target);
    EXPECT_DOUBLE_EQ(score_of(c_triad, target), 1.0);
    // A minor shares two of three pitch classes, giving 0.5 + 0.5 * 2/3. D minor shares none,
    // giving 0.5.
    EXPECT_NEAR(score_of(a_minor, target), 0.5 + 0.5 * 2.0 / 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(score_of(d_minor, target), 0.5);
}

TEST(PaletteTarget, NotesToMatchWeighLengthAndVelocity)
{
    // Two whole notes on C, half a note on E at full velocity: C dominates.
    const auto target = palette_target(1, c_triad, notes({{0, whole, 60, 1.0f}, {whole, whole, 48, 1.0f},
                                                          {0, whole / 2, 64, 1.0f}}));
    ASSERT_TRUE(target);
    // C holds two of the 2.5 whole notes, 0.8, and E half a note, 0.2; pitches 60 and 48 fold into
    // one pitch class.
    EXPECT_NEAR((*target)[0], 0.8, 1e-12);
    EXPECT_NEAR((*target)[4], 0.2, 1e-12);
    EXPECT_GT(score_of(Chord{0, {7}}, target), score_of(Chord{4, {3, 7}}, target));
}

struct NoTargetCase
{
    const char* name;
    int mode;
    std::optional<Chord> selected;
    std::optional<NoteSelection> toMatch;
};

class PaletteWithoutTarget : public ::testing::TestWithParam<NoTargetCase>
{
};

// Every tile then sits at the no-target size, never at a NaN size.
TEST_P(PaletteWithoutTarget, EveryTileAtTheRestingSize)
{
    const auto& param = GetParam();
    // Mode 0 ignores notes when no chord is chosen, and mode 1 needs notes with nonzero length and
    // velocity. Mode 2 and an unknown mode give no target.
    const auto target = palette_target(param.mode, param.selected, param.toMatch);
    EXPECT_FALSE(target);
    // With no target, every chord scores the resting 0.9.
    for (const auto& chord : {c_triad, a_minor, d_minor})
        EXPECT_DOUBLE_EQ(score_of(chord, target), 0.9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaletteWithoutTarget,
    ::testing::Values(NoTargetCase{"relationsWithoutSelectedChord", 0, std::nullopt, notes({{0, whole, 60, 1.0f}})},
                      NoTargetCase{"matchNotesWithoutNotes", 1, c_triad, std::nullopt},
                      NoTargetCase{"matchingDisabled", 2, c_triad, notes({{0, whole, 60, 1.0f}})},
                      NoTargetCase{"unknownMode", 7, c_triad, notes({{0, whole, 60, 1.0f}})},
                      NoTargetCase{"emptyNoteSelection", 1, c_triad, notes({})},
                      NoTargetCase{"silentNotes", 1, c_triad, notes({{0, whole, 60, 0.0f}, {0, whole, 64, 0.0f}})},
                      NoTargetCase{"notesWithoutLength", 1, c_triad, notes({{0, 0, 60, 1.0f}})}),
    [](const auto& info) { return std::string{info.param.name}; });
} // namespace
} // namespace orbelane::music::ui
