/*
 * Starts a resize from the mouse and edge times and the item paths, then turns each snapped mouse
 * delta into one length change per item. All changes go through a single Gesture, and each item
 * remembers any refused shrink.
 */
#include "views/song/ResizeDrag.h"

#include "model/SectionCommands.h"

namespace orbelane::music::ui
{
ResizeDrag::ResizeDrag(Project& project, MusicalTime mouse, MusicalTime edge, const std::vector<Path>& paths,
                       const Snapping& snapping)
    : gesture(project), snapper(mouse, edge, snapping)
{
    for (const auto& path : paths)
        items.push_back({path, 0});
}

void ResizeDrag::step(MusicalTime mouse)
{
    if (gesture.hasEnded())
        return;
    const auto delta = snapper.update(mouse);
    if (delta == 0)
        return;
    for (auto& item : items)
    {
        // An item holding a refused shrink absorbs deltas while the sum stays negative. For
        // example, pending -2 and delta +1 leave -1 pending and send no command.
        if (item.pending != 0 && item.pending + delta < 0)
        {
            item.pending += delta;
            continue;
        }
        const auto length = item.pending + delta;
        item.pending = 0;
        change_item_length command{item.path, length, 0, 0, {}, [&item](MusicalTime refused) { item.pending = refused; },
                                   {}};
        // When the gesture does not apply a command, the remaining items get no change for this
        // step.
        if (!gesture.apply(std::move(command)))
            return;
    }
}
} // namespace orbelane::music::ui
