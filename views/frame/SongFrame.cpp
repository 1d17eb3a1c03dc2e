/*
 * Carries out the zooms, the pixel and time conversions, and the JSON form of the frame. Every
 * zoom goes through zoom_widths or zoom_heights. These clamp the new scale to the frame's limits
 * and then move the scroll offset with anchored_offset, so the anchor pixel stays where it is on
 * screen. Conversions scale by ticks_per_whole_note. from_json reads every value through
 * number_at, which rejects NaN, and then clamps it into the field's range.
 */
#include "views/frame/SongFrame.h"

#include "model/Query.h"
#include "model/SongQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace orbelane::music::ui
{
namespace
{
constexpr double ticks_per_whole_note = 10368.0;

// The new scroll offset that keeps content pixel `anchor` (an offset into the view) in place.
std::int32_t anchored_offset(float oldScale, float newScale, double anchor, std::int32_t offset)
{
    // An example: a zoom ratio of 1.2, anchor 500 and offset 300 give 1.2 × 500 − 500 + 300 = 400,
    // so content pixel 500, seen at 200, becomes 600 and is still seen at 200.
    const auto moved = static_cast<double>(newScale / oldScale) * anchor - anchor + offset;
    // A result below zero, such as ratio 0.5, anchor 100 and offset 0 giving −50, becomes 0. The
    // upper clamp keeps the cast within int32.
    return static_cast<std::int32_t>(std::clamp(std::trunc(moved), 0.0,
                                                static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

// A zoom that would give no finite scale (a NaN factor) changes nothing.
bool zooms(float scale, float factor)
{
    // An infinite factor still counts and is clamped to the maximum. A factor of 0 gives a finite
    // product and is clamped to the minimum.
    return std::isfinite(scale * factor) || std::isinf(factor);
}

SongFrame zoom_widths(SongFrame frame, float factor, double anchor)
{
    if (!zooms(frame.wholeNoteWidth, factor))
        return frame;
    // At the limit nothing moves: 1600 × 1.2 is clamped back to 1600, the ratio is 1 and the
    // offset stays the same.
    const auto zoomed = std::clamp(frame.wholeNoteWidth * factor, SongFrame::minWholeNoteWidth,
                                   SongFrame::maxWholeNoteWidth);
    frame.x = anchored_offset(frame.wholeNoteWidth, zoomed, anchor, frame.x);
    frame.wholeNoteWidth = zoomed;
    return frame;
}

SongFrame zoom_heights(SongFrame frame, float factor, double anchor)
{
    if (!zooms(frame.pitchHeight, factor))
        return frame;
    const auto zoomed = std::clamp(frame.pitchHeight * factor, SongFrame::minPitchHeight, SongFrame::maxPitchHeight);
    frame.y = anchored_offset(frame.pitchHeight, zoomed, anchor, frame.y);
    frame.pitchHeight = zoomed;
    return frame;
}

// Booleans count as 0 and 1, as the library reads them into numbers elsewhere.
double number_at(const nlohmann::json& json, const char* key)
{
    // at() throws on a missing key, and get<double>() throws on strings, arrays, objects and null.
    // Infinities pass through here and are clamped by the callers.
    const auto& value = json.at(key);
    const auto number = value.is_boolean() ? (value.get<bool>() ? 1.0 : 0.0) : value.get<double>();
    if (std::isnan(number))
        throw std::out_of_range(std::string{"frame value "} + key + " is not a number");
    return number;
}

float scale_at(const nlohmann::json& json, const char* key, float lowest, float highest)
{
    return static_cast<float>(std::clamp(number_at(json, key), static_cast<double>(lowest),
                                         static_cast<double>(highest)));
}

std::int32_t pixels_at(const nlohmann::json& json, const char* key, std::int32_t lowest)
{
    // Clamping before the cast keeps it in range. Fractions are cut off, so 12.9 becomes 12.
    const auto clamped = std::clamp(number_at(json, key), static_cast<double>(lowest),
                                    static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(clamped);
}
} // namespace

SongFrame zoom_horizontally(const SongFrame& frame, float factor)
{
    return zoom_widths(frame, factor, frame.width * 0.5 + frame.x);
}

SongFrame zoom_horizontally_at(const SongFrame& frame, float factor, double contentX)
{
    return zoom_widths(frame, factor, contentX);
}

SongFrame zoom_vertically(const SongFrame& frame, float factor)
{
    return zoom_heights(frame, factor, frame.height * 0.5 + frame.y);
}

SongFrame zoom_at_mouse(const SongFrame& frame, const juce::MouseEvent& event, float factor)
{
    if (event.mods.isAltDown())
        return zoom_heights(frame, factor, event.position.y);
    return zoom_widths(frame, factor, event.position.x);
}

int content_width(const Project& project, const SongFrame& frame)
{
    const auto length = query<MusicalTime>(project.song, song_length{});
    // The added whole note gives room after the end. An example: a length of 20736 ticks at 130 px
    // per whole note gives (20736 + 10368) / 10368 × 130 = 390.
    const auto width = (static_cast<double>(length.ticks()) + ticks_per_whole_note) / ticks_per_whole_note
                       * frame.wholeNoteWidth;
    return static_cast<int>(std::min(width, static_cast<double>(std::numeric_limits<int>::max())));
}

float wheel_zoom_factor(float delta)
{
    // Only magnitudes below the smallest normal float count as no turn.
    if (!std::isfinite(delta) || std::abs(delta) < std::numeric_limits<float>::min())
        return 1.0f;
    // An example: delta 0.001 gives d = 0.224, which is raised to 1, giving 0.9985. Delta −0.5
    // gives d = −112, giving 1.168.
    auto d = 224.0f * delta;
    // Any turn that is not zero makes at least one step in its own direction, instead of rounding
    // to no zoom.
    if (d > -1.0f && d < 0.0f)
        d = -1.0f;
    else if (d > 0.0f && d < 1.0f)
        d = 1.0f;
    // nearbyint rounds half to even in the default rounding mode.
    return 1.0f - std::nearbyint(d) * 0.0015f;
}

MusicalTime time_at_x(const SongFrame& frame, float x)
{
    // An example: x 65 at 130 px per whole note is 0.5 of a whole note, which is 5184 ticks.
    return MusicalTime{static_cast<std::int64_t>(static_cast<double>(x / frame.wholeNoteWidth) * ticks_per_whole_note)};
}

double x_at_time(const SongFrame& frame, MusicalTime t)
{
    // The inverse of time_at_x, left unrounded so that callers choose how to snap to pixels.
    return frame.wholeNoteWidth * static_cast<double>(t.ticks()) / ticks_per_whole_note;
}

void to_json(nlohmann::json& json, const SongFrame& frame)
{
    json = nlohmann::json{{"_wholeNoteWidth", frame.wholeNoteWidth},
                          {"_pitchHeight", frame.pitchHeight},
                          {"_x", frame.x},
                          {"_y", frame.y},
                          {"_width", frame.width},
                          {"_height", frame.height}};
}

void from_json(const nlohmann::json& json, SongFrame& frame)
{
    // Each field is assigned before the next key is read, which is what makes a partial read keep
    // the earlier fields.
    frame.wholeNoteWidth = scale_at(json, "_wholeNoteWidth", SongFrame::minWholeNoteWidth, SongFrame::maxWholeNoteWidth);
    frame.pitchHeight = scale_at(json, "_pitchHeight", SongFrame::minPitchHeight, SongFrame::maxPitchHeight);
    frame.x = pixels_at(json, "_x", 0);
    frame.y = pixels_at(json, "_y", 0);
    frame.width = pixels_at(json, "_width", 1);
    frame.height = pixels_at(json, "_height", 1);
}
} // namespace orbelane::music::ui
