/*
 * Two radio-grouped icon buttons mirror the boolean velocityMode. Clicking either one flips the
 * value, and the subscription then sets both toggle states from the new value. The buttons
 * therefore always show the observable rather than their own click state.
 */
#include "views/pianoroll/EditingModeSwitch.h"

#include "toolkit/TessaroLookAndFeel.h"
#include "resources/Resources.h"

#include <span>

namespace orbelane::music::ui
{
namespace
{
constexpr const char* moveIcon = "drag_svg";
constexpr const char* volumeIcon = "soundhigh_svg";
} // namespace

EditingModeSwitch::EditingModeSwitch(Observable<bool>& velocityMode_)
    : velocityMode(velocityMode_), move("move", resources::get(moveIcon).data(), resources::get(moveIcon).size()),
      volume("volume", resources::get(volumeIcon).data(), resources::get(volumeIcon).size())
{
    for (auto* button : {&move, &volume})
    {
        button->setRadioGroupId(1);
        apply_icon_button_colours(*button);
        button->onClick = [this] { velocityMode.set(!velocityMode.get()); };
        addAndMakeVisible(*button);
    }
    move.setConnectedEdges(juce::Button::ConnectedOnRight);
    volume.setConnectedEdges(juce::Button::ConnectedOnLeft);
    move.setTooltip("Enable to move notes and edit note lengths.");
    volume.setTooltip("Enable to edit note velocities. Hold left mouse button down on a note and drag up to "
                      "increase, down to decrease velocity.");
    modeChanged = velocityMode.event.subscribe([this] { showMode(); });
    showMode();
}

void EditingModeSwitch::showMode()
{
    // dontSendNotification keeps these calls from running onClick, which would flip the mode a
    // second time.
    move.setToggleState(!velocityMode.get(), juce::dontSendNotification);
    volume.setToggleState(velocityMode.get(), juce::dontSendNotification);
}

void EditingModeSwitch::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Move takes the left half, rounded down, and volume takes the rest; a width of 79 gives 39
    // and 40 pixels.
    move.setBounds(0, 0, std::min(w, w / 2), h);
    volume.setBounds(move.getRight(), 0, w - move.getWidth(), h);
}
} // namespace orbelane::music::ui
