#pragma once

#include "model/MusicalTime.h"
#include "model/Song.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orbelane::music::ui
{
// Pixels of the note grid: W is the frame's whole-note width, H its pitch-row height. Both
// the painters and the mouse go through these, so that what is drawn is what is hit.
namespace pianoroll
{
inline constexpr int pitch_count = 128;

// Content x of a time, and the width of a length (taken from the length itself, never as
// the difference of two x values).
int x_of_time(MusicalTime time, float wholeNoteWidth);
int width_of_length(MusicalTime length, float wholeNoteWidth);
// The time a pixel x stands for, truncated towards zero.
MusicalTime time_at_x(float x, float wholeNoteWidth);
// Top of a pitch's row as the painters draw it.
int row_top(int pitch, float pitchHeight);
// The pitch of a pixel y; a y exactly on a row's top edge gives the pitch above.
int pitch_at_y(float y, float pitchHeight);
int content_height(float pitchHeight);

// The time and pitch range a rectangle of the content covers.
struct Region
{
    MusicalTime start;
    MusicalTime end;
    int lowestPitch = 0;
    int highestPitch = 0;

    friend bool operator==(const Region&, const Region&) = default;
};

Region region_of(int x, int y, int width, int height, float wholeNoteWidth, float pitchHeight);

// Where a note is drawn.
struct NoteRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    friend bool operator==(const NoteRect&, const NoteRect&) = default;
};

NoteRect note_rect(const Note& note, float wholeNoteWidth, float pitchHeight);

// The notes to fetch for a hit test at (x, y): every note drawn over that pixel among them.
Region hit_search_region(float x, float y, float wholeNoteWidth, float pitchHeight);
// The note drawn over the pixel, first in the given order, its first pixel column included;
// else, for a note too short to be drawn, the first of the pixel's pitch touching its time.
std::optional<Note> note_at_pixel(const std::vector<Note>& candidates, float x, float y, float wholeNoteWidth,
                                  float pitchHeight);

// Grid lines of the note grid; 0 means none. twentyPixels is the number of ticks in 20 px.
MusicalTime ticks_of_twenty_pixels(float wholeNoteWidth);
MusicalTime beat_line_spacing(MusicalTime twentyPixels);
MusicalTime snap_line_spacing(MusicalTime snapWidth, MusicalTime twentyPixels);

// A click writes a note one grid step long; without snapping an eighth note.
MusicalTime insert_length(MusicalTime snapWidth);

// Which part of a note the mouse takes hold of. Notes narrower than 8 px can only be moved.
enum class NoteZone
{
    beginning,
    end,
    whole,
};

NoteZone pick_note_zone(const Note& note, float mouseX, float wholeNoteWidth);

// Alpha of a velocity-like value 0 … 1.
std::uint8_t velocity_alpha(float value);
} // namespace pianoroll
} // namespace orbelane::music::ui
