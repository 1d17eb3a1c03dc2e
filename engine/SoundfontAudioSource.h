#pragma once

#include "engine/BlockPlacement.h"
#include "engine/NoteEventQueue.h"
#include "engine/SoundfontEffects.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstddef>
#include <memory>
#include <span>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

// One FluidSynth synthesizer playing one SoundFont. Notes come from any thread as
// time-stamped events and start at their sample in the audio block that covers their time.
class SoundfontAudioSource : public juce::AudioSource
{
public:
    // Throws std::runtime_error when FluidSynth cannot create a synthesizer.
    SoundfontAudioSource();
    ~SoundfontAudioSource() override;

    SoundfontAudioSource(const SoundfontAudioSource&) = delete;
    SoundfontAudioSource& operator=(const SoundfontAudioSource&) = delete;

    // Not while the source renders. A sample rate of 0 leaves it silent until prepared again.
    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    // Ends every note and resets the controllers.
    void releaseResources() override;
    // Replaces the region with this block's sound, for a block that ends now.
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    // Audio thread: adds the sound of the block to the region, starting each due note at its
    // sample. Silent while a SoundFont loads or before the first prepare with a sample rate.
    // Never waits and never allocates.
    void renderNextBlock(const juce::AudioSourceChannelInfo& info, const orbelane::music::BlockWindow& block);
    // Audio thread, before a block: every voice and the effects' tails fall silent at once.
    // The notes' own events still come, so a key is held as before. Never waits and never
    // allocates.
    void cutSound();

    // Any thread but the audio thread; time dueNow means now. Keys outside 0..127 are
    // ignored; velocities are limited to 0..127, and 0 ends the note. Every note plays on one
    // channel, so a key ends only with the note-off of the last note that holds it.
    void noteOn(int key, int velocity, double timeMs);
    void noteOff(int key, double timeMs);

    // Loads the SoundFont file, replacing the one loaded before. False when the path is the
    // one asked for last time (nothing is reloaded) or when FluidSynth cannot load the file.
    // Notes play the preset at bank 0, program 0: a SoundFont without one loads but stays
    // silent, which a line on standard error says, naming the file.
    bool loadSoundfont(const juce::String& path);
    // What the loaded SoundFont sends into the reverb and the chorus.
    orbelane::music::EffectSends effectSends() const { return effects.getSends(); }

    // Loads SoundFont bytes through the file "last_used_soundfont.sf2" in this user's private
    // temporary folder, which they replace as a whole. Throws std::runtime_error when the
    // file cannot be written.
    bool loadSoundfont(std::span<const std::byte> data);

private:
    using Settings = std::unique_ptr<_fluid_hashtable_t, void (*)(_fluid_hashtable_t*)>;
    using Synth = std::unique_ptr<_fluid_synth_t, void (*)(_fluid_synth_t*)>;

    class EventCursor;

    void play(const orbelane::music::NoteEvent& event);
    void renderRun(float* left, float* right, int numSamples, EventCursor& events);
    void synthesize(float* left, float* right, int numSamples, EventCursor& events);
    void renderUpsampled(float* left, float* right, int numSamples, EventCursor& events);
    int upsamplerInputsFor(int numOutputs);

    juce::CriticalSection lock; // held while a SoundFont loads and while the synth renders
    Settings settings;
    Synth synth;
    int soundfontId = -1;
    juce::String path;
    // The rate the synth was last given.
    double synthRate = 0.0;

    orbelane::music::NoteEventQueue pendingNotes;

    // FluidSynth runs at the output rate divided by rateDivider (it renders up to 96 kHz
    // only); the upsamplers bring its output back to the output rate.
    double outputRate = 0.0;
    int rateDivider = 1;
    juce::AudioBuffer<float> synthOutput;
    std::array<juce::LagrangeInterpolator, 2> upsamplers;
    double upsamplerPosition = 1.0;

    // The synth plays dry; its sound passes through these effects in runs of this buffer.
    orbelane::music::SoundfontEffects effects;
    juce::AudioBuffer<float> voiceOutput{2, orbelane::music::SoundfontEffects::maxRun};
};
