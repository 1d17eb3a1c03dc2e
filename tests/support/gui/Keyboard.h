#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::gui_test
{
// Delivers a key press to the focused component through its window's peer, as the X server's
// key events are: key down, the press with its modifiers held, key up. Throws
// std::logic_error when no component of ours has the keyboard focus.
void press_key(const juce::KeyPress& key);

// Each character as a key press.
void type_text(const juce::String& text);
} // namespace orbelane::gui_test
