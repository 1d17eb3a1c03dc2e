#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::test_host
{
// What the X server shows of a component that is on the desktop, native child windows (a
// plugin's own view) included. Throws std::runtime_error when there is no display, the
// component has no window or the screen is not true colour.
juce::Image grab_window(const juce::Component& onDesktop);

// Writes image to file as PNG, replacing it; returns whether that worked.
bool save_png(const juce::Image& image, const juce::File& file);
} // namespace orbelane::test_host
