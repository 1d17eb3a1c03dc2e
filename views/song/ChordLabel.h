#pragma once

#include "model/ChordSymbols.h"
#include "model/Song.h"

#include <juce_graphics/juce_graphics.h>

namespace orbelane::music::ui
{
// The chord's symbol in the editor's chord-symbol style against the scale: roman numerals
// for 0, pitch names for 1 and for any other value (a saved state may hold one). Never
// throws, so that painting cannot fail on an odd scale.
ChordSymbol chord_label(const Chord& chord, const Scale& scale, int chordSymbolStyle);

// The head in the current font and the suffix smaller and raised beside it, the two as one
// block centred in the rectangle, with the music flat and sharp signs. Leaves the font as it
// found it.
void draw_chord_label(juce::Graphics& g, juce::Rectangle<int> area, const ChordSymbol& label);
} // namespace orbelane::music::ui
