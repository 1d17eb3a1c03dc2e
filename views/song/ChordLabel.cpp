#include "views/song/ChordLabel.h"

#include "model/KeySpelling.h"

namespace orbelane::music::ui
{
namespace
{
juce::String screen_text(const std::string& text)
{
    return juce::String::fromUTF8(with_accidental_symbols(text).c_str());
}
} // namespace

void draw_chord_label(juce::Graphics& g, juce::Rectangle<int> area, const ChordSymbol& label)
{
    const auto font = g.getCurrentFont();
    const auto suffixFont = font.withHeight(font.getHeight() * 0.66f);
    const auto head = screen_text(label.head);
    const auto suffix = screen_text(label.suffix);

    const auto blockWidth =
        static_cast<int>(font.getStringWidthFloat(head) + 1.0f + suffixFont.getStringWidthFloat(suffix));
    const auto blockHeight = static_cast<int>(font.getHeight() * 1.1f);
    const juce::Rectangle<int> block{area.getX() + area.getWidth() / 2 - blockWidth / 2,
                                     area.getY() + area.getHeight() / 2 - blockHeight / 2, blockWidth,
                                     blockHeight};

    g.drawText(head, block, juce::Justification::bottomLeft, false);
    g.setFont(suffixFont);
    g.drawText(suffix, block, juce::Justification::topRight, false);
    g.setFont(font);
}
} // namespace orbelane::music::ui
