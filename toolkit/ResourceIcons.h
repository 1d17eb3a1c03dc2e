/*
 * Builds the icon buttons from embedded resources looked up by name and passes the resources'
 * bytes to the button constructors, which parse them.
 */
#pragma once

#include "toolkit/IconButton.h"
#include "toolkit/IconTextButton.h"
#include "resources/Resources.h"

#include <string_view>

namespace orbelane::music::ui
{
// Icon buttons whose icons are embedded resources, named as in resources/.
inline IconButton resource_icon_button(const juce::String& name, std::string_view icon,
                                       std::string_view toggledOnIcon = {})
{
    const auto normal = resources::get(icon);
    // An empty toggled-on name means one icon serves both states, recoloured by IconButton.
    if (toggledOnIcon.empty())
        return IconButton(name, normal.data(), normal.size());
    const auto toggled = resources::get(toggledOnIcon);
    return IconButton(name, normal.data(), normal.size(), toggled.data(), toggled.size());
}

inline IconTextButton resource_icon_text_button(const juce::String& name, std::string_view icon,
                                                bool clickingTogglesState)
{
    const auto svg = resources::get(icon);
    return IconTextButton(name, svg.data(), svg.size(), clickingTogglesState);
}
} // namespace orbelane::music::ui
