#pragma once

#include "model/SelectionModel.h"

#include <functional>

namespace orbelane::music::ui
{
// What a click does to the selection in a view whose items can be selected: the song view's
// sections and chords, the piano roll's notes. The owner supplies the facts of each click and
// the four actions, which act on the item the owner hit last.
//
// A click on an unselected item selects it alone (with extend: adds it) already at mouse-down,
// so that a drag starts with it selected. A click on a selected item selects it alone, or
// deselects it when it was the only one (with extend: removes it). A click on no item clears
// the selection (with extend: nothing).
class ClickSelectionHelper
{
public:
    explicit ClickSelectionHelper(SelectionModel& selection);

    void mouseDown(bool hitPresent, bool hitSelected, bool onlyOneSelected, bool extend);
    // Only for a click without a drag. Returns clear's answer when it cleared, else true.
    bool mouseUp(bool extend);

    std::function<void()> add;
    std::function<void()> remove;
    std::function<void()> selectOnly;
    // Empties the selection; tells whether it held anything this view selects.
    std::function<bool()> clear;

private:
    SelectionModel& selection;
    bool hit = false;
    bool handledOnDown = false;
    bool singleSelected = false;
};
} // namespace orbelane::music::ui
