#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <memory>

namespace orbelane::music::ui
{
// The icon drawn from SVG data; throws std::invalid_argument when the data is no SVG.
std::unique_ptr<juce::Drawable> parse_icon(const void* svgData, std::size_t svgSize);

// A copy of the icon with its pure black replaced by colour.
std::unique_ptr<juce::Drawable> recoloured_icon(const juce::Drawable& icon, juce::Colour colour);
} // namespace orbelane::music::ui
