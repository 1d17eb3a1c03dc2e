#pragma once

#include "model/Song.h"

#include <array>
#include <set>
#include <string>
#include <vector>

namespace orbelane::music
{
// Which sign a spelling prefers for a pitch class between two natural letters.
enum class Accidental : int
{
    sharp = 0,
    flat = 1,
};

// The display name of every pitch class 0 to 11 in one key.
using PitchClassNames = std::array<std::string, 12>;

// A scale's spelling, together with the counts that decide between the sharp and the flat one.
struct NoteNaming
{
    std::vector<std::string> degreeNames;
    PitchClassNames names;
    // Every "#" and "b" written, the names of pitch classes outside the scale included.
    int accidentals = 0;
    bool usesDoubleAccidentals = false;
    bool usesTripleAccidentals = false;
    int letterClashes = 0;
    std::set<std::string> usedLetters;
};

// Spells the scale with whichever preference writes fewer signs; sharps win a tie.
NoteNaming spell_scale(const Scale& scale);
std::vector<std::string> scale_degree_names(const Scale& scale);
PitchClassNames pitch_class_names(const Scale& scale);
// The root's name as the scale spells it: its first degree, or for a scale without steps the
// root's own name.
std::string key_name(const Scale& scale);

// Spells the degrees one letter each (diatonic) or note by note, then every pitch class
// outside the scale note by note.
NoteNaming spell_scale_with(const Scale& scale, Accidental preference, bool diatonic);
// Names the pitch class with the next free letter after the last one handed out, with as
// many signs as that takes. At most six letters may have been handed out.
std::string spell_diatonic(int pitchClass, Accidental preference, NoteNaming& naming);
// Names the pitch class with its natural letter, or with one sign on a neighbouring letter.
std::string spell_pitch_class(int pitchClass, Accidental preference, NoteNaming& naming);
} // namespace orbelane::music

namespace orbelane::music::ui
{
// Text for the screen: every "b" becomes the music flat sign and every "#" the music sharp
// sign, in UTF-8. Stored and compared names keep the plain signs.
std::string with_accidental_symbols(const std::string& text);
// The key's name with display signs, a blank and the mode's name.
std::string scale_display_name(const Scale& scale);
} // namespace orbelane::music::ui
