#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace orbelane::music
{
// How much of a SoundFont's dry sound goes into the reverb and into the chorus, as FluidSynth
// sends it: each voice sends its mono signal times its send generator, while its dry share is
// that signal times its left and right pan gains. Both are per unit of left plus right.
struct EffectSends
{
    float reverb = 0.0f;
    float chorus = 0.0f;
};

// FluidSynth's chorus at its default settings: three voices reading one delay line, each
// swept by a sine of 0.3 Hz over 8 ms, a third of a cycle apart; the voices alternate
// between two sums that are spread wide across left and right, at level 2.
class SoundfontChorus
{
public:
    // Not the audio thread: sizes the delay line for the rate.
    void prepare(double sampleRate);
    void reset();
    // Adds the chorus of the mono send to left and right.
    void processAdding(const float* send, float* left, float* right, int numSamples);

private:
    float delayed(double delaySamples) const;

    std::vector<float> line;
    int writeIndex = 0;
    double phase = 0.0;
    double phaseStep = 0.0;
    double centreSamples = 0.0;
    double sweepSamples = 0.0;
};

// FluidSynth's reverb at its default settings, as its impulse response shows it: eight delay
// lines of 54 to 102 ms, mixed into one another after each pass, that give the first echo after
// 54 ms and then die away evenly over all frequencies, by 60 dB in 0.96 s; left and right take
// uncorrelated sums of the lines and are spread at width 0.5.
class SoundfontReverb
{
public:
    // Not the audio thread: sizes the delay lines for the rate.
    void prepare(double sampleRate);
    void reset();
    // Adds the reverb of the mono send to left and right.
    void processAdding(const float* send, float* left, float* right, int numSamples);

private:
    static constexpr int numLines = 8;

    struct DelayLine
    {
        std::vector<float> samples;
        std::size_t position = 0;
        float feedback = 0.0f;
    };

    std::array<DelayLine, numLines> lines;
};

// The reverb and chorus of one SoundFont source, run on its dry sound outside FluidSynth,
// whose own effects stage allocates in every block.
class SoundfontEffects
{
public:
    // The longest run that process takes.
    static constexpr int maxRun = 1024;

    SoundfontEffects();

    // Not the audio thread: allocates everything that process uses, and clears the tails.
    void prepare(double sampleRate);
    // Ends the tails of the reverb and the chorus.
    void reset();
    // Not while processing.
    void setSends(EffectSends newSends);
    EffectSends getSends() const { return sends; }

    // Audio thread: adds the effects of the dry sound in left and right to it, at most
    // maxRun samples. Never allocates.
    void process(float* left, float* right, int numSamples);

private:
    EffectSends sends;
    SoundfontReverb reverb;
    SoundfontChorus chorus;
    juce::AudioBuffer<float> scratch; // the reverb's send and the chorus's
};
} // namespace orbelane::music
