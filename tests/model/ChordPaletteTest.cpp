/*
 * Checks the chord palette by rendering its columns to symbol strings and comparing them with
 * expected tables. palette_entries gives one column per scale degree that has a triad, each
 * holding a triad entry plus extended and suspended entries, and columns_of maps these to Column
 * values through the key-spelled head and the suffix. Further tests check that modes of one key
 * rotate a single palette, that every entry stays in its scale on its own degree, that degrees
 * without a triad drop out, and that candidates carry their pitch classes.
 */
#include "model/ChordPalette.h"

#include "model/ChordSymbols.h"
#include "model/Scales.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace orbelane::music::chords
{
namespace
{
const std::string delta = "\xce\x94";

// Rendered column; the defaulted equality lets EXPECT_EQ compare whole palettes, and the stream
// operator below prints a column when a comparison fails.
struct Column
{
    std::string triad;
    std::vector<std::string> extended;
    std::vector<std::string> suspended;

    friend bool operator==(const Column&, const Column&) = default;
};

std::ostream& operator<<(std::ostream& out, const Column& column)
{
    out << column.triad << " [";
    for (const auto& symbol : column.extended)
        out << ' ' << symbol;
    out << " ] [";
    for (const auto& symbol : column.suspended)
        out << ' ' << symbol;
    return out << " ]";
}

std::string symbol_of(const Entry& entry, const Scale& key)
{
    return pitch_name_chord_head(entry.chord, key) + chord_suffix(entry.chord);
}

std::vector<std::string> symbols_of(const std::vector<Entry>& entries, const Scale& key)
{
    std::vector<std::string> symbols;
    for (const auto& entry : entries)
        symbols.push_back(symbol_of(entry, key));
    return symbols;
}

std::vector<Column> columns_of(const Scale& key)
{
    std::vector<Column> columns;
    for (const auto& column : palette_entries(key))
        columns.push_back({symbol_of(column.triad, key), symbols_of(column.extended, key), symbols_of(column.suspended, key)});
    return columns;
}

// Finds a scale type by name; the name must be listed in scale_types, because the search result is
// dereferenced directly.
const ScaleType& mode(const std::string& name)
{
    return *std::find_if(scale_types.begin(), scale_types.end(), [&](const ScaleType& type) { return type.name == name; });
}

// Copies the columns and moves index first to the front, keeping cyclic order; first 5 on C
// major's columns gives Am, Bmb5, C, Dm, Em, F, G.
std::vector<DegreeChords> rotated(std::vector<DegreeChords> columns, std::size_t first)
{
    std::rotate(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(first), columns.end());
    return columns;
}

TEST(ChordPalette, ColumnsOfCMajor)
{
    // Only chords whose tones lie in the scale appear: F has no Fsus4, which would need Bb, while
    // Em has no Esus2 and Bmb5 no power chord, each of which would need F#.
    const std::vector<Column> expected{
        {"C", {"C6", "C" + delta + "7", "C6/9", "Cadd9", "C" + delta + "7/9"}, {"C5", "Csus2", "Csus4"}},
        {"Dm", {"Dm6", "Dm7", "Dm6/9", "Dmadd9", "Dm7/9"}, {"D5", "Dsus2", "Dsus4"}},
        {"Em", {"Em7"}, {"E5", "Esus4"}},
        {"F", {"F6", "F" + delta + "7", "F6/9", "Fadd9", "F" + delta + "7/9"}, {"F5", "Fsus2"}},
        {"G", {"G6", "G7", "G6/9", "Gadd9", "G7/9"}, {"G5", "Gsus2", "Gsus4"}},
        {"Am", {"Am7", "Amadd9", "Am7/9"}, {"A5", "Asus2", "Asus4"}},
        {"Bmb5", {"Bm7b5"}, {}},
    };
    EXPECT_EQ(columns_of(c_major), expected);
}

TEST(ChordPalette, ColumnsOfOtherKeysAndModes)
{
    // Root 10 is Bb, counting pitch classes from C as 0, so this is the C major table moved up a
    // whole step.
    const Scale bFlatMajor{10, mode("Major")};
    const std::vector<Column> expected{
        {"Bb", {"Bb6", "Bb" + delta + "7", "Bb6/9", "Bbadd9", "Bb" + delta + "7/9"}, {"Bb5", "Bbsus2", "Bbsus4"}},
        {"Cm", {"Cm6", "Cm7", "Cm6/9", "Cmadd9", "Cm7/9"}, {"C5", "Csus2", "Csus4"}},
        {"Dm", {"Dm7"}, {"D5", "Dsus4"}},
        {"Eb", {"Eb6", "Eb" + delta + "7", "Eb6/9", "Ebadd9", "Eb" + delta + "7/9"}, {"Eb5", "Ebsus2"}},
        {"F", {"F6", "F7", "F6/9", "Fadd9", "F7/9"}, {"F5", "Fsus2", "Fsus4"}},
        {"Gm", {"Gm7", "Gmadd9", "Gm7/9"}, {"G5", "Gsus2", "Gsus4"}},
        {"Amb5", {"Am7b5"}, {}},
    };
    EXPECT_EQ(columns_of(bFlatMajor), expected);

    const auto first = [](const Scale& key) { return columns_of(key).front(); };
    EXPECT_EQ(first(Scale{7, mode("Mixolydian")}),
              (Column{"G", {"G6", "G7", "G6/9", "Gadd9", "G7/9"}, {"G5", "Gsus2", "Gsus4"}}));
    EXPECT_EQ(first(Scale{2, mode("Dorian")}),
              (Column{"Dm", {"Dm6", "Dm7", "Dm6/9", "Dmadd9", "Dm7/9"}, {"D5", "Dsus2", "Dsus4"}}));
    EXPECT_EQ(first(Scale{6, mode("Locrian")}), (Column{"F#mb5", {"F#m7b5"}, {}}));
}

TEST(ChordPalette, ModesOfOneKeyOfferTheSameChordsFromTheirOwnRoot)
{
    const auto cMajor = palette_entries(c_major);
    struct Case
    {
        Scale key;
        std::size_t firstColumn;
    };
    // Each key uses C major's pitch classes, so its palette must equal C major's rotated to start
    // at its root's degree; Minor and Aeolian on 9 both start at column 5.
    const Case cases[] = {
        {{9, mode("Minor")}, 5},  {{9, mode("Aeolian")}, 5}, {{0, mode("Ionian")}, 0},
        {{2, mode("Dorian")}, 1}, {{4, mode("Phrygian")}, 2}, {{5, mode("Lydian")}, 3},
        {{7, mode("Mixolydian")}, 4}, {{11, mode("Locrian")}, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(palette_entries(c.key), rotated(cMajor, c.firstColumn)) << c.key.type.name;
}

TEST(ChordPalette, EveryKeyOfEveryModeHasSevenColumnsOfChordsInTheScale)
{
    for (const auto& type : scale_types)
        for (int root = 0; root < 12; ++root)
        {
            const Scale key{root, type};
            SCOPED_TRACE(type.name + " on pitch class " + std::to_string(root));
            const auto columns = palette_entries(key);
            const auto degrees = scale_pitch_classes(key);
            const auto inScale = scale_pitch_class_set(key);
            ASSERT_EQ(columns.size(), 7u);
            for (std::size_t i = 0; i < columns.size(); ++i)
            {
                EXPECT_EQ(columns[i].triad.chord.root, degrees[i]);
                EXPECT_TRUE(contains_all(inScale, columns[i].triad.pitchClasses));
                // Both entry lists are walked through pointers so that one inner loop checks them
                // both.
                for (const auto* entries : {&columns[i].extended, &columns[i].suspended})
                    for (const auto& entry : *entries)
                    {
                        EXPECT_EQ(entry.chord.root, degrees[i]);
                        EXPECT_TRUE(contains_all(inScale, entry.pitchClasses));
                    }
            }
        }
}

TEST(ChordPalette, DegreesWithoutATriadGetNoColumn)
{
    // A harmonic minor: C, E and G# make no major, minor or diminished triad on C.
    const Scale harmonicMinor{9, ScaleType{"Harmonic minor", {2, 1, 2, 2, 1, 3, 1}}};
    std::vector<std::string> triads;
    for (const auto& column : palette_entries(harmonicMinor))
        triads.push_back(symbol_of(column.triad, harmonicMinor));
    EXPECT_EQ(triads, (std::vector<std::string>{"Am", "Bmb5", "Dm", "E", "F", "G#mb5"}));

    // Whole-tone steps build only augmented triads, and an empty step list builds no degrees at
    // all, so neither palette has columns.
    const Scale wholeTone{0, ScaleType{"Whole tone", {2, 2, 2, 2, 2, 2}}};
    EXPECT_TRUE(palette_entries(wholeTone).empty());
    const Scale noSteps{0, ScaleType{"Empty", {}}};
    EXPECT_TRUE(palette_entries(noSteps).empty());
}

TEST(ChordPalette, CandidateCarriesItsPitchClasses)
{
    // Pitch classes are the root plus each interval mod 12: root 10 with 4, 7 and 14 adds 2, 5 and
    // 0; with no intervals only the root remains.
    EXPECT_EQ(make_candidate(Chord{9, {3, 7}}).pitchClasses, (std::set<int>{0, 4, 9}));
    EXPECT_EQ(make_candidate(Chord{10, {4, 7, 14}}).pitchClasses, (std::set<int>{0, 2, 5, 10}));
    EXPECT_EQ(make_candidate(Chord{4, {}}).pitchClasses, (std::set<int>{4}));
}
} // namespace
} // namespace orbelane::music::chords
