#pragma once

#include "model/MusicalTime.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <limits>
#include <string_view>

// Checked reading of JSON numbers into the fields of the song. Any JSON number is accepted
// and converted (a float truncated toward zero for an integer field, as the library does),
// but only when the result fits the field: a value that is not a number raises the
// library's type_error, a number outside the field's range std::out_of_range naming the
// field. Nothing out of range ever reaches a cast.
namespace orbelane::music
{
// The longest time a song may hold, and the most that the lengths in one list of sections
// or chord entries may add up to: about a hundred million whole notes, beyond any song, and
// far enough below the tick counter's limit that no sum over a song can overflow it.
inline constexpr MusicalTime max_song_time{std::int64_t{1} << 40};

std::int64_t integer_in_range(const nlohmann::json& value, std::string_view field, std::int64_t lowest,
                              std::int64_t highest);

// A finite number in [lowest, highest].
double number_in_range(const nlohmann::json& value, std::string_view field, double lowest, double highest);

// A count of whole notes, rounded to the nearest tick, so that every time written reads back
// exactly. Negative times and times past max_song_time are out of range.
MusicalTime time_in_range(const nlohmann::json& value, std::string_view field);

// Raises std::out_of_range when a list's lengths add up to more than max_song_time.
void check_total_length(MusicalTime total, std::string_view list);

template <std::integral Integer>
Integer integer_at(const nlohmann::json& object, const char* key,
                   std::int64_t lowest = std::numeric_limits<Integer>::min(),
                   std::int64_t highest = std::numeric_limits<Integer>::max())
{
    return static_cast<Integer>(integer_in_range(object.at(key), key, lowest, highest));
}

float float_at(const nlohmann::json& object, const char* key, float lowest = std::numeric_limits<float>::lowest(),
               float highest = std::numeric_limits<float>::max());

MusicalTime time_at(const nlohmann::json& object, const char* key);

// The library's type_error 302 unless the value is an array.
const nlohmann::json& require_array(const nlohmann::json& value);
} // namespace orbelane::music
