/*
 * Switches chord symbols between pitch names and roman numerals. The two buttons reflect a shared
 * Observable<int>, in which 0 stands for roman numerals and 1 for pitch names. Clicks only set the
 * observable. The toggle states come solely from showCurrentStyle, which runs on every change of
 * the value and once on construction.
 */
#include "editor/toolbar/ChordSymbolisationSwitch.h"

namespace orbelane::music::ui
{
namespace
{
constexpr int romanNumeralsValue = 0;
constexpr int pitchNamesValue = 1;
constexpr int radioGroup = 1;
} // namespace

ChordSymbolisationSwitch::ChordSymbolisationSwitch(Observable<int>& style)
    : chordSymbolisation(style)
{
    pitchNames.setButtonText("Am");
    romanNumerals.setButtonText("vi");
    pitchNames.setConnectedEdges(juce::Button::ConnectedOnRight);
    romanNumerals.setConnectedEdges(juce::Button::ConnectedOnLeft);
    for (auto* button : {&pitchNames, &romanNumerals})
    {
        button->setRadioGroupId(radioGroup, juce::dontSendNotification);
        // The buttons never toggle themselves; their state follows the observable, so any value
        // other than 0 or 1 lights neither.
        button->setClickingTogglesState(false);
        addAndMakeVisible(*button);
    }
    pitchNames.onClick = [this] { chordSymbolisation.set(pitchNamesValue); };
    romanNumerals.onClick = [this] { chordSymbolisation.set(romanNumeralsValue); };
    chordSymbolisation.subscribePermanently([this] { showCurrentStyle(); });
    showCurrentStyle();
}

void ChordSymbolisationSwitch::showCurrentStyle()
{
    pitchNames.setToggleState(chordSymbolisation.get() == pitchNamesValue, juce::dontSendNotification);
    romanNumerals.setToggleState(chordSymbolisation.get() == romanNumeralsValue, juce::dontSendNotification);
}

void ChordSymbolisationSwitch::resized()
{
    const auto w = getWidth();
    // An odd width gives the extra pixel to the left button: 101 px splits into 51 and 50.
    const auto half = static_cast<int>(w * 0.5);
    pitchNames.setBounds(0, 0, w - half, getHeight());
    romanNumerals.setBounds(w - half, 0, half, getHeight());
}

void ChordSymbolisationSwitch::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
}
} // namespace orbelane::music::ui
