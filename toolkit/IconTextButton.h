#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>

namespace orbelane::music::ui
{
// A button with a 16 x 16 SVG icon at its left and its name as text beside it.
class IconTextButton : public juce::DrawableButton
{
public:
    static constexpr juce::uint32 onColour = 0xffffffff;
    static constexpr juce::uint32 textColourOff = 0xff848aa4;
    static constexpr juce::uint32 iconColour = 0xff3c519b;

    IconTextButton(const juce::String& name, const void* svgData, std::size_t svgSize, bool clickingTogglesState);

    void paint(juce::Graphics& g) override;
    juce::Rectangle<float> getImageBounds() const override;

    // Dark blue while disabled; on a button that toggles white when on, grey when off;
    // otherwise white.
    juce::Colour textColour() const;

    float iconInset = 10.0f;
};
} // namespace orbelane::music::ui
