/*
 * Spells scales by walking their steps from the root, giving each degree a letter plus signs, then
 * naming the remaining pitch classes. Both the sharp and the flat spelling are built and the one
 * with fewer signs wins; a diatonic spelling that writes three signs on a degree is redone note by
 * note. One NoteNaming carries the names, used letters and deciding counts through every call.
 */
#include "model/KeySpelling.h"

#include "model/Scales.h"

#include <cstddef>
#include <optional>
#include <utility>

namespace orbelane::music
{
namespace
{
const std::optional<std::string>& natural_letter(int pitchClass)
{
    // An empty optional marks a pitch class without a natural letter, which is what the spelling
    // loops move past.
    return natural_note_names[static_cast<std::size_t>(pitchClass)];
}

char sign_of(Accidental preference)
{
    return preference == Accidental::sharp ? '#' : 'b';
}

// A sharp raises the letter below, a flat lowers the letter above: the search for the
// letter moves against the preference.
int toward_letter(int pitchClass, Accidental preference)
{
    return wrap_pitch_class(preference == Accidental::sharp ? pitchClass - 1 : pitchClass + 1);
}

// The letter is free and directly follows the letters already handed out.
bool takes_next_letter(int pitchClass, const NoteNaming& naming)
{
    const auto& letter = natural_letter(pitchClass);
    if (!letter || naming.usedLetters.contains(*letter))
        return false;
    // The first degree may take any free letter; a later one needs the letter at
    // natural_pitch_class_below of its pitch class to be taken already.
    return naming.usedLetters.empty()
           || naming.usedLetters.contains(*natural_letter(natural_pitch_class_below(pitchClass)));
}

void name_pitch_classes_outside_scale(Accidental preference, NoteNaming& naming)
{
    // Clashes only matter between degrees.
    const auto degreeClashes = naming.letterClashes;
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
    {
        auto& name = naming.names[static_cast<std::size_t>(pitchClass)];
        if (name.empty())
            name = spell_pitch_class(pitchClass, preference, naming);
    }
    // Signs written for these names stay in accidentals, so they weigh in the choice between
    // sharps and flats.
    naming.letterClashes = degreeClashes;
}
} // namespace

std::string spell_pitch_class(int pitchClass, Accidental preference, NoteNaming& naming)
{
    std::string signs;
    auto letterPitchClass = wrap_pitch_class(pitchClass);
    while (!natural_letter(letterPitchClass))
    {
        // With a flat preference, pitch class 5 is tried as 6, then 7, one 'b' added per step,
        // until a natural letter turns up.
        letterPitchClass = toward_letter(letterPitchClass, preference);
        signs += sign_of(preference);
        ++naming.accidentals;
    }
    const auto& letter = *natural_letter(letterPitchClass);
    // A letter already used counts as a clash but is still written.
    if (!naming.usedLetters.insert(letter).second)
        ++naming.letterClashes;
    return letter + signs;
}

std::string spell_diatonic(int pitchClass, Accidental preference, NoteNaming& naming)
{
    std::string signs;
    auto letterPitchClass = wrap_pitch_class(pitchClass);
    // Each failed try moves one pitch class against the preference and adds one sign, so the sign
    // count equals the distance moved.
    while (!takes_next_letter(letterPitchClass, naming))
    {
        letterPitchClass = toward_letter(letterPitchClass, preference);
        signs += sign_of(preference);
    }
    const auto& letter = *natural_letter(letterPitchClass);
    naming.usedLetters.insert(letter);
    const auto count = static_cast<int>(signs.size());
    naming.accidentals += count;
    // The flags hold for the whole scale once set; two signs on one degree set the double flag.
    naming.usesDoubleAccidentals = naming.usesDoubleAccidentals || count > 1;
    naming.usesTripleAccidentals = naming.usesTripleAccidentals || count > 2;
    return letter + signs;
}

NoteNaming spell_scale_with(const Scale& scale, Accidental preference, bool diatonic)
{
    NoteNaming naming;
    auto pitchClass = wrap_pitch_class(scale.root);
    for (const auto step : scale.type.steps)
    {
        auto name = diatonic ? spell_diatonic(pitchClass, preference, naming)
                             : spell_pitch_class(pitchClass, preference, naming);
        // A degree's name also becomes its pitch class's name, so naming the rest skips it.
        naming.names[static_cast<std::size_t>(pitchClass)] = name;
        naming.degreeNames.push_back(std::move(name));
        pitchClass = wrap_pitch_class(pitchClass + step);
    }
    name_pitch_classes_outside_scale(preference, naming);
    return naming;
}

NoteNaming spell_scale(const Scale& scale)
{
    // With seven steps, the last degree finds six letters used, the most spell_diatonic allows.
    const bool diatonic = scale.type.steps.size() <= 7;
    auto withFlats = spell_scale_with(scale, Accidental::flat, diatonic);
    auto withSharps = spell_scale_with(scale, Accidental::sharp, diatonic);
    const auto preference =
        withFlats.accidentals < withSharps.accidentals ? Accidental::flat : Accidental::sharp;
    auto chosen = preference == Accidental::flat ? std::move(withFlats) : std::move(withSharps);
    // A triple sign is unreadable: give up one letter per degree rather than write it.
    if (diatonic && chosen.usesTripleAccidentals)
        return spell_scale_with(scale, preference, false);
    return chosen;
}

std::vector<std::string> scale_degree_names(const Scale& scale)
{
    return spell_scale(scale).degreeNames;
}

PitchClassNames pitch_class_names(const Scale& scale)
{
    return spell_scale(scale).names;
}

std::string key_name(const Scale& scale)
{
    const auto naming = spell_scale(scale);
    if (naming.degreeNames.empty())
        return naming.names[static_cast<std::size_t>(((scale.root % 12) + 12) % 12)];
    return naming.degreeNames.front();
}
} // namespace orbelane::music

namespace orbelane::music::ui
{
std::string with_accidental_symbols(const std::string& text)
{
    // Both signs are ASCII, so they never occur inside a multi-byte UTF-8 sequence.
    std::string shown;
    // A replaced sign takes several bytes, so this size is only a starting capacity.
    shown.reserve(text.size());
    for (const auto character : text)
    {
        if (character == 'b')
            shown += "\xe2\x99\xad";
        else if (character == '#')
            shown += "\xe2\x99\xaf";
        else
            shown += character;
    }
    return shown;
}

std::string scale_display_name(const Scale& scale)
{
    // Only the key name is converted, so a 'b' inside the mode's name stays a letter.
    return with_accidental_symbols(key_name(scale)) + " " + scale.type.name;
}
} // namespace orbelane::music::ui
