#include "SignalMeasures.h"

#include "engine/SoundfontEffects.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace orbelane::music
{
namespace
{
using testing::rms;

const char* const organSoundfont = TESSARO_TEST_SOUNDFONT;
constexpr double effectsRate = 48000.0;
constexpr int effectsBlock = 512;

struct StereoSound
{
    std::vector<float> left;
    std::vector<float> right;
};

// The seconds from..to of both channels as one signal.
std::vector<float> both_channels(const StereoSound& sound, double from, double to)
{
    const auto first = static_cast<std::size_t>(from * effectsRate);
    const auto last = static_cast<std::size_t>(to * effectsRate);
    std::vector<float> both(sound.left.begin() + first, sound.left.begin() + last);
    both.insert(both.end(), sound.right.begin() + first, sound.right.begin() + last);
    return both;
}

// FluidSynth holding a sustained organ note with the chorus controller up and only its chorus
// on: its dry sound and, apart, what its chorus makes of it.
struct FluidSynthChorus
{
    StereoSound dry;
    StereoSound chorus;
};

FluidSynthChorus fluidsynth_chorus(int numBlocks)
{
    auto* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", effectsRate);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    auto* synth = new_fluid_synth(settings);
    fluid_synth_set_gain(synth, 0.55f);
    fluid_synth_sfload(synth, organSoundfont, 1);
    fluid_synth_program_change(synth, 0, 19); // church organ
    fluid_synth_cc(synth, 0, 93, 127);
    fluid_synth_noteon(synth, 0, 72, 100);
    const auto numSamples = static_cast<std::size_t>(numBlocks * effectsBlock);
    FluidSynthChorus sound{{std::vector<float>(numSamples), std::vector<float>(numSamples)},
                           {std::vector<float>(numSamples), std::vector<float>(numSamples)}};
    std::vector<float> reverbLeft(effectsBlock);
    std::vector<float> reverbRight(effectsBlock);
    for (std::size_t start = 0; start < numSamples; start += effectsBlock)
    {
        std::array<float*, 2> dry{&sound.dry.left[start], &sound.dry.right[start]};
        std::array<float*, 4> effects{reverbLeft.data(), reverbRight.data(), &sound.chorus.left[start],
                                      &sound.chorus.right[start]};
        fluid_synth_process(synth, effectsBlock, 4, effects.data(), 2, dry.data());
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return sound;
}

// The power of a signal at a frequency, through a Hann window over the whole signal.
double power_at(std::span<const float> signal, double hz)
{
    const auto step = juce::MathConstants<double>::twoPi * hz / effectsRate;
    const auto size = static_cast<double>(signal.size());
    double real = 0.0;
    double imaginary = 0.0;
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * static_cast<double>(i) / size);
        real += window * signal[i] * std::cos(step * static_cast<double>(i));
        imaginary += window * signal[i] * std::sin(step * static_cast<double>(i));
    }
    return (real * real + imaginary * imaginary) / size;
}

// The chorus made outside FluidSynth, fed FluidSynth's dry sound with the send that FluidSynth
// gives it, is as loud as FluidSynth's own chorus and spread as wide.
TEST(SoundfontEffects, TheChorusMatchesFluidSynthsOwn)
{
    constexpr int numBlocks = 200;
    const auto reference = fluidsynth_chorus(numBlocks);

    // The chorus controller at 127 sends 127/128 of 20 % (FluidSynth's default modulator); the
    // organ's two voices sit near the centre, each putting about √2 of its signal into left
    // and right.
    SoundfontEffects effects;
    effects.prepare(effectsRate);
    effects.setSends({0.0f, 0.2f * 127.0f / 128.0f / std::sqrt(2.0f)});
    StereoSound ours{reference.dry.left, reference.dry.right};
    for (auto start = 0; start < numBlocks * effectsBlock; start += effectsBlock)
        effects.process(&ours.left[static_cast<std::size_t>(start)], &ours.right[static_cast<std::size_t>(start)],
                        effectsBlock);
    for (std::size_t i = 0; i < ours.left.size(); ++i)
    {
        ours.left[i] -= reference.dry.left[i];
        ours.right[i] -= reference.dry.right[i];
    }

    // After the first second, once both choruses have filled their delays.
    const auto level = rms(both_channels(ours, 1.0, 2.0));
    const auto referenceLevel = rms(both_channels(reference.chorus, 1.0, 2.0));
    EXPECT_GT(level, referenceLevel / std::sqrt(2.0));
    EXPECT_LT(level, referenceLevel * std::sqrt(2.0));
    // FluidSynth spreads its chorus so wide that one side nearly inverts the other.
    const auto correlation = [](const StereoSound& sound) {
        double product = 0.0;
        double left = 0.0;
        double right = 0.0;
        for (auto i = static_cast<std::size_t>(effectsRate); i < sound.left.size(); ++i)
        {
            product += sound.left[i] * sound.right[i];
            left += sound.left[i] * sound.left[i];
            right += sound.right[i] * sound.right[i];
        }
        return product / std::sqrt(left * right);
    };
    EXPECT_LT(correlation(reference.chorus), -0.8);
    EXPECT_LT(correlation(ours), -0.8);
}

// The chorus sweeps its delays by fractions of a sample: of a steady tone it makes the tone, its
// pitch swaying by less than 1 %, and nothing else. Delays that jumped in whole samples would
// spread noise all over the spectrum.
TEST(SoundfontEffects, TheChorusOfAToneAddsNoNoise)
{
    constexpr double toneHz = 1000.0;
    SoundfontEffects effects;
    effects.prepare(effectsRate);
    effects.setSends({0.0f, 0.5f});
    const auto numSamples = static_cast<std::size_t>(2 * effectsRate) / effectsBlock * effectsBlock;
    std::vector<float> tone(numSamples);
    for (std::size_t i = 0; i < numSamples; ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * toneHz * static_cast<double>(i) / effectsRate));
    auto left = tone;
    auto right = tone;
    for (std::size_t start = 0; start < numSamples; start += effectsBlock)
        effects.process(&left[start], &right[start], effectsBlock);
    for (std::size_t i = 0; i < numSamples; ++i)
        left[i] -= tone[i];

    // One second once the delays are full, a quarter of the sweep.
    const auto chorus = std::span<const float>{left}.subspan(static_cast<std::size_t>(effectsRate));
    double atTone = 0.0;
    for (auto hz = toneHz - 20.0; hz <= toneHz + 20.0; hz += 1.0)
        atTone += power_at(chorus, hz);
    double elsewhere = 0.0;
    for (auto hz = 100.0; hz < 20000.0; hz += 100.0)
        if (std::abs(hz - toneHz) > 50.0)
            elsewhere += power_at(chorus, hz) * 100.0;
    // Linear interpolation leaves it near -65 dB; whole samples, near -27 dB.
    EXPECT_LT(10.0 * std::log10(elsewhere / atTone), -50.0);
}

TEST(SoundfontEffects, WithoutSendsTheSoundPassesUnchanged)
{
    SoundfontEffects effects;
    effects.prepare(effectsRate);
    std::vector<float> left(effectsBlock, 0.25f);
    std::vector<float> right(effectsBlock, -0.5f);
    effects.process(left.data(), right.data(), effectsBlock);
    EXPECT_EQ(left, std::vector<float>(effectsBlock, 0.25f));
    EXPECT_EQ(right, std::vector<float>(effectsBlock, -0.5f));
}

TEST(SoundfontEffects, AResetEndsTheTails)
{
    SoundfontEffects effects;
    effects.prepare(effectsRate);
    effects.setSends({0.5f, 0.5f});
    std::vector<float> left(effectsBlock, 0.0f);
    std::vector<float> right(effectsBlock, 0.0f);
    left[0] = right[0] = 1.0f;
    for (auto i = 0; i < 10; ++i)
        effects.process(left.data(), right.data(), effectsBlock);
    EXPECT_GT(rms(left), 1e-4);
    effects.reset();
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    effects.process(left.data(), right.data(), effectsBlock);
    EXPECT_EQ(rms(left), 0.0);
    EXPECT_EQ(rms(right), 0.0);
}
} // namespace
} // namespace orbelane::music
