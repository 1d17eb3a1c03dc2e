#pragma once

#include "model/Song.h"

#include <array>
#include <optional>
#include <set>

namespace orbelane::music
{
// A pitch-class profile: bin i weighs pitch class i. The palette only uses normalised ones.
using Chroma = std::array<double, 12>;

// Every bin divided by the sum of all bins. A profile without weight stays all zero.
Chroma normalize(Chroma chroma);
// Equal weight on each listed pitch class.
Chroma chroma_of_pitch_classes(const std::set<int>& pitchClasses);
// Each note weighs its length in whole notes times its velocity; where it sits does not matter.
Chroma chroma_of_notes(const std::set<Note>& notes);
// The dot product of the two profiles.
double chroma_match(const Chroma& a, const Chroma& b);
// The size factor of a palette tile: 0.5 for a chord sharing nothing with the target, 1.0
// for the target's own profile, 0.9 when there is no target or the target has no weight.
double match_score(const std::optional<Chroma>& target, const Chroma& chord);
} // namespace orbelane::music
