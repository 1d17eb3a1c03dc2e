#pragma once

#include "model/SelectionModel.h"

#include <functional>

namespace orbelane::music::ui
{
// The click rules that the song view and the piano roll share: a click on an unselected item
// selects it alone (with extend: adds it) on mouse-down; a click on a selected item selects it
// alone on mouse-up, or deselects it when it was the only one (with extend: removes it); a
// click on no item clears the selection (with extend: nothing). The owner supplies the four
// actions, which act on its current hit.
class ClickSelectionHelper
{
public:
    explicit ClickSelectionHelper(SelectionModel& selection);

    void mouseDown(bool hitPresent, bool hitSelected, bool onlyOneSelected, bool extend);
    // Only for a click without drag. Returns what clear answers when it was called, else true.
    bool mouseUp(bool extend);

    std::function<void()> add;
    std::function<void()> remove;
    std::function<void()> selectOnly;
    std::function<bool()> clear;

private:
    SelectionModel& selection;
    bool hit = false;
    bool handledOnDown = false;
    bool singleSelected = false;
};
} // namespace orbelane::music::ui
