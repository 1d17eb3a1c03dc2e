#include "SignalMeasures.h"

#include "engine/SoundfontEffects.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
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
