#pragma once

#include "toolkit/IconButton.h"
#include "model/Event.h"
#include "model/Observable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
// Two connected buttons below the piano roll: "move" edits positions and lengths, "volume"
// edits velocities.
class EditingModeSwitch : public juce::Component
{
public:
    explicit EditingModeSwitch(Observable<bool>& velocityMode);

    void resized() override;

    IconButton& moveButton() { return move; }
    IconButton& volumeButton() { return volume; }

private:
    void showMode();

    Observable<bool>& velocityMode;
    IconButton move;
    IconButton volume;
    Event::Subscription modeChanged;
};
} // namespace orbelane::music::ui
