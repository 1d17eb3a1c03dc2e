#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
// The dragging-hand and copying cursors of a drag, drawn here: the framework's own ones are
// decoded from GIF data by a decoder that reads before its buffer.
juce::MouseCursor make_dragging_hand_cursor();
juce::MouseCursor make_copying_cursor();
} // namespace orbelane::music::ui
