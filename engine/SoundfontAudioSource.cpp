#include "engine/SoundfontAudioSource.h"

#include "platform/TempFolder.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <span>
#include <stdexcept>

using orbelane::music::BlockWindow;
using orbelane::music::NoteEvent;
using orbelane::music::PlacedNoteEvent;

namespace
{
constexpr double maxSynthRate = 96000.0;
constexpr int polyphony = 256;
constexpr float gain = 0.55f;
constexpr int channel = 0;
// Room for the synth's output between two upsampling steps.
constexpr int minSynthBlock = 1024;

// FluidSynth prefers a new synth over a new rate; a new synth would have to load its
// SoundFont again, so the rate is changed in place.
void set_synth_rate(fluid_synth_t* synth, double rate)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    fluid_synth_set_sample_rate(synth, static_cast<float>(rate));
#pragma GCC diagnostic pop
}

// Adds the next numSamples of the synth's dry sound.
void add_synth_output(fluid_synth_t* synth, float* left, float* right, int numSamples)
{
    if (numSamples <= 0)
        return;
    std::array<float*, 2> dry{left, right};
    fluid_synth_process(synth, numSamples, 0, nullptr, static_cast<int>(dry.size()), dry.data());
}

// FluidSynth's pan gain of one side for a pan generator value, in tenths of a percent.
double pan_gain(double pan, bool left)
{
    const auto towards = std::clamp(left ? -pan : pan, -500.0, 500.0);
    return std::sin((towards + 500.0) / 1000.0 * juce::MathConstants<double>::halfPi);
}

// The effect sends of the preset on the channel, read from the voices FluidSynth starts for
// it over the keys and velocities: a voice sends its send generator (tenths of a percent,
// limited to 0..1000) times its signal into each effect, and plays that signal times its pan
// gains dry. The notes' controllers stay at their defaults, which add nothing to the sends or
// the pan. SoundFonts give an instrument's zones one send; where they differ, the average.
// Leaves the synth reset.
orbelane::music::EffectSends measure_sends(fluid_synth_t* synth)
{
    constexpr int maxVoices = 64;
    constexpr int flushSamples = 64;
    std::array<fluid_voice_t*, maxVoices> voices{};
    std::array<float, flushSamples> left{};
    std::array<float, flushSamples> right{};
    double reverb = 0.0;
    double chorus = 0.0;
    auto numVoices = 0;
    for (auto key = 0; key < 128; ++key)
        for (auto velocity = 1; velocity <= 127; velocity += 14)
        {
            voices.fill(nullptr);
            fluid_synth_noteon(synth, channel, key, velocity);
            fluid_synth_get_voicelist(synth, voices.data(), maxVoices, -1);
            for (auto* voice : voices)
            {
                if (voice == nullptr)
                    break;
                const auto pan = static_cast<double>(fluid_voice_gen_get(voice, GEN_PAN));
                const auto dryGain = pan_gain(pan, true) + pan_gain(pan, false);
                const auto send = [voice, dryGain](int generator) {
                    return std::clamp(static_cast<double>(fluid_voice_gen_get(voice, generator)), 0.0, 1000.0)
                           / 1000.0 / dryGain;
                };
                reverb += send(GEN_REVERBSEND);
                chorus += send(GEN_CHORUSSEND);
                ++numVoices;
            }
            // The ended voices come free only once the synth has rendered.
            fluid_synth_all_sounds_off(synth, channel);
            fluid_synth_write_float(synth, flushSamples, left.data(), 0, 1, right.data(), 0, 1);
        }
    fluid_synth_system_reset(synth);
    if (numVoices == 0)
        return {};
    return {static_cast<float>(reverb / numVoices), static_cast<float>(chorus / numVoices)};
}

// Notes play the preset at bank 0, program 0.
bool has_default_preset(fluid_synth_t* synth, int soundfontId)
{
    auto* soundfont = fluid_synth_get_sfont_by_id(synth, soundfontId);
    return soundfont != nullptr && fluid_sfont_get_preset(soundfont, 0, 0) != nullptr;
}

bool holds_exactly(const juce::File& file, std::span<const std::byte> data)
{
    if (file.getSize() != static_cast<juce::int64>(data.size()))
        return false;
    juce::MemoryBlock content;
    return file.loadFileAsData(content) && content.getSize() == data.size()
           && std::memcmp(content.getData(), data.data(), data.size()) == 0;
}

// Another instance may be loading the file: it sees the old content or the new, never a part.
void replace_file_content(const juce::File& file, std::span<const std::byte> data)
{
    const juce::TemporaryFile next{file};
    if (!next.getFile().replaceWithData(data.data(), data.size()) || !next.overwriteTargetFileWithTemporary())
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
}
} // namespace

// Walks the events of one block along the synth's own sample stream, which runs at the
// output rate divided by the rate divider.
class SoundfontAudioSource::EventCursor
{
public:
    EventCursor(std::span<const PlacedNoteEvent> events, int rateDivider)
        : events(events), rateDivider(rateDivider)
    {
    }

    bool nextIsDue() const { return hasNext() && samplesUntilNext() == 0; }
    bool hasNext() const { return next != events.size(); }

    int samplesUntilNext() const
    {
        if (!hasNext())
            return std::numeric_limits<int>::max();
        return std::max(0, events[next].sample / rateDivider - rendered);
    }

    const NoteEvent& take() { return events[next++].event; }
    void advance(int numSamples) { rendered += numSamples; }

private:
    std::span<const PlacedNoteEvent> events;
    int rateDivider;
    std::size_t next = 0;
    int rendered = 0;
};

SoundfontAudioSource::SoundfontAudioSource()
    : settings{new_fluid_settings(), delete_fluid_settings}, synth{nullptr, delete_fluid_synth}
{
    if (settings != nullptr)
    {
        // The render runs on the audio thread alone and must not allocate: FluidSynth renders
        // reverb and chorus in an OpenMP region, whose team of one thread is allocated and
        // freed in every block, so the synth plays dry and without threads of its own, and
        // the source runs the effects on its dry sound.
        fluid_settings_setint(settings.get(), "synth.reverb.active", 0);
        fluid_settings_setint(settings.get(), "synth.chorus.active", 0);
        fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
        // Set before the synth exists: changed later, the polyphony reallocates the voice
        // tables in the next render.
        fluid_settings_setint(settings.get(), "synth.polyphony", polyphony);
        fluid_settings_getnum(settings.get(), "synth.sample-rate", &synthRate);
        synth.reset(new_fluid_synth(settings.get()));
    }
    if (synth == nullptr)
        throw std::runtime_error("FluidSynth could not create a synthesizer");
    fluid_synth_set_gain(synth.get(), gain);
}

SoundfontAudioSource::~SoundfontAudioSource() = default;

void SoundfontAudioSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    // The audio starts anew: a count left by notes that never reached the synth must not keep
    // a key from ending.
    pendingNotes.forgetHeldKeys();
    outputRate = 0.0;
    if (!(sampleRate > 0.0))
        return;
    rateDivider = static_cast<int>(std::ceil(sampleRate / maxSynthRate));
    // A new rate queues an event for every voice, which only rendering takes off the queue;
    // hosts prepare again and again, often at the rate the synth already has.
    if (const auto rate = sampleRate / rateDivider; rate != synthRate)
    {
        set_synth_rate(synth.get(), rate);
        synthRate = rate;
    }
    if (rateDivider > 1)
        synthOutput.setSize(2, std::max(samplesPerBlockExpected, minSynthBlock) / rateDivider + 3);
    for (auto& upsampler : upsamplers)
        upsampler.reset();
    upsamplerPosition = 1.0;
    effects.prepare(sampleRate);
    outputRate = sampleRate;
}

void SoundfontAudioSource::releaseResources()
{
    const juce::ScopedLock held{lock};
    fluid_synth_system_reset(synth.get());
    effects.reset();
    pendingNotes.forgetHeldKeys();
}

void SoundfontAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();
    if (info.numSamples > 0 && outputRate > 0.0)
        renderNextBlock(info, BlockWindow::endingNow(info.numSamples, outputRate));
}

void SoundfontAudioSource::renderNextBlock(const juce::AudioSourceChannelInfo& info, const BlockWindow& block)
{
    const juce::ScopedTryLock held{lock};
    if (!held.isLocked() || outputRate <= 0.0 || info.numSamples <= 0 || info.buffer->getNumChannels() == 0)
        return;
    EventCursor events{pendingNotes.takeDue(block), rateDivider};
    auto* left = voiceOutput.getWritePointer(0);
    auto* right = voiceOutput.getWritePointer(1);
    for (auto done = 0; done < info.numSamples;)
    {
        const auto run = std::min(info.numSamples - done, voiceOutput.getNumSamples());
        voiceOutput.clear(0, run);
        renderRun(left, right, run, events);
        effects.process(left, right, run);
        const auto start = info.startSample + done;
        info.buffer->addFrom(0, start, left, run);
        info.buffer->addFrom(info.buffer->getNumChannels() > 1 ? 1 : 0, start, right, run);
        done += run;
    }
    while (events.hasNext())
        play(events.take());
}

void SoundfontAudioSource::cutSound()
{
    const juce::ScopedTryLock held{lock};
    if (!held.isLocked())
        return;
    fluid_synth_all_sounds_off(synth.get(), -1);
    // The synth ends voices only as it renders: one block of its own, thrown away, ends them
    // before a note-on of the same key could keep them sounding, and keeps its blocks' phase.
    const auto synthBlock = fluid_synth_get_internal_bufsize(synth.get());
    fluid_synth_write_float(synth.get(), synthBlock, voiceOutput.getWritePointer(0), 0, 1,
                            voiceOutput.getWritePointer(1), 0, 1);
    effects.reset();
}

void SoundfontAudioSource::noteOn(int key, int velocity, double timeMs)
{
    if (key < 0 || key > 127)
        return;
    pendingNotes.push({timeMs, key, std::clamp(velocity, 0, 127)});
}

void SoundfontAudioSource::noteOff(int key, double timeMs)
{
    noteOn(key, 0, timeMs);
}

bool SoundfontAudioSource::loadSoundfont(const juce::String& newPath)
{
    if (newPath == path)
        return false;
    // Stored first, so that a path that fails is not tried again on the next request.
    path = newPath;
    {
        const juce::ScopedLock held{lock};
        fluid_synth_system_reset(synth.get());
        pendingNotes.forgetHeldKeys();
        if (fluid_synth_sfcount(synth.get()) > 0 && fluid_synth_sfunload(synth.get(), soundfontId, 1) != FLUID_OK)
            return false;
        soundfontId = fluid_synth_sfload(synth.get(), path.toRawUTF8(), 1);
        effects.setSends(soundfontId == FLUID_FAILED ? orbelane::music::EffectSends{} : measure_sends(synth.get()));
        effects.reset();
        if (soundfontId == FLUID_FAILED)
            return false;
        if (has_default_preset(synth.get(), soundfontId))
            return true;
    }
    std::cerr << "The SoundFont " << path << " has no preset at bank 0, program 0: it plays no sound." << std::endl;
    return true;
}

bool SoundfontAudioSource::loadSoundfont(std::span<const std::byte> data)
{
    const auto file = orbelane::platform::temp_folder().getChildFile("last_used_soundfont.sf2");
    // Every instance of every process loads the piano through the same file: it is written
    // only when missing or different.
    if (data.empty())
        file.deleteFile();
    else if (!holds_exactly(file, data))
        replace_file_content(file, data);
    return loadSoundfont(file.getFullPathName());
}

void SoundfontAudioSource::play(const NoteEvent& event)
{
    if (event.isNoteOff())
        fluid_synth_noteoff(synth.get(), channel, event.key);
    else
        fluid_synth_noteon(synth.get(), channel, event.key, event.velocity);
}

void SoundfontAudioSource::renderRun(float* left, float* right, int numSamples, EventCursor& events)
{
    if (rateDivider == 1)
        synthesize(left, right, numSamples, events);
    else
        renderUpsampled(left, right, numSamples, events);
}

void SoundfontAudioSource::synthesize(float* left, float* right, int numSamples, EventCursor& events)
{
    for (auto done = 0;;)
    {
        while (events.nextIsDue())
            play(events.take());
        if (done == numSamples)
            return;
        const auto run = std::min(numSamples - done, events.samplesUntilNext());
        add_synth_output(synth.get(), left + done, right + done, run);
        done += run;
        events.advance(run);
    }
}

void SoundfontAudioSource::renderUpsampled(float* left, float* right, int numSamples, EventCursor& events)
{
    const auto ratio = 1.0 / rateDivider;
    // The upsamplers read at most one synth sample more than the share of a run.
    const auto maxRun = (synthOutput.getNumSamples() - 2) * rateDivider;
    for (auto done = 0; done < numSamples;)
    {
        const auto run = std::min(numSamples - done, maxRun);
        const auto inputs = upsamplerInputsFor(run);
        synthOutput.clear(0, inputs);
        synthesize(synthOutput.getWritePointer(0), synthOutput.getWritePointer(1), inputs, events);
        [[maybe_unused]] const auto used =
            upsamplers[0].processAdding(ratio, synthOutput.getReadPointer(0), left + done, run, 1.0f);
        upsamplers[1].processAdding(ratio, synthOutput.getReadPointer(1), right + done, run, 1.0f);
        jassert(used == inputs);
        done += run;
    }
}

int SoundfontAudioSource::upsamplerInputsFor(int numOutputs)
{
    // Steps exactly as the interpolators do, so the synth renders just the samples they read.
    const auto ratio = 1.0 / rateDivider;
    auto inputs = 0;
    for (auto i = 0; i < numOutputs; ++i)
    {
        while (upsamplerPosition >= 1.0)
        {
            ++inputs;
            upsamplerPosition -= 1.0;
        }
        upsamplerPosition += ratio;
    }
    return inputs;
}
