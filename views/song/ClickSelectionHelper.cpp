/*
 * Splits one click's selection change between mouse-down and mouse-up, remembering in between
 * whether an item was hit, whether it was the only selected one and whether mouse-down already
 * acted.
 */
#include "views/song/ClickSelectionHelper.h"

namespace orbelane::music::ui
{
ClickSelectionHelper::ClickSelectionHelper(SelectionModel& selection_) : selection(selection_) {}

void ClickSelectionHelper::mouseDown(bool hitPresent, bool hitSelected, bool onlyOneSelected, bool extend)
{
    hit = hitPresent;
    singleSelected = hitSelected && onlyOneSelected;
    handledOnDown = false;
    // A hit on an already selected item waits for mouse-up, so a drag that starts on it keeps the
    // whole selection.
    if (!hitPresent || hitSelected)
        return;
    if (extend)
        add();
    else
        selectOnly();
    handledOnDown = true;
}

bool ClickSelectionHelper::mouseUp(bool extend)
{
    auto answer = true;
    if (hit && !handledOnDown)
    {
        if (extend || singleSelected)
            remove();
        else
            selectOnly();
    }
    else if (!hit && !extend)
    {
        answer = clear();
    }
    handledOnDown = false;
    singleSelected = false;
    return answer;
}
} // namespace orbelane::music::ui
