/*
 * Draws the icon at a fixed inset on the left, vertically centred, and paints the button's name
 * after it. The text colour depends on whether the button is enabled, whether it toggles or
 * belongs to a radio group, and its toggle state.
 */
#include "toolkit/IconTextButton.h"

#include "toolkit/IconColouring.h"

#include <algorithm>
#include <cmath>

namespace orbelane::music::ui
{
IconTextButton::IconTextButton(const juce::String& name, const void* svgData, std::size_t svgSize,
                               bool clickingTogglesState)
    : juce::DrawableButton(name, ImageOnButtonBackground)
{
    setClickingTogglesState(clickingTogglesState);
    const auto icon = parse_icon(svgData, svgSize);
    const auto normal = recoloured_icon(*icon, juce::Colour{iconColour});
    const auto on = recoloured_icon(*icon, juce::Colour{onColour});
    // Only a button that toggles on click gets an on image; other buttons show the icon colour in
    // both states.
    setImages(normal.get(), nullptr, nullptr, nullptr, clickingTogglesState ? on.get() : nullptr);
}

void IconTextButton::paint(juce::Graphics& g)
{
    juce::DrawableButton::paint(g);
    // With the default inset of 10 the text starts at 36. On a button narrower than that, the
    // start is clamped to the width and the text area is empty.
    const auto textX = std::min(getWidth(), static_cast<int>(2.0f * iconInset + 16.0f));
    g.setColour(textColour());
    g.setFont(juce::Font{14.0f});
    g.drawText(getButtonText(), juce::Rectangle<int>{textX, 0, getWidth() - textX, getHeight()},
               juce::Justification::centredLeft, true);
}

juce::Rectangle<float> IconTextButton::getImageBounds() const
{
    // The icon's top is rounded to a whole pixel: a 25-pixel-high button puts it at 5 (4.5 rounded
    // away from zero).
    return {iconInset, std::round(static_cast<float>(getHeight() - 16) / 2.0f), 16.0f, 16.0f};
}

juce::Colour IconTextButton::textColour() const
{
    if (!isEnabled())
        return juce::Colour{iconColour};
    if (getClickingTogglesState() || getRadioGroupId() != 0)
        return juce::Colour{getToggleState() ? onColour : textColourOff};
    return juce::Colour{onColour};
}
} // namespace orbelane::music::ui
