/*
 * Draws the button's SVG icon in the button's current text colours. The images are rebuilt from
 * recoloured copies of the parsed icons, lazily at the first paint after a colour change, and
 * shown in a fixed 16 by 16 square at the centre.
 */
#include "toolkit/IconButton.h"

#include "toolkit/IconColouring.h"

namespace orbelane::music::ui
{
IconButton::IconButton(const juce::String& name, const void* svgData, std::size_t svgSize,
                       const void* toggledOnSvgData, std::size_t toggledOnSvgSize)
    : juce::DrawableButton(name, ImageOnButtonBackground), icon(parse_icon(svgData, svgSize))
{
    if (toggledOnSvgData != nullptr)
        toggledOnIcon = parse_icon(toggledOnSvgData, toggledOnSvgSize);
    updateImages();
}

void IconButton::colourChanged()
{
    imagesDirty = true;
    repaint();
}

void IconButton::paint(juce::Graphics& g)
{
    if (imagesDirty)
        updateImages();
    juce::DrawableButton::paint(g);
}

juce::Rectangle<float> IconButton::getImageBounds() const
{
    // Integer halving places the square: a 25 by 20 button gets it at (4, 2).
    return juce::Rectangle<int>{getWidth() / 2 - 8, getHeight() / 2 - 8, 16, 16}.toFloat();
}

void IconButton::updateImages()
{
    imagesDirty = false;
    const auto onColour = findColour(textColourOnId);
    const auto offColour = toggledOnIcon != nullptr ? onColour : findColour(textColourId);
    const auto normal = recoloured_icon(*icon, offColour);
    const auto on = recoloured_icon(toggledOnIcon != nullptr ? *toggledOnIcon : *icon, onColour);
    // DrawableButton copies the drawables it is given, so the recoloured locals can go when this
    // returns.
    setImages(normal.get(), nullptr, nullptr, nullptr, on.get());
}
} // namespace orbelane::music::ui
