/*
 * Wraps the observable's set so that equal values, compared by the defaulted equality, notify no
 * one.
 */
#include "views/frame/InsertionHover.h"

namespace orbelane::music::ui
{
bool InsertionHover::setIfChanged(std::optional<InsertionHoverPoint> point)
{
    if (point == get())
        return false;
    set(point);
    return true;
}

bool InsertionHover::clear()
{
    return setIfChanged(std::nullopt);
}
} // namespace orbelane::music::ui
