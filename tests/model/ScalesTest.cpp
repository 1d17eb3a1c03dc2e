/*
 * Tests the pitch and scale helpers: parsing note names into pitch classes, the table of scale
 * types, C major as the default, the pitch classes of a scale, chord quality, and stepping by
 * fifths. Every pitch class result is wrapped to 0 through 11.
 */
#include "model/Scales.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orbelane::music
{
namespace
{
TEST(Scales, ParsePitchClass)
{
    struct Case
    {
        std::string name;
        int pitchClass;
    };
    // H counts as B, and each sharp adds one and each flat takes one away before wrapping: E## is
    // 4 + 2 = 6, Cb is 0 - 1 wrapped to 11, Hb is 10.
    const Case cases[] = {{"C", 0},  {"B#", 0},  {"Cb", 11}, {"E##", 6}, {"H", 11}, {"B", 11}, {"A", 9},
                          {"D", 2},  {"E", 4},   {"F", 5},   {"G", 7},   {"Fbb", 3}, {"Eb", 3}, {"C####", 4},
                          {"Ab", 8}, {"Hb", 10}, {"Gbbbbbbbbbbbbbbb", 4}};
    for (const auto& c : cases)
        EXPECT_EQ(parse_pitch_class(c.name), c.pitchClass) << c.name;
}

TEST(Scales, ParsePitchClassRejectsBadNames)
{
    struct Case
    {
        std::string name;
        std::string message;
    };
    // The letter is checked first, so an empty or lowercase name fails as a letter. Any character
    // after it other than # or b fails as an accidental, including a letter after a sharp.
    const Case cases[] = {{"c", "not a note letter"}, {"", "not a note letter"},   {"I", "not a note letter"},
                          {"#", "not a note letter"}, {"C-", "not an accidental"}, {"C ", "not an accidental"},
                          {"Cx", "not an accidental"}, {"C#B", "not an accidental"}};
    for (const auto& c : cases)
    {
        try
        {
            parse_pitch_class(c.name);
            ADD_FAILURE() << c.name;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_EQ(std::string{e.what()}, c.message) << c.name;
        }
    }
}

TEST(Scales, ScaleTypesInMenuOrder)
{
    ASSERT_EQ(scale_types.size(), 9u);
    const std::vector<std::string> names{"Major",  "Minor",      "Ionian",  "Dorian", "Phrygian",
                                         "Lydian", "Mixolydian", "Aeolian", "Locrian"};
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ(scale_types[i].name, names[i]);
        int sum = 0;
        // Each type has seven semitone steps that add up to one octave of 12.
        for (auto step : scale_types[i].steps)
            sum += step;
        EXPECT_EQ(sum, 12) << names[i];
        EXPECT_EQ(scale_types[i].steps.size(), 7u);
    }
    // Index 5 is Lydian.
    EXPECT_EQ(scale_types[5].steps, (std::vector<std::uint16_t>{2, 2, 2, 1, 2, 2, 1}));
}

TEST(Scales, ScaleTypeEqualityTakesNameAndSteps)
{
    // The same steps under different names are unequal, and so is the same name with different
    // steps.
    EXPECT_NE(scale_types[0], scale_types[2]); // Major and Ionian
    EXPECT_EQ(scale_types[0].steps, scale_types[2].steps);
    EXPECT_NE(scale_types[1], scale_types[7]); // Minor and Aeolian
    EXPECT_NE((ScaleType{"Major", {2, 2, 1}}), scale_types[0]);
    EXPECT_EQ(c_major.type, fifth_up(c_major).type);
}

TEST(Scales, CMajorIsTheDefaultScale)
{
    EXPECT_EQ(c_major.root, 0);
    EXPECT_EQ(c_major.type, scale_types[0]);
    EXPECT_EQ(c_major, make_c_major());
    EXPECT_EQ(Song{}.scale, c_major);
}

TEST(Scales, NaturalNoteNames)
{
    // Empty entries mark pitch classes that have no natural note name.
    const std::string letters[] = {"C", "", "D", "", "E", "F", "", "G", "", "A", "", "B"};
    for (int pc = 0; pc < 12; ++pc)
        EXPECT_EQ(natural_note_names[pc].value_or(""), letters[pc]) << pc;
    // Going below 0 wraps to B at 11, and a pitch class between naturals, like 1, falls to the
    // natural below it.
    EXPECT_EQ(natural_pitch_class_below(0), 11);
    EXPECT_EQ(natural_pitch_class_below(5), 4);
    EXPECT_EQ(natural_pitch_class_below(2), 0);
    EXPECT_EQ(natural_pitch_class_below(1), 0);
}

TEST(Scales, ScalePitchClasses)
{
    EXPECT_EQ(scale_pitch_classes(c_major), (std::vector<int>{0, 2, 4, 5, 7, 9, 11}));
    // Phrygian on F: the classes start at the root and wrap past 11, so 10 is followed by 0.
    EXPECT_EQ(scale_pitch_classes(Scale{5, scale_types[4]}), (std::vector<int>{5, 6, 8, 10, 0, 1, 3}));
    EXPECT_EQ(scale_pitch_classes(Scale{2, scale_types[3]}), (std::vector<int>{2, 4, 5, 7, 9, 11, 0}));
    // A type without steps gives no pitch classes.
    EXPECT_TRUE(scale_pitch_classes(Scale{3, ScaleType{"none", {}}}).empty());
    EXPECT_EQ(scale_pitch_class_set(Scale{5, scale_types[4]}), (std::set<int>{0, 1, 3, 5, 6, 8, 10}));
}

TEST(Scales, ContainsAll)
{
    const auto cMajor = scale_pitch_class_set(c_major);
    // An empty second set is contained in any set, even an empty one.
    EXPECT_TRUE(contains_all({0, 4, 7}, {}));
    EXPECT_FALSE(contains_all(cMajor, {2, 6, 9}));
    EXPECT_TRUE(contains_all(cMajor, {2, 5, 9}));
    EXPECT_TRUE(contains_all({}, {}));
}

TEST(Scales, ChordQuality)
{
    struct Case
    {
        std::set<std::uint16_t> intervals;
        bool major, minor;
    };
    // 4 with 7 counts as major and 3 with 7 as minor, and {3, 4, 7} counts as both; {3, 6} and {4,
    // 8} are neither.
    const Case cases[] = {{{4, 7}, true, false},       {{3, 7}, false, true},  {{3, 4, 7}, true, true},
                          {{4, 7, 10, 14}, true, false}, {{3, 6}, false, false}, {{4, 8}, false, false},
                          {{}, false, false}};
    for (const auto& c : cases)
    {
        const Chord chord{2, c.intervals};
        EXPECT_EQ(is_major(chord), c.major) << chord;
        EXPECT_EQ(is_minor(chord), c.minor) << chord;
    }
}

TEST(Scales, StepsByFifths)
{
    // A fifth down from C lands on 5 and a fifth up on 7; the scale type stays the same.
    EXPECT_EQ(fifth_down(c_major).root, 5);
    EXPECT_EQ(fifth_up(c_major).root, 7);
    EXPECT_EQ(fifth_down(Scale{2, scale_types[1]}), (Scale{7, scale_types[1]}));
    auto scale = Scale{4, scale_types[3]};
    // Twelve fifths up return to the starting root.
    for (int i = 0; i < 12; ++i)
        scale = fifth_up(scale);
    EXPECT_EQ(scale, (Scale{4, scale_types[3]}));
}

TEST(Scales, WrapPitchClass)
{
    // Negative values wrap upwards: -13 gives 11.
    EXPECT_EQ(wrap_pitch_class(-1), 11);
    EXPECT_EQ(wrap_pitch_class(-13), 11);
    EXPECT_EQ(wrap_pitch_class(12), 0);
    EXPECT_EQ(wrap_pitch_class(25), 1);
}
} // namespace
} // namespace orbelane::music
