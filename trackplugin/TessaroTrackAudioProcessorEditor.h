#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TessaroTrackAudioProcessor;

// The window of a Tessaro Track instance: the name of the track it plays or, while it plays
// none, the start of its id (Tessaro Main's output menu shows the same) and how to connect it.
// No controls; it follows the assignment by repainting every 500 ms. While Tessaro Main is
// gone, an assigned instance keeps showing its track and says that the link is down.
class TessaroTrackAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int editorWidth = 310;
    static constexpr int editorHeight = 160;
    static constexpr int repaintIntervalMs = 500;
    static constexpr const char* linkDownText = "Not connected to Tessaro Main";

    explicit TessaroTrackAudioProcessorEditor(TessaroTrackAudioProcessor& processor);
    ~TessaroTrackAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    struct SharedTypeface;

    juce::Font textFont(float height) const;
    // What the unassigned view says, by the kind of plugin the host loaded.
    static juce::String helpText(juce::AudioProcessor::WrapperType wrapperType);
    // "ID: " and the first four hexadecimal digits of the id.
    static juce::String idLine(const juce::Uuid& id);

    void timerCallback() override;
    void paintAssigned(juce::Graphics& g, const juce::String& trackName, bool linked);
    void paintUnassigned(juce::Graphics& g);

    TessaroTrackAudioProcessor& trackProcessor;
    juce::SharedResourcePointer<SharedTypeface> sharedTypeface;
};
