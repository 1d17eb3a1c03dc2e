/*
 * Turns drags over the song view into song edits. DropHandlers forwards each call to the first
 * handler that wants the drag. The chord and section handlers work out a DropTarget from the song
 * under its read lock and show its indicator while the drag moves. On drop they apply remove,
 * insert or replace commands as one gesture and then select what was inserted. Each handler makes
 * its two cursors once and keeps them.
 */
#include "views/song/DropHandlers.h"

#include "model/ChordCommands.h"
#include "model/ChordQueries.h"
#include "model/Gesture.h"
#include "model/Query.h"
#include "model/SectionCommands.h"
#include "model/SectionQueries.h"
#include "views/song/DragCursors.h"
#include "views/song/DragDescriptions.h"
#include "views/song/DropTargets.h"

#include <functional>
#include <iostream>
#include <stdexcept>

namespace orbelane::music::ui
{
namespace
{
// Runs decide inside the song's read callback and copies its answer out, so the target is worked
// out while the song is locked.
template <typename Decide>
std::optional<DropTarget> decided(const Project& project, Decide decide)
{
    std::optional<DropTarget> target;
    project.song.read([&](const Song& song) { target = decide(song); });
    return target;
}

DropIndicator indicator_of(const std::optional<DropTarget>& target)
{
    // No target shows as monostate, the indicator for a drop that would do nothing.
    return target ? target->indicator : DropIndicator{std::monostate{}};
}

MusicalTime tolerance_of(const Observable<SongFrame>& frame)
{
    // Derived from the frame's current whole-note width, so it is read again on every move and
    // drop.
    return song_content::near_tolerance(frame.get().wholeNoteWidth);
}

std::set<Path> without(std::set<Path> paths, const Path& path)
{
    // The set is taken by value, and erasing a path it lacks leaves it unchanged.
    paths.erase(path);
    return paths;
}

// Applies the commands of one drop as one undo step. When a later command fails after an
// earlier one changed the song (a removal whose insertion was refused), the step is undone,
// so that a failed drop loses nothing.
void drop_as_one_step(Project& project, const std::function<void(Gesture&)>& commands)
{
    Gesture gesture(project);
    try
    {
        commands(gesture);
    }
    catch (const std::exception& error)
    {
        std::cout << "drop refused: " << error.what() << std::endl;
        // When nothing was applied there is nothing of this drop to undo, and undoing anyway would
        // revert an earlier, unrelated step.
        if (gesture.hasApplied())
            project.history.undo();
    }
}

void select_inserted(SelectionModel& selection, const Project& project, const Path& target, std::size_t count)
{
    // Called inside the gesture after the commands, so it reads the changed song. A section at
    // target is selected alone; otherwise the count sibling chord paths from target are selected.
    const auto isSection = query<bool>(project.song, is_section_at_path{target});
    if (isSection)
        selection.set(section_selection({target}));
    else
        selection.set(chord_selection(path_set(sibling_paths(target, static_cast<unsigned>(count)))));
}
} // namespace

juce::MouseCursor DropHandler::getMouseCursor(const DragSource&, bool copy)
{
    // Takes a reference to the cached slot, so a cursor made here is kept for later moves.
    auto& cursor = copy ? copying : draggingHand;
    if (!cursor)
        cursor = copy ? make_copying_cursor() : make_dragging_hand_cursor();
    return *cursor;
}

DropHandlers::DropHandlers(std::vector<std::unique_ptr<DropHandler>> handlers_) : handlers(std::move(handlers_)) {}

DropHandler* DropHandlers::interested(const DragSource& source)
{
    // Handler order decides which handler takes a drag that several would accept.
    for (const auto& handler : handlers)
        if (handler->isInterestedInDragSource(source))
            return handler.get();
    return nullptr;
}

bool DropHandlers::isInterestedInDragSource(const DragSource& source)
{
    return interested(source) != nullptr;
}

DropIndicator DropHandlers::itemDragMove(const DragSource& source, const SongContentPosition& position)
{
    if (auto* handler = interested(source))
        return handler->itemDragMove(source, position);
    return std::monostate{};
}

void DropHandlers::itemDropped(const DragSource& source, const SongContentPosition& position, bool copy)
{
    if (auto* handler = interested(source))
        handler->itemDropped(source, position, copy);
}

juce::MouseCursor DropHandlers::getMouseCursor(const DragSource& source, bool copy)
{
    if (auto* handler = interested(source))
        return handler->getMouseCursor(source, copy);
    return juce::MouseCursor::ParentCursor;
}

ChordDropHandler::ChordDropHandler(Project& project_, Observable<SongFrame>& frame_, SelectionModel& selection_)
    : project(project_), frame(frame_), selection(selection_)
{
}

bool ChordDropHandler::isInterestedInDragSource(const DragSource& source)
{
    // Takes palette entries and song chord paths; section-path drags are not taken here.
    return has_drag_tag(source.description, drag_tags::chord_entries)
           || has_drag_tag(source.description, drag_tags::chords_from_paths);
}

DropIndicator ChordDropHandler::itemDragMove(const DragSource&, const SongContentPosition& position)
{
    // Move and drop work out the target the same way, so as long as the song is unchanged, a drop
    // does what the last indicator showed.
    const auto tolerance = tolerance_of(frame);
    return indicator_of(
        decided(project, [&](const Song& song) { return chord_drop_target(song, position, tolerance); }));
}

void ChordDropHandler::itemDropped(const DragSource& source, const SongContentPosition& position, bool copy)
{
    const auto tolerance = tolerance_of(frame);
    const auto target =
        decided(project, [&](const Song& song) { return chord_drop_target(song, position, tolerance); });
    if (!target)
        return;

    const auto fromPaths = has_drag_tag(source.description, drag_tags::chords_from_paths);
    // Palette drags carry no paths, so nothing is removed for them.
    const auto dragged = fromPaths ? paths_from_drag(source.description) : std::set<Path>{};
    // Song chords are read by path in ascending order. An empty result, like an empty palette
    // drag, drops nothing.
    const auto entries = fromPaths ? query<std::vector<ChordEntry>>(
                                         project.song, chords_at{std::vector<Path>(dragged.begin(), dragged.end())})
                                   : chord_entries_from_drag(source.description);
    if (entries.empty())
        return;
    // A chord replaced by a drag that holds it stays where it is: it is not removed first.
    const auto removed = target->replaces ? without(dragged, target->path) : dragged;
    // A copy, or a drag with nothing to remove, leaves the sources in place and needs no path
    // shift.
    const auto moving = !copy && !removed.empty();
    // path_after_removal restates the target for the song as it will be once the removed chords
    // are gone, which is why removal is applied first below.
    const auto path = moving ? path_after_removal(target->path, removed) : target->path;

    drop_as_one_step(project, [&](Gesture& gesture) {
        if (moving)
            gesture.apply(remove_chords{removed});
        if (target->replaces)
            gesture.apply(replace_chord_at{path, entries, {}, {}, {}});
        else
            gesture.apply(insert_chords{entries, path, true, {}});
        // Not reached when a command throws, so a refused drop leaves the selection as it was.
        select_inserted(selection, project, path, entries.size());
    });
}

SectionsDropHandler::SectionsDropHandler(Project& project_, Observable<SongFrame>& frame_,
                                         SelectionModel& selection_)
    : project(project_), frame(frame_), selection(selection_)
{
}

bool SectionsDropHandler::isInterestedInDragSource(const DragSource& source)
{
    return has_drag_tag(source.description, drag_tags::sections_from_paths);
}

DropIndicator SectionsDropHandler::itemDragMove(const DragSource& source, const SongContentPosition& position)
{
    const auto tolerance = tolerance_of(frame);
    // Decoded on every move because the target depends on which sections are being dragged.
    const auto dragged = paths_from_drag(source.description);
    return indicator_of(decided(
        project, [&](const Song& song) { return sections_drop_target(song, position, tolerance, dragged); }));
}

void SectionsDropHandler::itemDropped(const DragSource& source, const SongContentPosition& position, bool copy)
{
    const auto tolerance = tolerance_of(frame);
    const auto dragged = paths_from_drag(source.description);
    const auto target = decided(
        project, [&](const Song& song) { return sections_drop_target(song, position, tolerance, dragged); });
    if (!target || dragged.empty())
        return;

    // The copies are read before any removal, while the dragged paths still name those sections.
    const auto copies =
        query<std::vector<Section>>(project.song, copy_sections_at{std::vector<Path>(dragged.begin(), dragged.end())});
    // A copy keeps the sources, so the target path needs no shift; a move shifts it to account for
    // the removed sections.
    const auto path = copy ? target->path : path_after_removal(target->path, dragged);

    drop_as_one_step(project, [&](Gesture& gesture) {
        if (!copy)
            gesture.apply(remove_sections{dragged});
        gesture.apply(insert_sections{copies, path, {}});
        // Selects as many sibling paths from path as there were copies.
        selection.set(section_selection(path_set(sibling_paths(path, static_cast<unsigned>(copies.size())))));
    });
}
} // namespace orbelane::music::ui
