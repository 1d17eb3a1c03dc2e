/*
 * Parses SVG data into drawables and makes recoloured copies, so one parsed icon can serve several
 * colours.
 */
#include "toolkit/IconColouring.h"

#include <stdexcept>

namespace orbelane::music::ui
{
std::unique_ptr<juce::Drawable> parse_icon(const void* svgData, std::size_t svgSize)
{
    auto icon = juce::Drawable::createFromImageData(svgData, svgSize);
    if (icon == nullptr)
        throw std::invalid_argument("icon data is not an image");
    return icon;
}

std::unique_ptr<juce::Drawable> recoloured_icon(const juce::Drawable& icon, juce::Colour colour)
{
    auto copy = icon.createCopy();
    // Only exact opaque black is replaced; grey or translucent parts keep their colour.
    copy->replaceColour(juce::Colours::black, colour);
    return copy;
}
} // namespace orbelane::music::ui
