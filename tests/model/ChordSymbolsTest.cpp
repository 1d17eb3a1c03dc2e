/*
 * Checks how chords become pitch-name and roman-numeral symbols, each split into a head and a
 * suffix. Each case builds a Chord from a root name and intervals in semitones above it, asks
 * chord_symbols for both symbolisations in a key, and compares each head and suffix joined by a
 * bar. The tables cover the suffix vocabulary, suspended, added, altered and power chords, and how
 * the key spells roots and marks accidentals; later tests pin down roman_numeral, the interval
 * name table and the separate head and suffix functions.
 */
#include "model/ChordSymbols.h"

#include "model/Scales.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

namespace orbelane::music
{
namespace
{
using ui::ChordSymbolisation;

const std::string delta = "\xce\x94";

// The mode name must be listed in scale_types, because the search result is dereferenced directly.
Scale named_scale(const std::string& root, const std::string& modeName)
{
    const auto type = std::find_if(scale_types.begin(), scale_types.end(),
                                   [&](const ScaleType& t) { return t.name == modeName; });
    return Scale{parse_pitch_class(root), *type};
}

std::string rendered(const ChordSymbol& symbol)
{
    return symbol.head + "|" + symbol.suffix;
}

struct Case
{
    std::string root;
    std::set<std::uint16_t> intervals;
    Scale key;
    // Head and suffix separated by "|".
    std::string pitchNames;
    std::string romanNumerals;
};

void expect_symbols(const Case& c)
{
    const Chord chord{parse_pitch_class(c.root), c.intervals};
    const auto symbols = chord_symbols(chord, c.key);
    // Exactly the two symbolisations must come back, each fetched by its key.
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(rendered(symbols.at(ChordSymbolisation::pitch_names)), c.pitchNames);
    EXPECT_EQ(rendered(symbols.at(ChordSymbolisation::roman_numerals)), c.romanNumerals);
}

TEST(ChordSymbols, VocabularyInCMajor)
{
    // Quality sits in the head, as m or a lowercase numeral, and the rest goes in the suffix.
    // Intervals past the octave name upper tones, so 2 reads add2 but 14 reads add9. 11 reads as
    // delta and 7 alone but as #7 beside 10. With the fifth present, 8 reads add#5 rather than #5.
    // 15 has no name and vanishes, and a chord with no fifth gets no5.
    const Case cases[] = {
        {"C", {4, 7}, c_major, "C|", "I|"},
        {"C", {3, 7}, c_major, "Cm|", "i|"},
        {"C", {3, 6}, c_major, "Cm|b5", "i|b5"},
        {"C", {4, 8}, c_major, "C|#5", "I|#5"},
        {"C", {7}, c_major, "C5|", "I5|"},
        {"C", {4, 7, 9}, c_major, "C|6", "I|6"},
        {"C", {4, 7, 10}, c_major, "C|7", "I|7"},
        {"C", {4, 7, 11}, c_major, "C|" + delta + "7", "I|" + delta + "7"},
        {"C", {3, 7, 10}, c_major, "Cm|7", "i|7"},
        {"C", {3, 7, 11}, c_major, "Cm|" + delta + "7", "i|" + delta + "7"},
        {"C", {4, 7, 14}, c_major, "C|add9", "I|add9"},
        {"C", {4, 7, 9, 14}, c_major, "C|6/9", "I|6/9"},
        {"C", {4, 7, 10, 14}, c_major, "C|7/9", "I|7/9"},
        {"C", {4, 7, 11, 14}, c_major, "C|" + delta + "7/9", "I|" + delta + "7/9"},
        {"C", {4, 7, 10, 13}, c_major, "C|7/b9", "I|7/b9"},
        {"C", {4, 7, 10, 18}, c_major, "C|7/#11", "I|7/#11"},
        {"C", {4, 7, 10, 14, 17, 21}, c_major, "C|7/9/11/13", "I|7/9/11/13"},
        {"C", {4, 7, 9, 10}, c_major, "C|6/7", "I|6/7"},
        {"C", {4, 7, 9, 10, 11}, c_major, "C|6/7/#7", "I|6/7/#7"},
        {"C", {4, 7, 8}, c_major, "C|add#5", "I|add#5"},
        {"C", {2, 7}, c_major, "C|sus2", "I|sus2"},
        {"C", {5, 7}, c_major, "C|sus4", "I|sus4"},
        {"C", {2, 5, 7}, c_major, "C|sus2sus4", "I|sus2sus4"},
        {"C", {4}, c_major, "C|no5", "I|no5"},
        {"C", {}, c_major, "C|no5", "I|no5"},
        {"C", {2, 4, 7}, c_major, "C|add2", "I|add2"},
        {"C", {4, 7, 15}, c_major, "C|", "I|"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pitchNames);
        expect_symbols(c);
    }
}

TEST(ChordSymbols, SuspendedAddedAlteredAndPowerChords)
{
    // A fifth without a third gives a power head like G5, which stays when 12 or 10 join but not
    // with 14; these and suspended chords take uppercase numerals here, so E5 reads III5 and Dsus4
    // reads II.
    const Case cases[] = {
        {"G", {7}, c_major, "G5|", "V5|"},
        {"G", {7, 12}, c_major, "G5|", "V5|"},
        {"G", {7, 10}, c_major, "G5|7", "V5|7"},
        {"E", {7}, c_major, "E5|", "III5|"},
        {"C", {7, 14}, c_major, "C|add9", "I|add9"},
        {"D", {5, 7}, c_major, "D|sus4", "II|sus4"},
        {"G", {5, 7, 10}, c_major, "G|7sus4", "V|7sus4"},
        {"G", {2, 7, 10}, c_major, "G|7sus2", "V|7sus2"},
        {"G", {5, 7, 10, 14}, c_major, "G|7sus4/9", "V|7sus4/9"},
        {"A", {3, 7, 14}, c_major, "Am|add9", "vi|add9"},
        {"C", {4, 7, 17}, c_major, "C|add11", "I|add11"},
        {"C", {4, 7, 21}, c_major, "C|add13", "I|add13"},
        {"C", {1, 4, 7}, c_major, "C|addb2", "I|addb2"},
        {"C", {4, 7, 10, 13, 18}, c_major, "C|7/b9/#11", "I|7/b9/#11"},
        {"C", {4, 7, 10, 15}, c_major, "C|7", "I|7"},
        {"C", {4, 8, 10}, c_major, "C|7#5", "I|7#5"},
        {"C", {4, 6, 10}, c_major, "C|7b5", "I|7b5"},
        {"B", {3, 6, 10}, c_major, "Bm|7b5", "vii|7b5"},
        {"B", {3, 6, 9}, c_major, "Bm|6b5", "vii|6b5"},
        {"C", {4, 20}, c_major, "C|addb13no5", "I|addb13no5"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pitchNames);
        expect_symbols(c);
    }
}

TEST(ChordSymbols, RootsFollowTheKeyAndBorrowedChordsTakeFlats)
{
    // Heads use the key's spelling table, so pitch class 10 prints A# in C major but Bb in F major
    // or C minor, while numerals mark roots outside the key with a flat, as bVII. The raised
    // fourth reads #IV under Lydian steps but bV in C major and C Mixolydian, where it is spelled
    // Gb.
    const Case cases[] = {
        {"A#", {4, 7}, c_major, "A#|", "bVII|"},
        {"Bb", {4, 7}, named_scale("F", "Major"), "Bb|", "IV|"},
        {"Eb", {4, 7}, c_major, "D#|", "bIII|"},
        {"Ab", {4, 7}, c_major, "G#|", "bVI|"},
        {"Db", {4, 7}, c_major, "C#|", "bII|"},
        {"F", {3, 7}, c_major, "Fm|", "iv|"},
        {"G", {3, 7}, c_major, "Gm|", "v|"},
        {"Bb", {3, 7}, c_major, "A#m|", "bvii|"},
        {"Eb", {4, 7}, named_scale("C", "Minor"), "Eb|", "bIII|"},
        {"Ab", {4, 7}, named_scale("C", "Minor"), "Ab|", "bVI|"},
        {"Bb", {4, 7, 10}, named_scale("C", "Minor"), "Bb|7", "bVII|7"},
        {"D", {4, 7}, named_scale("D", "Major"), "D|", "I|"},
        {"B", {3, 7, 10}, named_scale("D", "Major"), "Bm|7", "vi|7"},
        {"C", {4, 7}, named_scale("D", "Major"), "C|", "bVII|"},
        {"Db", {4, 7}, named_scale("Eb", "Major"), "Db|", "bVII|"},
        {"F", {3, 6}, named_scale("F#", "Major"), "E#m|b5", "vii|b5"},
        {"F#", {4, 7}, c_major, "F#|", "bV|"},
        {"F#", {3, 7}, c_major, "F#m|", "bv|"},
        {"F#", {4, 7}, named_scale("C", "Lydian"), "F#|", "#IV|"},
        {"F#", {3, 7}, named_scale("C", "Lydian"), "F#m|", "#iv|"},
        {"B", {4, 7}, named_scale("F", "Lydian"), "B|", "#IV|"},
        {"F#", {4, 7}, named_scale("C", "Mixolydian"), "Gb|", "bV|"},
        // Only the steps make a scale Lydian.
        {"F#", {4, 7}, Scale{0, ScaleType{"Raised fourth", {2, 2, 2, 1, 2, 2, 1}}}, "F#|", "#IV|"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pitchNames + " in " + c.key.type.name + " on " + std::to_string(c.key.root));
        expect_symbols(c);
    }
}

TEST(ChordSymbols, RomanNumeralTable)
{
    // Numeral for each semitone distance above F; a note outside the scale shares the numeral of
    // the degree above it and takes a flat.
    const std::string numerals[] = {"i", "ii", "ii", "iii", "iii", "iv", "v", "v", "vi", "vi", "vii", "vii"};
    for (int distance = 0; distance < 12; ++distance)
    {
        // wrap_pitch_class brings 5 to 16 into 0 to 11, so distance 11 is pitch class 4, the
        // seventh degree of F major.
        const auto numeral = roman_numeral(wrap_pitch_class(5 + distance), named_scale("F", "Major"));
        EXPECT_EQ(numeral.numeral, numerals[distance]) << distance;
        const bool flat = distance == 1 || distance == 3 || distance == 6 || distance == 8 || distance == 10;
        EXPECT_EQ(numeral.accidental, flat ? std::optional{Accidental::flat} : std::nullopt) << distance;
    }
    // In Lydian the raised fourth is iv with a sharp rather than v with a flat.
    EXPECT_EQ(roman_numeral(6, named_scale("C", "Lydian")), (RomanNumeral{"iv", Accidental::sharp}));
}

TEST(ChordSymbols, IntervalNames)
{
    EXPECT_EQ(interval_names().size(), 17u);
    EXPECT_EQ(interval_name(13), "b9");
    EXPECT_EQ(interval_name(11), "#7");
    // Unison, octave, 15 and other unlisted intervals get no name, which is why 15 drops out of
    // the suffixes above.
    for (const std::uint16_t unnamed : {0, 12, 15, 16, 19, 22, 100})
        EXPECT_EQ(interval_name(unnamed), "") << unnamed;
}

TEST(ChordSymbols, HeadFunctionsAgreeWithTheTable)
{
    // Root 10 minor seventh: the head follows whichever key or spelling table is given, while the
    // suffix depends on the chord alone.
    const Chord chord{10, {3, 7, 10}};
    const auto key = named_scale("F", "Major");
    EXPECT_EQ(pitch_name_chord_head(chord, key), "Bbm");
    EXPECT_EQ(pitch_name_head(chord, pitch_class_names(c_major)), "A#m");
    EXPECT_EQ(roman_chord_head(chord, key), "iv");
    EXPECT_EQ(chord_suffix(chord), "7");
}
} // namespace
} // namespace orbelane::music
