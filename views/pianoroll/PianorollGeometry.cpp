/*
 * Converts between pixels of the note grid and musical time and pitch, so that painting and mouse
 * handling share one mapping. Times scale linearly through the ticks of a whole note, while
 * pitches count rows down from the top, with pitch 127 in row 0. A hit test first fetches
 * candidates from a small region around the pixel. It then picks among them by drawn rectangle, or
 * by time and pitch for notes too thin to draw. Grid spacing depends on how many ticks fit in 20
 * px.
 */
#include "views/pianoroll/PianorollGeometry.h"

#include "model/NoteFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orbelane::music::ui::pianoroll
{
namespace
{
constexpr double ticks_per_whole = static_cast<double>(ticks_per_whole_note);

int clamp_pitch(double pitch)
{
    // Truncates before clamping, so a y above or below the content gives pitch 127 or 0.
    return static_cast<int>(std::clamp(std::trunc(pitch), 0.0, static_cast<double>(pitch_count - 1)));
}
} // namespace

int x_of_time(MusicalTime time, float wholeNoteWidth)
{
    return static_cast<int>(static_cast<double>(wholeNoteWidth) * (static_cast<double>(time.ticks()) / ticks_per_whole));
}

int width_of_length(MusicalTime length, float wholeNoteWidth)
{
    return x_of_time(length, wholeNoteWidth);
}

MusicalTime time_at_x(float x, float wholeNoteWidth)
{
    return static_cast<std::int64_t>(static_cast<double>(x / wholeNoteWidth) * ticks_per_whole);
}

int row_top(int pitch, float pitchHeight)
{
    // With H = 10, pitch 127 starts at 0 and pitch 60 at 670.
    return static_cast<int>(static_cast<float>(pitch_count - 1 - pitch) * pitchHeight);
}

int pitch_at_y(float y, float pitchHeight)
{
    // With H = 10, y = 675 gives 128 − 67.5 = 60.5, truncated to 60, while y = 670 gives 61.
    return clamp_pitch(static_cast<double>(pitch_count) - static_cast<double>(y / pitchHeight));
}

int content_height(float pitchHeight)
{
    return static_cast<int>(static_cast<float>(pitch_count) * pitchHeight);
}

Region region_of(int x, int y, int width, int height, float wholeNoteWidth, float pitchHeight)
{
    // The bottom edge y + height gives the lowest pitch and the top edge y the highest.
    return {time_at_x(static_cast<float>(x), wholeNoteWidth), time_at_x(static_cast<float>(x + width), wholeNoteWidth),
            pitch_at_y(static_cast<float>(y + height), pitchHeight), pitch_at_y(static_cast<float>(y), pitchHeight)};
}

NoteRect note_rect(const Note& note, float wholeNoteWidth, float pitchHeight)
{
    return {x_of_time(note.position, wholeNoteWidth), row_top(note.pitch, pitchHeight),
            width_of_length(note.length, wholeNoteWidth), static_cast<int>(pitchHeight)};
}

Region hit_search_region(float x, float y, float wholeNoteWidth, float pitchHeight)
{
    const auto column = std::floor(x);
    const auto pitch = pitch_at_y(y, pitchHeight);
    // Widened by one pixel column on each side and one pitch row, clamped to time 0 and pitches 0
    // to 127, to cover rounding between x_of_time and time_at_x.
    return {std::max(MusicalTime{0}, time_at_x(column - 1.0f, wholeNoteWidth)), time_at_x(column + 1.0f, wholeNoteWidth),
            std::max(0, pitch - 1), std::min(pitch_count - 1, pitch + 1)};
}

std::optional<Note> note_at_pixel(const std::vector<Note>& candidates, float x, float y, float wholeNoteWidth,
                                  float pitchHeight)
{
    const auto px = static_cast<int>(std::floor(x));
    const auto py = static_cast<int>(std::floor(y));
    // The first pass matches drawn rectangles in candidate order.
    for (const auto& note : candidates)
        if (note_rect(note, wholeNoteWidth, pitchHeight).contains(px, py))
            return note;
    const auto time = time_at_x(x, wholeNoteWidth);
    const auto pitch = pitch_at_y(y, pitchHeight);
    // The second pass catches notes whose drawn width rounds to 0 px.
    for (const auto& note : candidates)
        if (note.pitch == pitch && notes::intersecting{time}(note))
            return note;
    return std::nullopt;
}

MusicalTime ticks_of_twenty_pixels(float wholeNoteWidth)
{
    // With W = 160, 20 px is an eighth of a whole note.
    return static_cast<std::int64_t>((20.0 / static_cast<double>(wholeNoteWidth)) * ticks_per_whole);
}

MusicalTime beat_line_spacing(MusicalTime twentyPixels)
{
    if (twentyPixels < durations::quarter_note)
        return durations::quarter_note;
    if (twentyPixels < durations::whole_note)
        return durations::whole_note;
    return 0;
}

MusicalTime snap_line_spacing(MusicalTime snapWidth, MusicalTime twentyPixels)
{
    if (snapWidth == MusicalTime{1})
    {
        // A snap width of 1 means no snapping: lines use the first note value longer than 20 px,
        // for example eighths when 20 px lies between a sixteenth and an eighth.
        for (const auto step : {durations::thirty_second_note, durations::sixteenth_note, durations::eighth_note,
                                durations::quarter_note})
            if (step > twentyPixels)
                return step;
        return 0;
    }
    return snapWidth > twentyPixels ? snapWidth : MusicalTime{0};
}

MusicalTime insert_length(MusicalTime snapWidth)
{
    // Widths below a thirty-second, including 1, fall back to an eighth note.
    return snapWidth >= durations::thirty_second_note ? snapWidth : durations::eighth_note;
}

NoteZone pick_note_zone(const Note& note, float mouseX, float wholeNoteWidth)
{
    const auto x0 = static_cast<float>(x_of_time(note.position, wholeNoteWidth));
    const auto x1 = static_cast<float>(x_of_time(note.position + note.length, wholeNoteWidth));
    const auto width = width_of_length(note.length, wholeNoteWidth);
    // A width of 20 gives a 5 px handle; a width of 7 gives 2, and 7 < 8 makes it whole.
    const auto handle = std::clamp(width / 4, 2, 6);
    if (width < 4 * handle)
        return NoteZone::whole;
    if (std::abs(mouseX - x0) <= static_cast<float>(handle))
        return NoteZone::beginning;
    if (std::abs(mouseX - x1) > static_cast<float>(handle))
        return NoteZone::whole;
    return NoteZone::end;
}

std::uint8_t velocity_alpha(float value)
{
    // Negative values and NaN both give 0.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // A value of 0.5 rounds 127.5 to 128.
    return static_cast<std::uint8_t>(std::lround(value * 255.0f));
}
} // namespace orbelane::music::ui::pianoroll
