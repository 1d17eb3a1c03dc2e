/*
 * Decides where a dragged chord or section lands from the pointer's song position: near an item's
 * edge, over a chord's middle, or over empty space in a section. Content lengths, child counts,
 * nesting depth and subsection acceptance come from song queries that write into an output
 * argument.
 */
#include "views/song/DropTargets.h"

#include "model/CommandPaths.h"
#include "model/SectionQueries.h"
#include "model/SectionTree.h"

#include <algorithm>

namespace orbelane::music::ui
{
namespace
{
int row_of(const SongContentPosition& position)
{
    return position.inContentRow ? content_row : sections_band;
}

std::optional<DropTarget> at_item_boundary(const ContentEntry& item, const SongContentPosition& position,
                                           MusicalTime tolerance)
{
    // The start is tested first, so on an item short enough to be near both edges the drop goes
    // before it.
    if (is_near_start(item, position.time, tolerance))
        return DropTarget{item.path, false, InsertionPoint{item.start, row_of(position)}};
    if (is_near_end(item, position.time, tolerance))
        return DropTarget{next_sibling_path(item.path), false,
                          InsertionPoint{item.start + item.length, row_of(position)}};
    return std::nullopt;
}

// After what the section (or the top level) already holds.
DropTarget after_content_of(const Song& song, const EmptySpot& spot)
{
    MusicalTime contentLength;
    section_content_length{spot.path}(song, contentLength);
    std::int32_t count = 0;
    content_count{spot.path}(song, count);
    // The child index equals the current count, one past the last child, so with three children it
    // is index 3. The top level is shown on the sections band.
    return {child_path(spot.path, static_cast<unsigned>(count)), false,
            InsertionPoint{spot.start + contentLength, spot.path.empty() ? sections_band : content_row}};
}

// Whether the dragged sections, inserted at path, lie no deeper than the reader accepts.
bool nests_within_limit(const Song& song, const Path& path, const std::set<Path>& dragged)
{
    int levels = 0;
    section_levels_at{dragged}(song, levels);
    // The depth limit is checked from the target's parent, using the depth of the dragged
    // sections.
    return fits_below(parent_path(path), levels);
}
} // namespace

bool lies_inside_any(const Path& path, const std::set<Path>& paths)
{
    return std::any_of(paths.begin(), paths.end(), [&](const Path& outer) {
        // Only a strictly shorter matching prefix counts: {1} holds {1,2} but does not hold {1}
        // itself.
        return outer.size() < path.size() && std::equal(outer.begin(), outer.end(), path.begin());
    });
}

std::optional<DropTarget> chord_drop_target(const Song& song, const SongContentPosition& position,
                                            MusicalTime tolerance)
{
    if (const auto item = item_at(position))
    {
        if (auto boundary = at_item_boundary(*item, position, tolerance))
            return boundary;
        // A boundary wins over replacing. A section's middle, or a chord outside the content row,
        // falls through to the empty-spot case.
        if (position.inContentRow && is_chord(*item))
            return DropTarget{item->path, true, DropRange{item->start, item->start + item->length}};
    }
    if (const auto spot = empty_spot(position))
        return after_content_of(song, *spot);
    return std::nullopt;
}

std::optional<DropTarget> sections_drop_target(const Song& song, const SongContentPosition& position,
                                               MusicalTime tolerance, const std::set<Path>& dragged)
{
    std::optional<DropTarget> target;
    const auto item = item_at(position);
    if (item && !is_chord(*item))
    {
        // Over anything inside a dragged section there is no target at all, not even an empty
        // spot.
        if (lies_inside_any(item->path, dragged))
            return std::nullopt;
        target = at_item_boundary(*item, position, tolerance);
    }
    if (!target)
    {
        const auto spot = empty_spot(position);
        // An empty part of a dragged section itself is refused as well.
        if (!spot || dragged.contains(spot->path))
            return std::nullopt;
        bool accepts = false;
        section_accepts_subsections{spot->path}(song, accepts);
        if (!accepts)
            return std::nullopt;
        target = after_content_of(song, *spot);
    }
    // Checked again on the final path, because a child path from after_content_of lies inside a
    // dragged section whenever its spot does.
    if (lies_inside_any(target->path, dragged) || !nests_within_limit(song, target->path, dragged))
        return std::nullopt;
    return target;
}
} // namespace orbelane::music::ui
