#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace orbelane::gui_test
{
// The folder given as --snapshots=<folder> on the test program's command line, if any.
std::optional<juce::File> snapshot_folder();
void set_snapshot_folder(juce::File folder);

// What the component paints, children included, at scale 1 (the software renderer).
juce::Image snapshot(juce::Component& component);

// The snapshot, also written as <name>.png into the snapshot folder when one was given, so that
// a reviewer can look at it.
juce::Image write_snapshot(juce::Component& component, const juce::String& name);

// What over painted on background gives: the expected colour of a blended pixel.
juce::Colour blended(juce::Colour background, juce::Colour over);

// Whether two colours differ by at most tolerance in every channel.
bool near_colour(juce::Colour actual, juce::Colour expected, int tolerance = 1);

// How many pixels of the area are near the colour, and how many are not: whether something (a
// text, an icon) is drawn there in that colour, or at all on a plain background.
int pixels_near(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 1);
int pixels_unlike(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 1);
} // namespace orbelane::gui_test
