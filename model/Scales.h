#pragma once

#include "model/Song.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orbelane::music
{
// Intervals in semitones above a root. Theory code names them instead of writing numbers.
namespace intervals
{
inline constexpr std::uint16_t minor_second = 1;
inline constexpr std::uint16_t major_second = 2;
inline constexpr std::uint16_t minor_third = 3;
inline constexpr std::uint16_t major_third = 4;
inline constexpr std::uint16_t perfect_fourth = 5;
inline constexpr std::uint16_t diminished_fifth = 6;
inline constexpr std::uint16_t perfect_fifth = 7;
inline constexpr std::uint16_t augmented_fifth = 8;
inline constexpr std::uint16_t minor_sixth = 8;
inline constexpr std::uint16_t major_sixth = 9;
inline constexpr std::uint16_t minor_seventh = 10;
inline constexpr std::uint16_t major_seventh = 11;
inline constexpr std::uint16_t octave = 12;
inline constexpr std::uint16_t minor_ninth = 13;
inline constexpr std::uint16_t major_ninth = 14;
inline constexpr std::uint16_t perfect_eleventh = 17;
inline constexpr std::uint16_t augmented_eleventh = 18;
inline constexpr std::uint16_t minor_thirteenth = 20;
inline constexpr std::uint16_t major_thirteenth = 21;
} // namespace intervals

// The modes the user can choose, in the order of every mode list. A scale type is its name
// and its steps together: "Major" and "Ionian" are different types.
inline const std::vector<ScaleType> scale_types{
    {"Major", {2, 2, 1, 2, 2, 2, 1}},      {"Minor", {2, 1, 2, 2, 1, 2, 2}},
    {"Ionian", {2, 2, 1, 2, 2, 2, 1}},     {"Dorian", {2, 1, 2, 2, 2, 1, 2}},
    {"Phrygian", {1, 2, 2, 2, 1, 2, 2}},   {"Lydian", {2, 2, 2, 1, 2, 2, 1}},
    {"Mixolydian", {2, 2, 1, 2, 2, 1, 2}}, {"Aeolian", {2, 1, 2, 2, 1, 2, 2}},
    {"Locrian", {1, 2, 2, 1, 2, 2, 2}},
};

// The natural letter of each pitch class, empty for the five that have none.
inline const std::array<std::optional<std::string>, 12> natural_note_names{
    "C", std::nullopt, "D", std::nullopt, "E", "F", std::nullopt, "G", std::nullopt, "A", std::nullopt, "B"};

// Brings any value, negative ones included, into the pitch classes 0 to 11.
int wrap_pitch_class(int value);

// The pitch class of a note name: a letter A to H (H is B) followed by any number of "#"
// and "b". Raises std::invalid_argument "not a note letter" or "not an accidental".
int parse_pitch_class(const std::string& name);

// The default scale of a new song and of the chord palette.
inline const Scale c_major{parse_pitch_class("C"), scale_types[0]};

// The nearest pitch class below that has a natural letter (below C is B, below F is E).
int natural_pitch_class_below(int pitchClass);

// The degrees from the root upwards, one per step.
std::vector<int> scale_pitch_classes(const Scale& scale);
std::set<int> scale_pitch_class_set(const Scale& scale);

// True when every pitch class of b is in a.
bool contains_all(const std::set<int>& a, const std::set<int>& b);

bool is_major(const Chord& chord);
bool is_minor(const Chord& chord);

// The same mode a perfect fifth lower or higher.
Scale fifth_down(const Scale& scale);
Scale fifth_up(const Scale& scale);
} // namespace orbelane::music
