#pragma once

#include "editor/toolbar/ChordSymbolisationSwitch.h"
#include "editor/toolbar/SnappingSelector.h"
#include "editor/toolbar/TransportControls.h"
#include "editor/toolbar/UpdateButton.h"
#include "model/SelectionModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orbelane::music::ui
{
// The bar under the menu: the logo, the transport in the middle, and at the right the update
// button, the chord-symbol switch and the snapping selector. A click on its empty area clears
// the selection.
class Toolbar : public juce::Component
{
public:
    Toolbar(Project& project, SelectionModel& selection, TransportControl& transport,
            Observable<Snapping>& snapping, Observable<int>& chordSymbolisation,
            const std::string& updateServiceAddress = update_service_address());

    void resized() override;
    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    SelectionModel& selection;
    TransportControls transportControls;
    SnappingSelector snappingSelector;
    ChordSymbolisationSwitch chordSymbolisationSwitch;
    UpdateButton updateButton;
    std::unique_ptr<juce::Drawable> logo;
};
} // namespace orbelane::music::ui
