#pragma once

#include "toolkit/IconTextButton.h"
#include "model/Observable.h"
#include "model/Snapping.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <utility>
#include <vector>

namespace orbelane::music::ui
{
// The toolbar's grid chooser: shows the snapping's label and offers the grids in a menu.
class SnappingSelector : public juce::Component
{
public:
    explicit SnappingSelector(Observable<Snapping>& snapping);

    void resized() override;
    void paint(juce::Graphics& g) override;

    // What a click on the button opens: one item per grid, the current width ticked.
    juce::PopupMenu gridMenu();

private:
    void showCurrentLabel();

    Observable<Snapping>& snapping;
    std::vector<std::pair<std::string, MusicalTime>> grids;
    IconTextButton button;
};
} // namespace orbelane::music::ui
