#pragma once

#include "model/Song.h"

#include <juce_graphics/juce_graphics.h>

// The colours that several views share; each is defined here once.
namespace orbelane::music::ui
{
namespace colours
{
inline const juce::Colour minorChord{0xffa03788};
inline const juce::Colour majorChord{0xff36a09a};
// Not the fifth section colour, whose red is one step higher.
inline const juce::Colour otherChord{0xff777a89};
inline const juce::Colour noChord{0xff808080};
// The song content strip, the timeline and the project settings panel.
inline const juce::Colour panelBackground{0xff0e1848};
// Captions of the project settings panel.
inline const juce::Colour labelText{0xff858aa2};
} // namespace colours

// Minor is tested before major: a chord holding both thirds counts as minor.
juce::Colour chord_quality_colour(const Chord& chord);

juce::Colour to_juce_colour(const Color& color);

// The model's five section colours (section_colours), in palette order.
std::vector<juce::Colour> section_juce_colours();
} // namespace orbelane::music::ui
