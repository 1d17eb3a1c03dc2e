#pragma once

#include "model/MusicalTime.h"
#include "model/Observable.h"

#include <optional>

namespace orbelane::music::ui
{
// The snapped time under the mouse in the piano roll, and whether a note could be inserted
// there.
struct InsertionHoverPoint
{
    MusicalTime time;
    bool canInsert = false;

    friend bool operator==(const InsertionHoverPoint&, const InsertionHoverPoint&) = default;
};

// Written by the piano roll, drawn by the timeline, read by Paste; empty while the mouse is
// elsewhere. Not saved.
class InsertionHover : public Observable<std::optional<InsertionHoverPoint>>
{
public:
    // Assigns and notifies only when presence, time or canInsert differ; returns whether it did.
    bool setIfChanged(std::optional<InsertionHoverPoint> point);
    // Empties it, notifying only when it held a value.
    bool clear();
};
} // namespace orbelane::music::ui
