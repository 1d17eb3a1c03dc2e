#include "engine/SoundfontEffects.h"

#include <algorithm>
#include <cmath>

namespace orbelane::music
{
namespace
{
// FluidSynth's default reverb (room size 0.2, damping 0, width 0.5, level 0.9) is a feedback
// delay network of its own; JUCE's Freeverb at those numbers rings three times as loud and
// dies a fifth sooner. These give FluidSynth's level and its decay of about a second, as
// measured against FluidSynth's own render. Freeverb takes the send on both inputs, as
// FluidSynth's reverb takes its mono send.
juce::Reverb::Parameters fluidsynth_reverb()
{
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.42f;
    parameters.damping = 0.0f;
    parameters.width = 0.5f;
    parameters.wetLevel = 0.27f;
    parameters.dryLevel = 0.0f;
    parameters.freezeMode = 0.0f;
    return parameters;
}

constexpr int chorusVoices = 3;
constexpr double chorusSpeedHz = 0.3;
constexpr double chorusDepthMs = 8.0;
constexpr float chorusLevel = 2.0f;
// How far apart the two sums are spread: beyond 1 each side takes the other's sum inverted.
constexpr float chorusWidth = 10.0f;
// The shortest delay a voice sweeps to.
constexpr double chorusShortestDelayMs = 1.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

enum ScratchChannel
{
    reverbLeft,
    reverbRight,
    sendChannel,
    scratchChannels
};
} // namespace

void SoundfontChorus::prepare(double sampleRate)
{
    sweepSamples = chorusDepthMs / 2.0 * sampleRate / 1000.0;
    centreSamples = chorusShortestDelayMs * sampleRate / 1000.0 + sweepSamples;
    line.assign(static_cast<std::size_t>(std::ceil(centreSamples + sweepSamples)) + 2, 0.0f);
    phaseStep = twoPi * chorusSpeedHz / sampleRate;
    reset();
}

void SoundfontChorus::reset()
{
    std::fill(line.begin(), line.end(), 0.0f);
    writeIndex = 0;
    phase = 0.0;
}

void SoundfontChorus::processAdding(const float* send, float* left, float* right, int numSamples)
{
    if (line.empty())
        return;
    const auto voiceLevel = chorusLevel / chorusVoices;
    const auto sameSide = voiceLevel * (chorusWidth / 2.0f + 0.5f);
    const auto otherSide = voiceLevel * (1.0f - chorusWidth) / 2.0f;
    const auto size = static_cast<int>(line.size());
    for (auto i = 0; i < numSamples; ++i)
    {
        line[static_cast<std::size_t>(writeIndex)] = send[i];
        float sums[2]{};
        for (auto voice = 0; voice < chorusVoices; ++voice)
            sums[voice % 2] += delayed(centreSamples + sweepSamples * std::sin(phase + voice * twoPi / chorusVoices));
        left[i] += sameSide * sums[0] + otherSide * sums[1];
        right[i] += sameSide * sums[1] + otherSide * sums[0];
        phase += phaseStep;
        if (phase >= twoPi)
            phase -= twoPi;
        writeIndex = (writeIndex + 1) % size;
    }
}

float SoundfontChorus::delayed(double delaySamples) const
{
    const auto size = static_cast<double>(line.size());
    auto position = writeIndex - delaySamples;
    if (position < 0.0)
        position += size;
    const auto first = static_cast<std::size_t>(position);
    const auto fraction = static_cast<float>(position - static_cast<double>(first));
    const auto second = (first + 1) % line.size();
    return line[first] + fraction * (line[second] - line[first]);
}

SoundfontEffects::SoundfontEffects() : scratch(scratchChannels, maxRun)
{
    reverb.setParameters(fluidsynth_reverb());
}

void SoundfontEffects::prepare(double sampleRate)
{
    // After the parameters: a new rate takes them at once, without a ramp from the old ones.
    reverb.setSampleRate(sampleRate);
    chorus.prepare(sampleRate);
    reset();
}

void SoundfontEffects::reset()
{
    reverb.reset();
    chorus.reset();
}

void SoundfontEffects::setSends(EffectSends newSends)
{
    sends = newSends;
}

void SoundfontEffects::process(float* left, float* right, int numSamples)
{
    jassert(numSamples <= maxRun);
    if (numSamples <= 0 || (sends.reverb <= 0.0f && sends.chorus <= 0.0f))
        return;
    auto* reverbL = scratch.getWritePointer(reverbLeft);
    auto* reverbR = scratch.getWritePointer(reverbRight);
    auto* send = scratch.getWritePointer(sendChannel);
    juce::FloatVectorOperations::add(send, left, right, numSamples);
    if (sends.reverb > 0.0f)
    {
        juce::FloatVectorOperations::multiply(reverbL, send, sends.reverb, numSamples);
        juce::FloatVectorOperations::copy(reverbR, reverbL, numSamples);
        reverb.processStereo(reverbL, reverbR, numSamples);
    }
    if (sends.chorus > 0.0f)
    {
        juce::FloatVectorOperations::multiply(send, sends.chorus, numSamples);
        chorus.processAdding(send, left, right, numSamples);
    }
    if (sends.reverb > 0.0f)
    {
        juce::FloatVectorOperations::add(left, reverbL, numSamples);
        juce::FloatVectorOperations::add(right, reverbR, numSamples);
    }
}
} // namespace orbelane::music
