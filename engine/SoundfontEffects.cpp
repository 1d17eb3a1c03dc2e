#include "engine/SoundfontEffects.h"

#include <algorithm>
#include <cmath>

namespace orbelane::music
{
namespace
{
// The delay lines' lengths in samples at 48 kHz: primes, so that their echoes seldom meet.
constexpr std::array<int, 8> reverbLineLengthsAt48k{2591, 2903, 3251, 3593, 3907, 4229, 4567, 4903};
constexpr double reverbDecaySeconds = 0.96; // to -60 dB
// Left takes the sum of the lines, right this signed sum, which is orthogonal to it.
constexpr std::array<float, 8> reverbRightSigns{1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
// The send enters the lines with these signs, which no row of the mixing matrix has, so that
// the first pass does not gather it into one line.
constexpr std::array<float, 8> reverbInputSigns{1.0f, 1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f};
// FluidSynth's width of 0.5: each side takes three quarters of its own sum and a quarter of the
// other's.
constexpr float reverbWidth = 0.5f;
// Sets the level: the tail of an impulse carries 0.42 of the impulse's energy into each side,
// as FluidSynth's default reverb's does.
constexpr float reverbLevel = 0.2459f;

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
    reverbSend,
    chorusSend,
    scratchChannels
};

// Mixes the lines' outputs losslessly: the 8-point Walsh-Hadamard transform, scaled to keep
// their energy.
void mix_lines(std::array<float, 8>& values)
{
    for (std::size_t half = 1; half < values.size(); half *= 2)
        for (std::size_t start = 0; start < values.size(); start += 2 * half)
            for (auto i = start; i < start + half; ++i)
            {
                const auto a = values[i];
                const auto b = values[i + half];
                values[i] = a + b;
                values[i + half] = a - b;
            }
    const auto scale = 1.0f / std::sqrt(static_cast<float>(values.size()));
    for (auto& value : values)
        value *= scale;
}
} // namespace

void SoundfontReverb::prepare(double sampleRate)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const auto length = std::max(1, juce::roundToInt(reverbLineLengthsAt48k[i] * sampleRate / 48000.0));
        lines[i].samples.assign(static_cast<std::size_t>(length), 0.0f);
        lines[i].feedback = static_cast<float>(std::pow(10.0, -3.0 * length / sampleRate / reverbDecaySeconds));
    }
    reset();
}

void SoundfontReverb::reset()
{
    for (auto& line : lines)
    {
        std::fill(line.samples.begin(), line.samples.end(), 0.0f);
        line.position = 0;
    }
}

void SoundfontReverb::processAdding(const float* send, float* left, float* right, int numSamples)
{
    if (lines.front().samples.empty())
        return;
    const auto ownSide = reverbLevel * (reverbWidth / 2.0f + 0.5f);
    const auto otherSide = reverbLevel * (1.0f - reverbWidth) / 2.0f;
    std::array<float, numLines> values{};
    for (auto i = 0; i < numSamples; ++i)
    {
        auto sumLeft = 0.0f;
        auto sumRight = 0.0f;
        for (std::size_t line = 0; line < lines.size(); ++line)
        {
            const auto value = lines[line].samples[lines[line].position];
            sumLeft += value;
            sumRight += reverbRightSigns[line] * value;
            values[line] = lines[line].feedback * value;
        }
        left[i] += ownSide * sumLeft + otherSide * sumRight;
        right[i] += ownSide * sumRight + otherSide * sumLeft;
        mix_lines(values);
        for (std::size_t line = 0; line < lines.size(); ++line)
        {
            auto& delay = lines[line];
            delay.samples[delay.position] = values[line] + reverbInputSigns[line] * send[i];
            if (++delay.position == delay.samples.size())
                delay.position = 0;
        }
    }
}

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

SoundfontEffects::SoundfontEffects() : scratch(scratchChannels, maxRun) {}

void SoundfontEffects::prepare(double sampleRate)
{
    reverb.prepare(sampleRate);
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
    // The lines' tails would otherwise end in denormals, which cost many times a normal sample.
    const juce::ScopedNoDenormals noDenormals;
    auto* reverbInput = scratch.getWritePointer(reverbSend);
    auto* chorusInput = scratch.getWritePointer(chorusSend);
    // Both sends are taken from the dry sound before either effect adds to it.
    juce::FloatVectorOperations::add(chorusInput, left, right, numSamples);
    if (sends.reverb > 0.0f)
        juce::FloatVectorOperations::multiply(reverbInput, chorusInput, sends.reverb, numSamples);
    if (sends.chorus > 0.0f)
    {
        juce::FloatVectorOperations::multiply(chorusInput, sends.chorus, numSamples);
        chorus.processAdding(chorusInput, left, right, numSamples);
    }
    if (sends.reverb > 0.0f)
        reverb.processAdding(reverbInput, left, right, numSamples);
}
} // namespace orbelane::music
