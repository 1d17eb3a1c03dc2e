#pragma once

#include "model/KeySpelling.h"
#include "model/Song.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace orbelane::music::ui
{
// How the editor labels chords; saved as an integer.
enum class ChordSymbolisation : int
{
    roman_numerals = 0,
    pitch_names = 1,
};
} // namespace orbelane::music::ui

namespace orbelane::music
{
// The head (root name or numeral with its minor or power-chord mark) is drawn large, the
// suffix (sixths, sevenths, suspensions, added tones, fifth alterations) small and raised.
struct ChordSymbol
{
    std::string head;
    std::string suffix;

    friend bool operator==(const ChordSymbol&, const ChordSymbol&) = default;
};

// A numeral in lower case with the sign written before it.
struct RomanNumeral
{
    std::string numeral;
    std::optional<Accidental> accidental;

    friend bool operator==(const RomanNumeral&, const RomanNumeral&) = default;
};

// Indexed by the semitones from the key's root to the chord's root.
const std::array<RomanNumeral, 12>& roman_numerals();
// The names of the intervals a suffix can show; any other interval has no name.
const std::map<std::uint16_t, std::string>& interval_names();

// Both renderings of the chord in the key of the scale.
std::map<ui::ChordSymbolisation, ChordSymbol> chord_symbols(const Chord& chord, const Scale& scale);

RomanNumeral roman_numeral(int pitchClass, const Scale& scale);
std::string roman_chord_head(const Chord& chord, const Scale& scale);
std::string pitch_name_head(const Chord& chord, const PitchClassNames& names);
std::string pitch_name_chord_head(const Chord& chord, const Scale& scale);
// Independent of the key.
std::string chord_suffix(const Chord& chord);
// The interval's name, or the empty string.
std::string interval_name(std::uint16_t interval);
} // namespace orbelane::music
