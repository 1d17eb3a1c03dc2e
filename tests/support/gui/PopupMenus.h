#pragma once

#include "tests/support/gui/Mouse.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::gui_test
{
// The item of an open popup menu with this text, in a menu window of its own or one inside a
// component of ours; null when no open menu has it.
juce::Component* find_menu_item(const juce::String& text);

// Waits for the item to show, then moves the mouse onto it and clicks it, as a user does (a
// menu ignores clicks in its first quarter second). Returns whether the item showed in time.
bool choose_menu_item(Mouse& mouse, const juce::String& text, int timeoutMs = 5000);
} // namespace orbelane::gui_test
