#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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
    juce::Reverb reverb;
    SoundfontChorus chorus;
    juce::AudioBuffer<float> scratch; // the reverb's two inputs, then the chorus's send
};
} // namespace orbelane::music
