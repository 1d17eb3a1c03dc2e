#pragma once

#include "model/MusicalTime.h"
#include "model/Path.h"
#include "model/Project.h"
#include "model/SectionQueries.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace orbelane::music::ui
{
// Pixels of the song content strip: a band of section boxes with their names on top, and
// below it the row of chord entries and of sections too short to open. The painter and the
// mouse both go through these, so that what is drawn is what is hit.
namespace song_content
{
inline constexpr int height = 81;
// A mouse y below this lies in the content row.
inline constexpr int sections_band_bottom = 31;
inline constexpr int section_box_height = 79;
inline constexpr int section_name_height = 32;
inline constexpr int content_row_top = 32;
inline constexpr int content_row_height = 38;
inline constexpr int section_corner = 6;
// How close, in pixels, the mouse must be to an item's start or end to take hold of it.
inline constexpr double near_pixels = 15.0;

// Content x of a time and the width of a length, each truncated on its own.
int x_of_time(MusicalTime time, float wholeNoteWidth);
int width_of_length(MusicalTime length, float wholeNoteWidth);
// The time a pixel x stands for, truncated towards zero.
MusicalTime time_at_x(float x, float wholeNoteWidth);
// Sections not longer than 280 px are shown closed, as items of the content row.
MusicalTime minimum_section_length(float wholeNoteWidth);
// The ticks of 15 px: how near the mouse must be to an item's start or end.
MusicalTime near_tolerance(float wholeNoteWidth);
} // namespace song_content

using ContentEntry = SectionQueryResult::ContentEntry;

// What lies under the mouse in the song content strip.
struct SongContentPosition
{
    MusicalTime time;
    SectionQueryResult items;
    bool inContentRow = false;
};

// Asks the song once, for the single time under the mouse.
SongContentPosition song_content_position(const Project& project, float wholeNoteWidth, juce::Point<float> mouse);
// The same over a song already held, for callers inside a read.
SongContentPosition song_content_position(const Song& song, float wholeNoteWidth, juce::Point<float> mouse);

bool is_chord(const ContentEntry& entry);
const Chord* chord_of(const ContentEntry& entry);
// A section of the band as an item of the subsection kind.
ContentEntry as_content_entry(const SectionQueryResult::SectionEntry& section);

// In the sections band the innermost section (the later one at a boundary), in the content
// row the last content item; none when there is none.
std::optional<ContentEntry> item_at(const SongContentPosition& position);
// The item, or else the innermost section: a click on an empty part of the content row hits
// the section above it.
std::optional<ContentEntry> item_or_section_at(const SongContentPosition& position);

bool is_near_start(const ContentEntry& item, MusicalTime time, MusicalTime tolerance);
bool is_near_end(const ContentEntry& item, MusicalTime time, MusicalTime tolerance);

// Where a drop lands when the mouse is over no content item: the innermost section there, or
// the top level (the empty path, time 0) beyond every section.
struct EmptySpot
{
    Path path;
    MusicalTime start;

    friend bool operator==(const EmptySpot&, const EmptySpot&) = default;
};

std::optional<EmptySpot> empty_spot(const SongContentPosition& position);
} // namespace orbelane::music::ui
