/*
 * Validates JSON numbers against field ranges before converting them, raising std::out_of_range
 * with the field name and the dumped value when a number does not fit. integer_in_range picks the
 * comparison by the number's stored kind, so unsigned, signed and floating values are each checked
 * in a type that holds them; the key-based helpers look the key up with at and pass the key as the
 * field name.
 */
#include "model/JsonNumbers.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace orbelane::music
{
namespace
{
[[noreturn]] void throw_out_of_range(std::string_view field, const nlohmann::json& value)
{
    throw std::out_of_range("\"" + std::string(field) + "\" out of range: " + value.dump());
}

bool fits(std::uint64_t value, std::int64_t lowest, std::int64_t highest)
{
    // An unsigned value fits only a range whose top is zero or above, and the lower bound matters
    // only when positive: 5 in [-10, 3] fails, 5 in [2, 9] passes.
    return highest >= 0 && value <= static_cast<std::uint64_t>(highest)
           && (lowest <= 0 || value >= static_cast<std::uint64_t>(lowest));
}

bool fits(std::int64_t value, std::int64_t lowest, std::int64_t highest)
{
    return lowest <= value && value <= highest;
}

bool fits(double truncated, std::int64_t lowest, std::int64_t highest)
{
    return std::isfinite(truncated) && static_cast<double>(lowest) <= truncated
           && truncated <= static_cast<double>(highest);
}
} // namespace

std::int64_t integer_in_range(const nlohmann::json& value, std::string_view field, std::int64_t lowest,
                              std::int64_t highest)
{
    if (value.is_number_unsigned())
    {
        const auto number = value.get<std::uint64_t>();
        if (fits(number, lowest, highest))
            return static_cast<std::int64_t>(number);
    }
    else if (value.is_number_integer())
    {
        const auto number = value.get<std::int64_t>();
        if (fits(number, lowest, highest))
            return number;
    }
    else
    {
        // Every other kind lands here: a float is truncated toward zero, 3.7 to 3 and -2.9 to -2,
        // while for a non-number get raises the library's type_error.
        const auto truncated = std::trunc(value.get<double>());
        if (fits(truncated, lowest, highest))
            return static_cast<std::int64_t>(truncated);
    }
    throw_out_of_range(field, value);
}

double number_in_range(const nlohmann::json& value, std::string_view field, double lowest, double highest)
{
    const auto number = value.get<double>();
    if (!std::isfinite(number) || number < lowest || number > highest)
        throw_out_of_range(field, value);
    return number;
}

MusicalTime time_in_range(const nlohmann::json& value, std::string_view field)
{
    constexpr auto ticks = static_cast<double>(ticks_per_whole_note);
    const auto wholeNotes = number_in_range(value, field, 0.0, static_cast<double>(max_song_time.ticks()) / ticks);
    // The cap keeps rounding at the top of the range from passing max_song_time; half a whole note
    // gives 5184 ticks.
    return std::min(MusicalTime{std::llround(wholeNotes * ticks)}, max_song_time);
}

void check_total_length(MusicalTime total, std::string_view list)
{
    if (total > max_song_time)
        throw std::out_of_range(std::string(list) + " last longer than a song may");
}

float float_at(const nlohmann::json& object, const char* key, float lowest, float highest)
{
    // The range is checked in double before the narrowing cast to float.
    return static_cast<float>(number_in_range(object.at(key), key, lowest, highest));
}

MusicalTime time_at(const nlohmann::json& object, const char* key)
{
    return time_in_range(object.at(key), key);
}

const nlohmann::json& require_array(const nlohmann::json& value)
{
    if (!value.is_array())
        throw nlohmann::json::type_error::create(302, std::string("type must be array, but is ") + value.type_name(),
                                                 &value);
    return value;
}
} // namespace orbelane::music
