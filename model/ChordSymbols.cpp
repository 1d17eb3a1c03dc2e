/*
 * Produces a chord's text label in two renderings that share one suffix. The head depends on the
 * key: a Roman numeral for the root's distance from the scale root, or the root's spelled pitch
 * name, each marked for a minor third or a power chord. chord_suffix starts from a copy of the
 * intervals with the third and the perfect fifth removed. Each part function then uses take to
 * claim the intervals it names, so that added_part and further_tones see only what earlier parts
 * left. The fifth part is computed first but appended last.
 */
#include "model/ChordSymbols.h"

#include "model/Scales.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>

namespace orbelane::music
{
using namespace intervals;

namespace
{
bool has(const Chord& chord, std::uint16_t interval)
{
    return chord.intervals.contains(interval);
}

bool is_power_chord(const Chord& chord)
{
    // Sevenths or sixths do not disqualify: root, perfect fifth and minor seventh still count as a
    // power chord and get the "5" mark.
    const bool hasThirdOrSuspension = has(chord, minor_third) || has(chord, major_third)
                                      || has(chord, major_second) || has(chord, perfect_fourth)
                                      || has(chord, major_ninth);
    return !hasThirdOrSuspension && has(chord, perfect_fifth);
}

std::string upper_case(std::string text)
{
    // Passing each character as unsigned char keeps std::toupper defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char character) { return static_cast<char>(std::toupper(character)); });
    return text;
}

const std::vector<std::uint16_t>& lydian_steps()
{
    // Found by name on the first call and kept for the rest of the run.
    static const auto steps = std::find_if(scale_types.begin(), scale_types.end(),
                                           [](const ScaleType& type) { return type.name == "Lydian"; })
                                  ->steps;
    return steps;
}

using IntervalSet = std::set<std::uint16_t>;

// True when the chord holds the interval; the interval is then no longer left to name.
bool take(const Chord& chord, std::uint16_t interval, IntervalSet& rest)
{
    // Erased whether or not the chord holds it; rest is only the list of intervals still to name,
    // so this changes nothing in the chord.
    rest.erase(interval);
    return has(chord, interval);
}

std::string fifth_part(const Chord& chord, IntervalSet& rest)
{
    // Nothing to take: chord_suffix has already removed the perfect fifth from rest.
    if (has(chord, perfect_fifth))
        return "";
    // Diminished is checked before augmented, so a chord holding both shows "b5" and leaves the
    // augmented fifth to further_tones as "/#5".
    if (take(chord, diminished_fifth, rest))
        return "b5";
    if (take(chord, augmented_fifth, rest))
        return "#5";
    return "no5";
}

std::string sixth_or_seventh_part(const Chord& chord, IntervalSet& rest)
{
    // Only the first match is named here; a chord with both major_sixth and minor_seventh reads
    // "6", and the seventh stays in rest for a later part.
    if (take(chord, major_sixth, rest))
        return "6";
    if (take(chord, minor_seventh, rest))
        return "7";
    if (take(chord, major_seventh, rest))
        return "\xce\x94" "7";
    return "";
}

std::string suspension_part(const Chord& chord, IntervalSet& rest)
{
    // With a third present, a second or fourth is not a suspension and stays in rest to be named
    // as an added or further tone.
    if (has(chord, minor_third) || has(chord, major_third))
        return "";
    std::string part;
    // Both may apply, giving "sus2sus4".
    if (take(chord, major_second, rest))
        part += "sus2";
    if (take(chord, perfect_fourth, rest))
        part += "sus4";
    return part;
}

std::string added_part(IntervalSet& rest)
{
    // Only called with rest non-empty. The smallest interval is consumed even when it has no name,
    // and then no "add" text appears.
    const auto smallest = *rest.begin();
    rest.erase(rest.begin());
    const auto name = interval_name(smallest);
    return name.empty() ? "" : "add" + name;
}

std::string further_tones(const IntervalSet& rest)
{
    std::string tones;
    // Intervals without a name are left out of the label entirely.
    for (const auto interval : rest)
        if (const auto name = interval_name(interval); !name.empty())
            tones += "/" + name;
    return tones;
}
} // namespace

const std::array<RomanNumeral, 12>& roman_numerals()
{
    // There are no sharp entries, so the tritone reads as a flattened fifth unless roman_numeral's
    // Lydian case applies.
    static const std::array<RomanNumeral, 12> table{{
        {"i", std::nullopt},
        {"ii", Accidental::flat},
        {"ii", std::nullopt},
        {"iii", Accidental::flat},
        {"iii", std::nullopt},
        {"iv", std::nullopt},
        {"v", Accidental::flat},
        {"v", std::nullopt},
        {"vi", Accidental::flat},
        {"vi", std::nullopt},
        {"vii", Accidental::flat},
        {"vii", std::nullopt},
    }};
    return table;
}

const std::map<std::uint16_t, std::string>& interval_names()
{
    static const std::map<std::uint16_t, std::string> names{
        {minor_second, "b2"},       {major_second, "2"},        {minor_third, "b3"},
        {major_third, "3"},         {perfect_fourth, "4"},      {diminished_fifth, "b5"},
        {perfect_fifth, "5"},       {augmented_fifth, "#5"},    {major_sixth, "6"},
        {minor_seventh, "7"},       {major_seventh, "#7"},      {minor_ninth, "b9"},
        {major_ninth, "9"},         {perfect_eleventh, "11"},   {augmented_eleventh, "#11"},
        {minor_thirteenth, "b13"},  {major_thirteenth, "13"},
    };
    return names;
}

std::string interval_name(std::uint16_t interval)
{
    const auto found = interval_names().find(interval);
    return found == interval_names().end() ? "" : found->second;
}

RomanNumeral roman_numeral(int pitchClass, const Scale& scale)
{
    // For example, a scale root of 2 and a pitch class of 9 give distance 7, which is "v" with no
    // accidental.
    const auto distance = wrap_pitch_class(pitchClass - scale.root);
    // In Lydian the raised fourth is a degree of the key, not a lowered fifth.
    if (distance == diminished_fifth && scale.type.steps == lydian_steps())
        return {"iv", Accidental::sharp};
    return roman_numerals()[static_cast<std::size_t>(distance)];
}

std::string roman_chord_head(const Chord& chord, const Scale& scale)
{
    const auto numeral = roman_numeral(chord.root, scale);
    std::string head;
    if (numeral.accidental)
        head += *numeral.accidental == Accidental::sharp ? "#" : "b";
    // Only a minor third lowers the case, so a diminished triad, which holds one, is written in
    // lower case too.
    head += has(chord, minor_third) ? numeral.numeral : upper_case(numeral.numeral);
    if (is_power_chord(chord))
        head += "5";
    return head;
}

std::string pitch_name_head(const Chord& chord, const PitchClassNames& names)
{
    // The root is wrapped first, so any octave of it indexes the same one of the twelve names.
    auto head = names[static_cast<std::size_t>(wrap_pitch_class(chord.root))];
    if (has(chord, minor_third))
        head += "m";
    if (is_power_chord(chord))
        head += "5";
    return head;
}

std::string pitch_name_chord_head(const Chord& chord, const Scale& scale)
{
    return pitch_name_head(chord, pitch_class_names(scale));
}

std::string chord_suffix(const Chord& chord)
{
    // The third and the perfect fifth are already expressed by the head, so they are never named
    // in the suffix.
    auto rest = chord.intervals;
    rest.erase(minor_third);
    rest.erase(major_third);
    rest.erase(perfect_fifth);
    const auto fifth = fifth_part(chord, rest);
    auto symbol = sixth_or_seventh_part(chord, rest);
    symbol += suspension_part(chord, rest);
    // An "add" name appears only when no sixth, seventh or suspension was named; otherwise the
    // leftovers become slash tones.
    if (symbol.empty() && !rest.empty())
        symbol = added_part(rest);
    // For root, minor_third, diminished_fifth and minor_seventh: rest is {diminished_fifth,
    // minor_seventh}; the fifth part takes "b5", the seventh part "7", nothing remains, and the
    // result is "7b5".
    return symbol + further_tones(rest) + fifth;
}

std::map<ui::ChordSymbolisation, ChordSymbol> chord_symbols(const Chord& chord, const Scale& scale)
{
    // Computed once and shared, since the suffix does not depend on the key.
    const auto suffix = chord_suffix(chord);
    return {
        {ui::ChordSymbolisation::roman_numerals, {roman_chord_head(chord, scale), suffix}},
        {ui::ChordSymbolisation::pitch_names, {pitch_name_chord_head(chord, scale), suffix}},
    };
}
} // namespace orbelane::music
