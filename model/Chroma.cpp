/*
 * Builds 12-bin pitch-class profiles, either with equal weight on given pitch classes or weighted
 * by note length and velocity, and scales each to sum to one. match_score compares a chord's
 * profile with a target's through their dot product, divided by the target's self product, and
 * maps it into the range 0.5 to 1.0 for tile sizes.
 */
#include "model/Chroma.h"

#include "model/Scales.h"

#include <cstddef>
#include <numeric>

namespace orbelane::music
{
namespace
{
double& bin_of(Chroma& chroma, int pitch)
{
    // Pitches are wrapped, so every octave of a pitch class adds to the same bin.
    return chroma[static_cast<std::size_t>(wrap_pitch_class(pitch))];
}

bool has_weight(const Chroma& target)
{
    // A self dot product is a sum of squares, so it is zero only when every bin is zero.
    return chroma_match(target, target) != 0.0;
}
} // namespace

Chroma normalize(Chroma chroma)
{
    const auto sum = std::accumulate(chroma.begin(), chroma.end(), 0.0);
    // Notes of no length or no velocity give nothing to divide by; dividing would give NaN.
    if (sum == 0.0)
        return chroma;
    for (auto& bin : chroma)
        bin /= sum;
    return chroma;
}

Chroma chroma_of_pitch_classes(const std::set<int>& pitchClasses)
{
    Chroma chroma{};
    for (const auto pitchClass : pitchClasses)
        bin_of(chroma, pitchClass) = 1.0;
    // For three pitch classes, each bin becomes 1/3.
    return normalize(chroma);
}

Chroma chroma_of_notes(const std::set<Note>& notes)
{
    Chroma chroma{};
    for (const auto& note : notes)
    {
        // A note of ticks_per_whole_note / 2 ticks counts 0.5 before the velocity factor.
        const auto wholeNotes = static_cast<double>(note.length.ticks()) / static_cast<double>(ticks_per_whole_note);
        bin_of(chroma, note.pitch) += wholeNotes * note.velocity;
    }
    return normalize(chroma);
}

double chroma_match(const Chroma& a, const Chroma& b)
{
    return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
}

double match_score(const std::optional<Chroma>& target, const Chroma& chord)
{
    constexpr double unmatched = 0.5;
    // Also avoids the division by a zero self product below.
    if (!target || !has_weight(*target))
        return unmatched + 0.5 * 0.8;
    // A chord equal to the target gives a ratio of 1 and a score of 1.0; a chord with no shared
    // bins gives 0.5.
    return unmatched + 0.5 * chroma_match(*target, chord) / chroma_match(*target, *target);
}
} // namespace orbelane::music
