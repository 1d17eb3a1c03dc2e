#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::gui_test
{
// Runs xdotool with these arguments (no shell) against the test's X display, pumping the message
// loop meanwhile, and returns whether it finished within the time and succeeded. Its events are
// real X events: they reach our windows through the X server as a user's do.
bool xdotool(const juce::StringArray& arguments, int timeoutMs = 5000);

// The X window id of the component's window, as xdotool's --window takes it.
juce::String x_window_id(const juce::Component& onDesktop);
} // namespace orbelane::gui_test
