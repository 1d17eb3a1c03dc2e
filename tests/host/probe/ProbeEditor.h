#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace orbelane::test_host
{
// An editor of known pixels: a blue field with a white square.
class ProbeEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr juce::uint32 fieldColour = 0xff2050a0;
    static constexpr int width = 160;
    static constexpr int height = 100;
    static inline const juce::Rectangle<int> square{40, 30, 50, 40};

    explicit ProbeEditor(juce::AudioProcessor& processor);

    void paint(juce::Graphics& g) override;
};
} // namespace orbelane::test_host
