/*
 * Turns a chord and a scale into a chord symbol made of a head and a suffix, falling back to
 * C-major spelling when spelling throws, and paints that symbol with the suffix in a smaller font.
 */
#include "views/song/ChordLabel.h"

#include "model/KeySpelling.h"

#include <exception>

namespace orbelane::music::ui
{
namespace
{
// The suffix is drawn at 0.66 of the head's font height, so a 15 px head gives a 9.9 px suffix.
constexpr float suffix_scale = 0.66f;
constexpr float block_height_scale = 1.1f;

ChordSymbol pitch_name_label(const Chord& chord, const Scale& scale)
{
    return {pitch_name_chord_head(chord, scale), chord_suffix(chord)};
}
} // namespace

ChordSymbol chord_label(const Chord& chord, const Scale& scale, int chordSymbolStyle)
{
    try
    {
        // Only the roman-numeral value selects roman numerals; every other int falls through to
        // pitch names.
        if (chordSymbolStyle == static_cast<int>(ChordSymbolisation::roman_numerals))
            return {roman_chord_head(chord, scale), chord_suffix(chord)};
        return pitch_name_label(chord, scale);
    }
    catch (const std::exception&)
    {
        // A scale the spelling cannot handle still gets a readable name, spelt in C major.
        return pitch_name_label(chord, make_c_major());
    }
}

void draw_chord_label(juce::Graphics& g, juce::Rectangle<int> area, const ChordSymbol& label)
{
    const auto headFont = g.getCurrentFont();
    const auto suffixFont = headFont.withHeight(headFont.getHeight() * suffix_scale);
    const auto head = juce::String::fromUTF8(with_accidental_symbols(label.head).c_str());
    const auto suffix = juce::String::fromUTF8(with_accidental_symbols(label.suffix).c_str());

    // The block is the two widths plus one pixel between them, so the bottom-left head and the
    // top-right suffix meet without overlapping.
    const auto blockWidth = static_cast<int>(headFont.getStringWidthFloat(head) + 1.0f
                                             + suffixFont.getStringWidthFloat(suffix));
    // The block is 1.1 head heights tall, for example 22 px for a 20 px head, and is centred in
    // area.
    const auto blockHeight = static_cast<int>(headFont.getHeight() * block_height_scale);
    const juce::Rectangle<int> block{area.getX() + area.getWidth() / 2 - blockWidth / 2,
                                     area.getY() + area.getHeight() / 2 - blockHeight / 2, blockWidth, blockHeight};

    g.drawText(head, block, juce::Justification::bottomLeft, false);
    g.setFont(suffixFont);
    g.drawText(suffix, block, juce::Justification::topRight, false);
    g.setFont(headFont);
}
} // namespace orbelane::music::ui
