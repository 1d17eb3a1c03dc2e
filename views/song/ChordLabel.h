#pragma once

#include "model/ChordSymbols.h"

#include <juce_graphics/juce_graphics.h>

namespace orbelane::music::ui
{
// Draws the head in the current font and the suffix smaller and raised beside it, the two as
// one block centred in the area, with the music flat and sharp signs. The font stays as it was.
void draw_chord_label(juce::Graphics& g, juce::Rectangle<int> area, const ChordSymbol& label);
} // namespace orbelane::music::ui
