#pragma once

#include "model/Gesture.h"
#include "model/MusicalTime.h"
#include "model/Path.h"
#include "model/Project.h"
#include "model/Snapping.h"

#include <vector>

namespace orbelane::music::ui
{
// Dragging the end of the selected sections or chord entries: each mouse step lengthens or
// shortens every item by the snapped distance, the whole drag one undo step. An item the
// model refuses to shorten further keeps the refused part pending, so it grows again only
// once the mouse is back where the shrinking stopped. Any other change of the song (an undo,
// a redo, a new song) ends the drag: its later steps apply nothing.
class ResizeDrag
{
public:
    ResizeDrag(Project& project, MusicalTime mouse, MusicalTime edge, const std::vector<Path>& paths,
               const Snapping& snapping);

    void step(MusicalTime mouse);
    bool hasEnded() const { return gesture.hasEnded(); }

private:
    struct Item
    {
        Path path;
        MusicalTime pending;
    };

    Gesture gesture;
    std::vector<Item> items;
    DragSnapper snapper;
};
} // namespace orbelane::music::ui
