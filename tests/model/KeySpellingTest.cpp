/*
 * Checks how keys are spelled. spell_scale picks sharps or flats for a scale, names each degree,
 * and fills a name for all twelve pitch classes; the tests compare this with a spelling rebuilt
 * here letter by letter. Named keys pin down exact spellings, including scales built inline from
 * step lists. spell_scale_with exposes the counters behind the choice: signs, letter clashes, used
 * letters and the double and triple flags. Scales that one letter per degree cannot spell are
 * checked against note-by-note naming, and the last tests cover the display helpers that put sign
 * symbols in place of '#' and 'b'.
 */
#include "model/KeySpelling.h"

#include "model/Scales.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace orbelane::music
{
namespace
{
const std::string flat_sign = "\xe2\x99\xad";
const std::string sharp_sign = "\xe2\x99\xaf";

const ScaleType& mode(const std::string& name)
{
    // Returns the first table entry whose name matches exactly; the found iterator is dereferenced
    // directly, so the name must be one of scale_types' names.
    return *std::find_if(scale_types.begin(), scale_types.end(), [&](const ScaleType& type) { return type.name == name; });
}

Scale scale(const std::string& root, const std::string& modeName)
{
    // Builds a key from a root written as text, such as "Bb", and a mode looked up by name.
    return Scale{parse_pitch_class(root), mode(modeName)};
}

std::vector<std::string> names_of(const PitchClassNames& names)
{
    // Copies the names into a vector so EXPECT_EQ can compare them with the expected lists.
    return {names.begin(), names.end()};
}

int count_of(const std::string& text, char sign)
{
    // Counts one sign character; 'b' never matches the capital letter B, so "B" counts zero flats.
    return static_cast<int>(std::count(text.begin(), text.end(), sign));
}

const std::string letters = "CDEFGAB";
// Pitch class of each natural letter, in the same order as letters: index 3 is F at 5.
const int letter_pitch_classes[] = {0, 2, 4, 5, 7, 9, 11};

// Letter by letter: the root takes the natural letter at or below it (sharps) or at or
// above it (flats), each next degree the next letter, and each degree as many signs as lie
// between its letter and its pitch class.
std::vector<std::string> one_sign_kind_spelling(const Scale& key, Accidental preference, int& signs)
{
    const bool sharps = preference == Accidental::sharp;
    // A root without a natural name moves to the natural below it for sharps and above it for
    // flats, so pitch class 1 becomes C (0) or D (2), and the root degree then reads C# or Db.
    const auto root = natural_note_names[static_cast<std::size_t>(key.root)]
                          ? key.root
                          : wrap_pitch_class(key.root + (sharps ? -1 : 1));
    // Index of the root's letter in letters, read from the first character of its natural name.
    const auto rootLetter = letters.find(natural_note_names[static_cast<std::size_t>(root)]->front());
    std::vector<std::string> names;
    const auto degrees = scale_pitch_classes(key);
    for (std::size_t i = 0; i < degrees.size(); ++i)
    {
        // Letters wrap after B, so a key on A uses A B C D E F G in turn.
        const auto letter = (rootLetter + i) % 7;
        // Semitones from the letter up to the degree (sharps) or down to it (flats), wrapped as a
        // pitch class: F major's fourth degree, pitch class 10, on letter B (11), takes 11 sharps
        // but only one flat.
        const auto distance = wrap_pitch_class(sharps ? degrees[i] - letter_pitch_classes[letter]
                                                      : letter_pitch_classes[letter] - degrees[i]);
        // Adds to the caller's running total, which the caller starts at 5 for the tones outside
        // the scale.
        signs += distance;
        names.push_back(letters[letter] + std::string(static_cast<std::size_t>(distance), sharps ? '#' : 'b'));
    }
    return names;
}

// Every key of the mode table: flats only when they take fewer signs than sharps, the five
// pitch classes outside the scale counted with one sign each.
TEST(KeySpelling, EveryKeyOfEveryMode)
{
    for (const auto& type : scale_types)
        for (int root = 0; root < 12; ++root)
        {
            const Scale key{root, type};
            SCOPED_TRACE(type.name + " on pitch class " + std::to_string(root));
            int flatSigns = 5;
            int sharpSigns = 5;
            const auto withFlats = one_sign_kind_spelling(key, Accidental::flat, flatSigns);
            const auto withSharps = one_sign_kind_spelling(key, Accidental::sharp, sharpSigns);
            // Ties go to sharps: C major costs 5 either way and is expected with sharp names,
            // while C# major costs 7 + 5 with sharps but 5 + 5 with flats and so reads Db.
            const bool flats = flatSigns < sharpSigns;
            // The sign that must not appear in any of the key's twelve names.
            const char otherSign = flats ? '#' : 'b';

            const auto naming = spell_scale(key);
            EXPECT_EQ(naming.degreeNames, flats ? withFlats : withSharps);

            const auto degrees = scale_pitch_classes(key);
            std::set<char> usedLetters;
            for (std::size_t i = 0; i < degrees.size(); ++i)
            {
                const auto& name = naming.degreeNames[i];
                usedLetters.insert(name.front());
                // Each degree's name must read back as its own pitch class.
                EXPECT_EQ(parse_pitch_class(name), degrees[i]) << name;
                // The degree's name must also be the name filed for its pitch class.
                EXPECT_EQ(naming.names[static_cast<std::size_t>(degrees[i])], name);
                // Every key of the table reads with single signs.
                EXPECT_LE(name.size(), 2u) << name;
            }
            // Seven distinct first letters means each letter is used once, which also requires
            // every mode of the table to have seven degrees.
            EXPECT_EQ(usedLetters.size(), 7u);

            for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
            {
                const auto& name = naming.names[static_cast<std::size_t>(pitchClass)];
                EXPECT_EQ(parse_pitch_class(name), pitchClass) << name;
                EXPECT_LE(name.size(), 2u) << name;
                // One kind of sign across all twelve names of the key, not only across its
                // degrees.
                EXPECT_EQ(count_of(name, otherSign), 0) << name;
            }
        }
}

TEST(KeySpelling, NamedKeys)
{
    struct Case
    {
        Scale key;
        std::vector<std::string> degrees;
        std::vector<std::string> names;
    };
    const std::vector<std::string> sharpNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const std::vector<std::string> flatNames{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    // Each case gives the degree names and then the twelve pitch-class names; a degree spelled E#,
    // B# or Cb takes the place of the default name at its pitch class, as F# major files E# at 5.
    const Case cases[] = {
        {scale("C", "Major"), {"C", "D", "E", "F", "G", "A", "B"}, sharpNames},
        {scale("F", "Major"), {"F", "G", "A", "Bb", "C", "D", "E"}, flatNames},
        {scale("Bb", "Major"), {"Bb", "C", "D", "Eb", "F", "G", "A"}, flatNames},
        {scale("F#", "Major"),
         {"F#", "G#", "A#", "B", "C#", "D#", "E#"},
         {"C", "C#", "D", "D#", "E", "E#", "F#", "G", "G#", "A", "A#", "B"}},
        {scale("C#", "Major"), {"Db", "Eb", "F", "Gb", "Ab", "Bb", "C"}, flatNames},
        // Keys of the mode table never need B#, Cb or Fb; a scale from a file can.
        {Scale{1, ScaleType{"Harmonic minor", {2, 1, 2, 2, 1, 3, 1}}},
         {"C#", "D#", "E", "F#", "G#", "A", "B#"},
         {"B#", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}},
        {Scale{10, ScaleType{"Neapolitan major", {1, 2, 2, 2, 2, 2, 1}}},
         {"Bb", "Cb", "Db", "Eb", "F", "G", "A"},
         {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "Cb"}},
        {Scale{3, ScaleType{"Neapolitan major", {1, 2, 2, 2, 2, 2, 1}}},
         {"Eb", "Fb", "Gb", "Ab", "Bb", "C", "D"},
         {"C", "Db", "D", "Eb", "Fb", "F", "Gb", "G", "Ab", "A", "Bb", "B"}},
        {scale("A", "Minor"), {"A", "B", "C", "D", "E", "F", "G"}, sharpNames},
        {scale("A", "Aeolian"), {"A", "B", "C", "D", "E", "F", "G"}, sharpNames},
        {scale("D", "Minor"), {"D", "E", "F", "G", "A", "Bb", "C"}, flatNames},
        {scale("Eb", "Dorian"), {"Eb", "F", "Gb", "Ab", "Bb", "C", "Db"}, flatNames},
        {scale("F", "Phrygian"), {"F", "Gb", "Ab", "Bb", "C", "Db", "Eb"}, flatNames},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key.type.name + " on pitch class " + std::to_string(c.key.root));
        EXPECT_EQ(scale_degree_names(c.key), c.degrees);
        EXPECT_EQ(names_of(pitch_class_names(c.key)), c.names);
    }
}

TEST(KeySpelling, WrongPreferenceLosesByFar)
{
    // With sharps forced on F major, the fourth degree Bb lands on letter B eleven semitones up,
    // far past a triple sign.
    const auto withSharps = spell_scale_with(scale("F", "Major"), Accidental::sharp, true);
    EXPECT_EQ(withSharps.degreeNames[3], "B" + std::string(11, '#'));
    EXPECT_TRUE(withSharps.usesTripleAccidentals);

    const auto withFlats = spell_scale_with(scale("F", "Major"), Accidental::flat, true);
    // Bb, and Db, Eb, Gb and Ab outside the scale.
    EXPECT_EQ(withFlats.accidentals, 1 + 4);
    EXPECT_FALSE(withFlats.usesDoubleAccidentals);
}

TEST(KeySpelling, CountersOfCMajor)
{
    for (const auto preference : {Accidental::sharp, Accidental::flat})
    {
        const auto naming = spell_scale_with(c_major, preference, true);
        // The five pitch classes outside the scale need one sign each; their letters are
        // taken already, but that is not a clash between degrees.
        EXPECT_EQ(naming.accidentals, 5);
        EXPECT_EQ(naming.letterClashes, 0);
        EXPECT_EQ(naming.usedLetters, (std::set<std::string>{"A", "B", "C", "D", "E", "F", "G"}));
    }
}

TEST(KeySpelling, ScalesOfMoreThanSevenStepsAreSpelledNoteByNote)
{
    const Scale bebop{0, ScaleType{"Bebop", {2, 2, 1, 2, 2, 1, 1, 1}}};
    // Eight degrees cannot take one letter each; the extra tone gets its plain sharp name, A#
    // between A and B.
    EXPECT_EQ(scale_degree_names(bebop), (std::vector<std::string>{"C", "D", "E", "F", "G", "A", "A#", "B"}));

    // Twelve steps of 1 from pitch class 3 give the sharp name of each pitch class in turn.
    const Scale chromatic{3, ScaleType{"Chromatic", std::vector<std::uint16_t>(12, 1)}};
    EXPECT_EQ(scale_degree_names(chromatic),
              (std::vector<std::string>{"D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "C", "C#", "D"}));
}

TEST(KeySpelling, TripleAccidentalsAreRespelledNoteByNote)
{
    // One letter per degree would need Gbbb for the fifth degree.
    const Scale cluster{0, ScaleType{"Cluster", {1, 1, 1, 1, 8}}};
    EXPECT_TRUE(spell_scale_with(cluster, Accidental::flat, true).usesTripleAccidentals);
    // Because the one-letter spelling needs a triple sign, the degree names fall back to plain
    // names.
    EXPECT_EQ(scale_degree_names(cluster), (std::vector<std::string>{"C", "Db", "D", "Eb", "E"}));
}

TEST(KeySpelling, LaterDegreeOnTheSamePitchClassKeepsTheName)
{
    // Two steps of 12 put both degrees on pitch class 0; the second degree takes letter D and so
    // reads Dbb.
    const Scale twice{0, ScaleType{"Twice", {12, 12}}};
    const auto naming = spell_scale(twice);
    ASSERT_EQ(naming.degreeNames, (std::vector<std::string>{"C", "Dbb"}));
    // The later degree's name wins at the pitch class the two degrees share.
    EXPECT_EQ(naming.names[0], "Dbb");
}

TEST(KeySpelling, ScaleWithoutStepsSpellsNothing)
{
    // With no steps there are no degrees, yet all twelve names still parse back and the key keeps
    // its root name.
    const Scale empty{4, ScaleType{"Empty", {}}};
    const auto naming = spell_scale(empty);
    EXPECT_TRUE(naming.degreeNames.empty());
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
        EXPECT_EQ(parse_pitch_class(naming.names[static_cast<std::size_t>(pitchClass)]), pitchClass);
    EXPECT_EQ(key_name(empty), "E");
    EXPECT_EQ(ui::scale_display_name(empty), "E Empty");
}

TEST(KeySpelling, AccidentalSymbols)
{
    struct Case
    {
        std::string text;
        std::string shown;
    };
    // Every 'b' is replaced wherever it stands, even inside "abc" or before a Roman numeral, and
    // each '#' separately; text with neither sign, here the non-ASCII case and the empty string,
    // passes through unchanged.
    const Case cases[] = {
        {"Bb", "B" + flat_sign},
        {"F#", "F" + sharp_sign},
        {"C##", "C" + sharp_sign + sharp_sign},
        {"bVII", flat_sign + "VII"},
        {"Cmb5", "Cm" + flat_sign + "5"},
        {"abc", "a" + flat_sign + "c"},
        {"C\xce\x94" "7", "C\xce\x94" "7"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::with_accidental_symbols(c.text), c.shown) << c.text;
}

TEST(KeySpelling, ScaleDisplayName)
{
    // The root name with symbols, a space, then the mode name.
    EXPECT_EQ(ui::scale_display_name(scale("Eb", "Major")), "E" + flat_sign + " Major");
    EXPECT_EQ(ui::scale_display_name(scale("Bb", "Dorian")), "B" + flat_sign + " Dorian");
    EXPECT_EQ(ui::scale_display_name(scale("A", "Aeolian")), "A Aeolian");
    EXPECT_EQ(ui::scale_display_name(c_major), "C Major");
    EXPECT_EQ(ui::scale_display_name(scale("F#", "Major")), "F" + sharp_sign + " Major");
}
} // namespace
} // namespace orbelane::music
