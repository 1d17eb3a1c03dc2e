/*
 * Converts model chords and colours into the JUCE colours the views draw with; the section colours
 * come from the model's table, in the table's order. Each channel is capped at 255.
 */
#include "toolkit/Colours.h"

#include "model/Scales.h"

namespace orbelane::music::ui
{
juce::Colour chord_quality_colour(const Chord& chord)
{
    if (is_minor(chord))
        return colours::minorChord;
    if (is_major(chord))
        return colours::majorChord;
    return colours::otherChord;
}

juce::Colour to_juce_colour(const Color& color)
{
    // Capping instead of a plain cast keeps large values from wrapping: 300 becomes 255, not 44.
    const auto channel = [](std::uint16_t value) { return static_cast<juce::uint8>(std::min<std::uint16_t>(value, 255)); };
    return juce::Colour{channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
}

std::vector<juce::Colour> section_juce_colours()
{
    std::vector<juce::Colour> result;
    for (const auto& color : section_colour_table)
        result.push_back(to_juce_colour(color));
    return result;
}
} // namespace orbelane::music::ui
