/*
 * Paints the probe's fixed-size, opaque editor: the field colour everywhere, then the white square
 * on top, so every pixel is known.
 */
#include "tests/host/probe/ProbeEditor.h"

namespace orbelane::test_host
{
ProbeEditor::ProbeEditor(juce::AudioProcessor& processor) : AudioProcessorEditor(processor)
{
    setOpaque(true);
    setSize(width, height);
}

void ProbeEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(fieldColour));
    g.setColour(juce::Colours::white);
    g.fillRect(square);
}
} // namespace orbelane::test_host
