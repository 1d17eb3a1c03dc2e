/*
 * Pitch-class arithmetic for scale and chord code. Note names parse to classes 0 to 11, scales
 * expand into their degrees by walking their step lists up from the root, and chords are classed
 * as major or minor by their intervals. Every computed class passes through wrap_pitch_class, so
 * results stay in 0 to 11. No function keeps state, and parse errors raise std::invalid_argument.
 */
#include "model/Scales.h"

#include <algorithm>
#include <stdexcept>

namespace orbelane::music
{
int wrap_pitch_class(int value)
{
    // C++ % keeps the dividend's sign, so -1 % 12 is -1. Adding 12 and taking % again gives 11,
    // and 25 gives 1 either way.
    return ((value % 12) + 12) % 12;
}

namespace
{
int pitch_class_of_letter(char letter)
{
    switch (letter)
    {
        case 'A': return 9;
        case 'B': return 11;
        case 'C': return 0;
        case 'D': return 2;
        case 'E': return 4;
        case 'F': return 5;
        case 'G': return 7;
        case 'H': return 11;
        default: throw std::invalid_argument("not a note letter");
    }
}

int accidental_shift(char sign)
{
    switch (sign)
    {
        case '#': return 1;
        case 'b': return -1;
        default: throw std::invalid_argument("not an accidental");
    }
}
} // namespace

int parse_pitch_class(const std::string& name)
{
    if (name.empty())
        throw std::invalid_argument("not a note letter");
    auto pitchClass = pitch_class_of_letter(name.front());
    // Each sign after the letter shifts by one semitone and wraps: "Cb" gives 11 and "B#" gives 0.
    // A bare letter skips the loop.
    for (auto sign = name.begin() + 1; sign != name.end(); ++sign)
        pitchClass = wrap_pitch_class(pitchClass + accidental_shift(*sign));
    return pitchClass;
}

int natural_pitch_class_below(int pitchClass)
{
    auto below = wrap_pitch_class(pitchClass - 1);
    // For G (7) this tests 6, which has no letter, and returns 5.
    while (!natural_note_names[static_cast<std::size_t>(below)])
        below = wrap_pitch_class(below - 1);
    return below;
}

std::vector<int> scale_pitch_classes(const Scale& scale)
{
    std::vector<int> degrees;
    degrees.reserve(scale.type.steps.size());
    auto pitchClass = scale.root;
    for (const auto step : scale.type.steps)
    {
        // The degree is pushed before its step is added, so the final step's target, the root
        // again, is left out. D Major gives 2, 4, 6, 7, 9, 11, 1.
        degrees.push_back(pitchClass);
        pitchClass = wrap_pitch_class(pitchClass + step);
    }
    return degrees;
}

std::set<int> scale_pitch_class_set(const Scale& scale)
{
    const auto degrees = scale_pitch_classes(scale);
    return {degrees.begin(), degrees.end()};
}

bool contains_all(const std::set<int>& a, const std::set<int>& b)
{
    // std::includes needs sorted ranges, which std::set gives. An empty b yields true.
    return std::includes(a.begin(), a.end(), b.begin(), b.end());
}

namespace
{
bool has_intervals(const Chord& chord, std::uint16_t third, std::uint16_t fifth)
{
    // Only the third and the fifth are tested, so added intervals such as a seventh do not change
    // the answer.
    return chord.intervals.contains(third) && chord.intervals.contains(fifth);
}
} // namespace

bool is_major(const Chord& chord)
{
    return has_intervals(chord, intervals::major_third, intervals::perfect_fifth);
}

bool is_minor(const Chord& chord)
{
    return has_intervals(chord, intervals::minor_third, intervals::perfect_fifth);
}

Scale fifth_down(const Scale& scale)
{
    // For root 0 this gives -7, wrapped to 5: C major becomes F major.
    return Scale{wrap_pitch_class(scale.root - intervals::perfect_fifth), scale.type};
}

Scale fifth_up(const Scale& scale)
{
    return Scale{wrap_pitch_class(scale.root + intervals::perfect_fifth), scale.type};
}
} // namespace orbelane::music
