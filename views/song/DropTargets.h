#pragma once

#include "model/Path.h"
#include "model/Song.h"
#include "views/song/DropIndicator.h"
#include "views/song/SongContentGeometry.h"

#include <optional>
#include <set>

namespace orbelane::music::ui
{
// Where a drop at a position lands: the path the dropped items go to, whether they replace
// the chord there, and what to show meanwhile.
struct DropTarget
{
    Path path;
    bool replaces = false;
    DropIndicator indicator;

    friend bool operator==(const DropTarget&, const DropTarget&) = default;
};

// Chords dropped near an item's start go before it, near its end after it, in the middle of
// a chord replace it, and over an empty part of a section (or beyond the song) go after what
// that section holds. Reads the song it is given; run it under the song's lock.
std::optional<DropTarget> chord_drop_target(const Song& song, const SongContentPosition& position,
                                            MusicalTime tolerance);

// Sections dropped near a section's start or end go before or after it, over an empty part of
// a section that takes subsections go after what it holds. Nothing lands inside a dragged
// section: a drop there would remove the section and then insert into what was removed; nor
// where the sections would nest deeper than max_section_depth.
std::optional<DropTarget> sections_drop_target(const Song& song, const SongContentPosition& position,
                                               MusicalTime tolerance, const std::set<Path>& dragged);

// Whether one of the paths is a proper prefix of path: path lies inside that node.
bool lies_inside_any(const Path& path, const std::set<Path>& paths);
} // namespace orbelane::music::ui
