#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace orbelane::test_host
{
// A test instrument that lets tests see what a host does: a steady sine on every output
// channel, and one note-on at the beat its state names, sent when the host's transport plays
// across that beat. Its state is that beat as a little-endian double.
class ProbeProcessor : public juce::AudioProcessor
{
public:
    static constexpr double sineHz = 440.0;
    static constexpr float sineLevel = 0.25f;
    static constexpr int noteNumber = 60;

    ProbeProcessor();

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

private:
    void renderSine(juce::AudioBuffer<float>& buffer);
    void sendNoteIfDue(int numSamples, juce::MidiBuffer& midi);

    std::atomic<double> noteBeat = 1.0;
    double phase = 0.0;
    double phasePerSample = 0.0;
};
} // namespace orbelane::test_host
