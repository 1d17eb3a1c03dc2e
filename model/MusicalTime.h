/*
 * Wraps a signed 64-bit tick count in a value type with arithmetic and ordering, and names the
 * note lengths as tick constants. The implicit constructor lets a plain tick count stand wherever
 * a time is expected; every operator acts on the raw counts.
 */
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>

namespace orbelane::music
{
// A point or span of musical time in ticks; a whole note has 10368 of them, which divides
// evenly into every note value and triplet the editor offers.
class MusicalTime
{
public:
    // A default time is zero ticks.
    constexpr MusicalTime() = default;
    constexpr MusicalTime(std::int64_t ticks) : value(ticks) {}

    constexpr std::int64_t ticks() const { return value; }

    constexpr MusicalTime& operator+=(MusicalTime other) { value += other.value; return *this; }
    constexpr MusicalTime& operator-=(MusicalTime other) { value -= other.value; return *this; }
    // Multiplying or dividing two times works on raw counts, so a time times a time of 3 ticks
    // triples it.
    constexpr MusicalTime& operator*=(MusicalTime other) { value *= other.value; return *this; }
    // Division and remainder follow integer rules: 7 / 2 is 3 and -7 % 2 is -1.
    constexpr MusicalTime& operator/=(MusicalTime other) { value /= other.value; return *this; }
    constexpr MusicalTime& operator%=(MusicalTime other) { value %= other.value; return *this; }

    friend constexpr MusicalTime operator+(MusicalTime a, MusicalTime b) { return a += b; }
    friend constexpr MusicalTime operator-(MusicalTime a, MusicalTime b) { return a -= b; }
    friend constexpr MusicalTime operator*(MusicalTime a, MusicalTime b) { return a *= b; }
    friend constexpr MusicalTime operator/(MusicalTime a, MusicalTime b) { return a /= b; }
    friend constexpr MusicalTime operator%(MusicalTime a, MusicalTime b) { return a %= b; }
    friend constexpr MusicalTime operator-(MusicalTime a) { return MusicalTime{-a.value}; }

    friend constexpr bool operator==(const MusicalTime&, const MusicalTime&) = default;
    // Times order by their tick counts.
    friend constexpr auto operator<=>(const MusicalTime&, const MusicalTime&) = default;

private:
    std::int64_t value = 0;
};

std::ostream& operator<<(std::ostream& out, MusicalTime time);

// 10368 is 2 to the 7th times 3 to the 4th, so a thirty-second note is 324 ticks and a sixteenth
// triplet 432.
inline constexpr std::int64_t ticks_per_whole_note = 10368;

namespace durations
{
inline constexpr MusicalTime four_whole_notes{4 * ticks_per_whole_note};
inline constexpr MusicalTime whole_note{ticks_per_whole_note};
inline constexpr MusicalTime half_note{ticks_per_whole_note / 2};
inline constexpr MusicalTime quarter_note{ticks_per_whole_note / 4};
inline constexpr MusicalTime eighth_note{ticks_per_whole_note / 8};
inline constexpr MusicalTime eighth_note_triplet{ticks_per_whole_note / 12};
inline constexpr MusicalTime sixteenth_note{ticks_per_whole_note / 16};
inline constexpr MusicalTime sixteenth_note_triplet{ticks_per_whole_note / 24};
inline constexpr MusicalTime thirty_second_note{ticks_per_whole_note / 32};
} // namespace durations
} // namespace orbelane::music
