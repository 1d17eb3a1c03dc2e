/*
 * Each block clears the incoming MIDI, writes the same sine sample to every output channel, then
 * asks the play head whether the note beat falls inside the block and, if so, adds one note-on
 * there. The beat is the whole state, held in an atomic and written or read as a single double.
 */
#include "tests/host/probe/ProbeProcessor.h"

#include "tests/host/probe/ProbeEditor.h"

#include <cmath>

namespace orbelane::test_host
{
ProbeProcessor::ProbeProcessor()
    : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
}

const juce::String ProbeProcessor::getName() const
{
    return JucePlugin_Name;
}

void ProbeProcessor::prepareToPlay(double sampleRate, int)
{
    phase = 0.0;
    // At 48 kHz the phase advances 2π × 440 / 48000 ≈ 0.0576 rad per sample.
    phasePerSample = juce::MathConstants<double>::twoPi * sineHz / sampleRate;
}

bool ProbeProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    const auto output = layout.getMainOutputChannelSet();
    return layout.inputBuses.isEmpty()
           && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

void ProbeProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    midi.clear();
    renderSine(buffer);
    sendNoteIfDue(buffer.getNumSamples(), midi);
}

void ProbeProcessor::renderSine(juce::AudioBuffer<float>& buffer)
{
    for (int sample = 0; sample < buffer.getNumSamples(); ++sample)
    {
        const auto value = sineLevel * static_cast<float>(std::sin(phase));
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.setSample(channel, sample, value);
        // fmod keeps the phase within one turn however long the run.
        phase = std::fmod(phase + phasePerSample, juce::MathConstants<double>::twoPi);
    }
}

void ProbeProcessor::sendNoteIfDue(int numSamples, juce::MidiBuffer& midi)
{
    const auto* playHead = getPlayHead();
    const auto position = playHead ? playHead->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();
    // No note without a playing transport that reports both its beat position and its tempo.
    if (!position || !position->getIsPlaying() || !position->getPpqPosition() || !position->getBpm())
        return;
    const auto samplesPerBeat = getSampleRate() * 60.0 / *position->getBpm();
    // At 120 bpm and 48 kHz a beat is 24000 samples; a block starting at beat 2.496 puts beat 2.5
    // at round(0.004 × 24000) = 96. A negative offset is a beat already passed, and one at or past
    // numSamples belongs to a later block.
    const auto offset = std::llround((noteBeat.load() - *position->getPpqPosition()) * samplesPerBeat);
    if (offset >= 0 && offset < numSamples)
        midi.addEvent(juce::MidiMessage::noteOn(1, noteNumber, juce::uint8{100}), static_cast<int>(offset));
}

juce::AudioProcessorEditor* ProbeProcessor::createEditor()
{
    return new ProbeEditor(*this);
}

void ProbeProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    juce::MemoryOutputStream(destination, false).writeDouble(noteBeat.load());
}

void ProbeProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // Data of any other size is ignored and the beat stays as it was.
    if (sizeInBytes == sizeof(double))
        noteBeat = juce::MemoryInputStream(data, sizeof(double), false).readDouble();
}
} // namespace orbelane::test_host

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new orbelane::test_host::ProbeProcessor();
}
