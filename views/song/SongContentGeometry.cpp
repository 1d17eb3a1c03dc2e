/*
 * Converts between musical time and pixels at a given whole-note width. It turns a mouse point
 * into a position: its time, the sections and content entries found at that time, and whether the
 * point lies below the section band. The item helpers pick the last entry found, fall back from
 * the content row to the section, and test whether a time is near an item's start or end.
 */
#include "views/song/SongContentGeometry.h"

#include "model/Query.h"

#include <cmath>

namespace orbelane::music::ui
{
namespace song_content
{
namespace
{
constexpr double ticks = static_cast<double>(ticks_per_whole_note);
// 70 px at a quarter of the whole-note width: the ticks of 280 px.
constexpr double minimum_section_quarter_pixels = 70.0;
} // namespace

int x_of_time(MusicalTime time, float wholeNoteWidth)
{
    // The result is truncated toward zero. At a width of 200 px, a quarter of ticks_per_whole_note
    // maps to 50 px.
    return static_cast<int>(static_cast<double>(wholeNoteWidth) * static_cast<double>(time.ticks()) / ticks);
}

int width_of_length(MusicalTime length, float wholeNoteWidth)
{
    return x_of_time(length, wholeNoteWidth);
}

MusicalTime time_at_x(float x, float wholeNoteWidth)
{
    // This is the inverse, and it also truncates, so mapping a time to x and back can come out
    // below the original time.
    return static_cast<std::int64_t>(static_cast<double>(x / wholeNoteWidth) * ticks);
}

MusicalTime minimum_section_length(float wholeNoteWidth)
{
    // A section needs 280 px to get its own box. At a whole-note width of 140 px, that is 70 / 35
    // = 2 whole notes.
    return static_cast<std::int64_t>(minimum_section_quarter_pixels / (static_cast<double>(wholeNoteWidth) * 0.25)
                                     * ticks);
}

MusicalTime near_tolerance(float wholeNoteWidth)
{
    // The tolerance is near_pixels turned into ticks at the current zoom, so it shrinks in ticks
    // as the view zooms in.
    return time_at_x(static_cast<float>(near_pixels), wholeNoteWidth);
}
} // namespace song_content

SongContentPosition song_content_position(const Song& song, float wholeNoteWidth, juce::Point<float> mouse)
{
    SongContentPosition position;
    position.time = song_content::time_at_x(mouse.x, wholeNoteWidth);
    // The query spans only the mouse time itself, with the same minimum length that paint uses, so
    // hit tests sort sections the way they are drawn.
    sections_in_range{position.time, position.time, song_content::minimum_section_length(wholeNoteWidth)}(
        song, position.items);
    // Only points strictly below the band's bottom count as the content row; the bottom line
    // itself belongs to the band.
    position.inContentRow = mouse.y > static_cast<float>(song_content::sections_band_bottom);
    return position;
}

SongContentPosition song_content_position(const Project& project, float wholeNoteWidth, juce::Point<float> mouse)
{
    SongContentPosition position;
    project.song.read([&](const Song& song) { position = song_content_position(song, wholeNoteWidth, mouse); });
    return position;
}

bool is_chord(const ContentEntry& entry)
{
    return std::holds_alternative<Chord>(entry.item);
}

const Chord* chord_of(const ContentEntry& entry)
{
    return std::get_if<Chord>(&entry.item);
}

ContentEntry as_content_entry(const SectionQueryResult::SectionEntry& section)
{
    return {section.path, section.start, section.length, SectionLabel{section.name, section.color}};
}

std::optional<ContentEntry> item_at(const SongContentPosition& position)
{
    if (position.inContentRow)
    {
        if (position.items.content.empty())
            return std::nullopt;
        // The last entry found is taken; for sections, empty_spot treats the last one as the
        // innermost.
        return position.items.content.back();
    }
    if (position.items.sections.empty())
        return std::nullopt;
    return as_content_entry(position.items.sections.back());
}

std::optional<ContentEntry> item_or_section_at(const SongContentPosition& position)
{
    // This differs from item_at only in the content row: when no content entry is there, it falls
    // back to the section at that time.
    if (auto item = item_at(position))
        return item;
    if (position.items.sections.empty())
        return std::nullopt;
    return as_content_entry(position.items.sections.back());
}

bool is_near_start(const ContentEntry& item, MusicalTime time, MusicalTime tolerance)
{
    return item.start <= time && time - item.start <= tolerance;
}

// Only times at or before the end count. With an end of 960 and a tolerance of 20, times from 940
// to 960 match.
bool is_near_end(const ContentEntry& item, MusicalTime time, MusicalTime tolerance)
{
    const auto end = item.start + item.length;
    return time <= end && end - time <= tolerance;
}

std::optional<EmptySpot> empty_spot(const SongContentPosition& position)
{
    // A spot is empty only when no content entry is at the time. It then carries the innermost
    // section's path and start, or is default-built when no section is there.
    if (!position.items.content.empty())
        return std::nullopt;
    if (position.items.sections.empty())
        return EmptySpot{};
    const auto& innermost = position.items.sections.back();
    return EmptySpot{innermost.path, innermost.start};
}
} // namespace orbelane::music::ui
