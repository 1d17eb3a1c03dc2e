#pragma once

#include "model/MusicalTime.h"
#include "model/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <cstdint>

namespace orbelane::music::ui
{
// The stretch of the song that the song view, the timeline and the piano roll show: how many
// pixels a whole note and a pitch row take, and where the views are scrolled.
struct SongFrame
{
    static constexpr float minWholeNoteWidth = 20.0f;
    static constexpr float maxWholeNoteWidth = 1600.0f;
    static constexpr float minPitchHeight = 7.0f;
    static constexpr float maxPitchHeight = 30.0f;

    // Pixels per whole note.
    float wholeNoteWidth = 130.0f;
    // Pixels per pitch row of the piano roll.
    float pitchHeight = 15.0f;
    // Content x at the left edge of the views; never below 0.
    std::int32_t x = 0;
    // Vertical scroll offset of the piano roll; never below 0.
    std::int32_t y = 900;
    // The piano roll's visible area; at least 1 each.
    std::int32_t width = 1;
    std::int32_t height = 1;

    friend bool operator==(const SongFrame&, const SongFrame&) = default;
};

// The menu's zoom steps, in single precision (0.8333333 is not 1 / 1.2 computed).
inline constexpr float zoom_in_factor = 1.2f;
inline constexpr float zoom_out_factor = 0.8333333f;

// Zooms whole notes, keeping the time at the middle of the visible width in place.
SongFrame zoom_horizontally(const SongFrame& frame, float factor);
// Zooms whole notes, keeping content pixel contentX (view x plus the scroll offset) in place.
SongFrame zoom_horizontally_at(const SongFrame& frame, float factor, double contentX);
// Zooms pitch rows, keeping the row at the middle of the visible height in place.
SongFrame zoom_vertically(const SongFrame& frame, float factor);
// The pinch zoom of the views: pitch rows with Alt held, else whole notes, keeping what is
// under the mouse (in the receiving component's coordinates) in place.
SongFrame zoom_at_mouse(const SongFrame& frame, const juce::MouseEvent& event, float factor);

// The song's width in pixels with one whole note of room after its end.
int content_width(const Project& project, const SongFrame& frame);

// The zoom factor of a wheel turn: 1 for no turn; the smallest turn is one step of 0.0015,
// and a turn away from the user (positive delta) zooms out.
float wheel_zoom_factor(float delta);

// The time that content pixel x stands for, truncated towards zero.
MusicalTime time_at_x(const SongFrame& frame, float x);
// Where time t is drawn in content coordinates.
double x_at_time(const SongFrame& frame, MusicalTime t);

// {"_wholeNoteWidth", "_pitchHeight", "_x", "_y", "_width", "_height"}.
void to_json(nlohmann::json& json, const SongFrame& frame);
// Reads the keys in that order, assigning each before the next, so a failure keeps what was
// read. A missing key or a value that is neither a number nor a boolean throws the library's
// error, NaN std::out_of_range; values outside the fields' ranges are clamped into them.
void from_json(const nlohmann::json& json, SongFrame& frame);
} // namespace orbelane::music::ui
